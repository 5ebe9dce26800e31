#pragma once
// The one place where the curses library is included, with its wide
// character interface enabled.

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
