#pragma once
// The one place where the curses library is included, with its wide
// character interface enabled, and the terminal description interface.

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
