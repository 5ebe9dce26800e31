#pragma once
// The real front end: the screen model drawn on the user's terminal through
// curses, keys read in raw mode and delivered as PC key codes.

#include <cstddef>
#include <cstdint>

// Takes over the terminal (raw mode, UTF-8 glyphs, colours), gives the screen
// model the terminal's rows (and again whenever it is resized) and installs
// it as the current front end; returns 0, or -1 with a one-line reason in `err`
// when standard input or output is not a terminal, or the terminal type is
// unknown or cannot position the cursor. The terminal is also given back at
// process exit.
int terminal_open(char* err, size_t errlen);

// The rows the screen model gets on a terminal of `term_lines` lines: all of them
// from 24 on (at most kScreenMaxRows); a smaller terminal keeps 25 and shows
// what fits above a notice that it is too small.
int terminal_screen_rows(int term_lines);

// Looks up terminal type `term` in the terminal descriptions without
// touching the terminal; returns 0 when it can position the cursor, or -1
// with a one-line reason in `err`.
int terminal_type_check(const char* term, char* err, size_t errlen);

// Translates one curses input result into PC key codes in `out`: `function_key`
// tells a curses key code (KEY_UP, KEY_F(1), ...) from a character `code`.
// Returns 1 or 2 codes (an extended key is 0 and its scan code), 0 for input
// that is no key, or -1 for Ctrl-C, which the caller turns into an interrupt.
int terminal_key_codes(bool function_key, uint32_t code, uint8_t out[2]);

// How one PC attribute is shown: a colour pair and the bold and reverse flags.
struct TERM_STYLE {
  short pair;
  bool bold;
  bool reverse;
};

// The style for PC attribute `attr` on a terminal with `colors` colours and
// `color_pairs` pairs: 16 colours give bright foregrounds as colours of their
// own, 8 colours show intensity as bold, fewer show it as bold and a
// coloured background as reverse video. Pair 0 is light grey on black.
TERM_STYLE terminal_style(uint8_t attr, int colors, int color_pairs);

// The number of colour pairs terminal_style uses on such a terminal (0 when
// it uses none).
int terminal_pair_count(int colors, int color_pairs);

// The curses foreground and background colour numbers of colour pair `pair`
// as terminal_style hands it out.
void terminal_pair_colors(short pair, int colors, int color_pairs, short* fg, short* bg);
