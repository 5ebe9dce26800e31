/*
 * Checks the terminal layer of the console: which terminal types are accepted, how many screen
 * rows a terminal gets, how key codes become one- or two-byte keys, and how text attributes become
 * curses colours. Up to the last test, values are passed straight to a function and no terminal is
 * opened. The colour tests go both ways: terminal_style turns an attribute into a pair number, and
 * terminal_pair_colors turns that number back into the two colours. The last test calls
 * terminal_open with standard input swapped for /dev/null and has to put the old input back.
 */
#include "platform/screen.h"
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/curses.h"
#include "platform/frontend.h"

namespace {

TEST(TerminalType, OnlyTerminalsThatPositionTheCursorAreTaken) {
  char err[256] = "";
  EXPECT_EQ(terminal_type_check("xterm-256color", err, sizeof err), 0) << err;
  // A known type without cursor addressing and an unknown name are both refused with -1, so only
  // the exact message tells the two apart.
  EXPECT_EQ(terminal_type_check("dumb", err, sizeof err), -1);
  EXPECT_STREQ(err, "terminal type 'dumb' cannot position the cursor; run ROWATERM in a full terminal");
  EXPECT_EQ(terminal_type_check("no-such-terminal-type", err, sizeof err), -1);
  EXPECT_STREQ(err, "unknown terminal type 'no-such-terminal-type'");
}

// The screen takes the terminal's rows from 24 on, up to its most; a smaller
// terminal keeps 25 rows and shows what fits above its notice.
TEST(TerminalRows, ScreenRowsForATerminal) {
  // The result does not rise steadily with the terminal: 23 lines still give 25 rows, while 24
  // lines give 24.
  const struct {
    int term_lines;
    int screen_rows;
  } cases[] = {{1, 25}, {23, 25}, {24, 24}, {25, 25}, {40, 40}, {kScreenMaxRows, kScreenMaxRows}, {500, kScreenMaxRows}};
  for (const auto& c : cases)
    EXPECT_EQ(terminal_screen_rows(c.term_lines), c.screen_rows) << c.term_lines << " lines";
}

// The return value is the number of bytes in the translated key: 1 for a plain character, 2 for an
// extended key (0, then a scan code), 0 for input that is no key, and -1 for Ctrl-C.
TEST(TerminalKeys, Translation) {
  struct Case {
    const char* name;
    // Tells whether code is a curses KEY_ value or a character; the two number ranges overlap, so
    // code alone would be ambiguous.
    bool function_key;
    uint32_t code;
    int n;
    uint8_t out0, out1;
  } cases[] = {
      {"Enter", false, 13, 1, 13, 0},
      {"keypad Enter", true, static_cast<uint32_t>(KEY_ENTER), 1, 13, 0},
      {"DEL byte", false, 127, 1, 8, 0},
      {"Ctrl-H", false, 8, 1, 8, 0},
      {"curses Backspace", true, static_cast<uint32_t>(KEY_BACKSPACE), 1, 8, 0},
      {"Tab", false, 9, 1, 9, 0},
      {"Esc", false, 27, 1, 27, 0},
      {"Ctrl-A", false, 1, 1, 1, 0},
      {"Ctrl-Q", false, 17, 1, 17, 0},
      {"Ctrl-S", false, 19, 1, 19, 0},
      {"Ctrl-W", false, 23, 1, 23, 0},
      {"Ctrl-Z", false, 26, 1, 26, 0},
      {"Ctrl-backslash", false, 28, 1, 28, 0},
      {"letter", false, 'a', 1, 'a', 0},
      {"question mark", false, '?', 1, '?', 0},
      {"degree sign", false, 0x00B0, 1, 0xF8, 0},
      {"e acute", false, 0x00E9, 1, 0x82, 0},
      {"Up", true, static_cast<uint32_t>(KEY_UP), 2, 0, 72},
      {"Down", true, static_cast<uint32_t>(KEY_DOWN), 2, 0, 80},
      {"Left", true, static_cast<uint32_t>(KEY_LEFT), 2, 0, 75},
      {"Right", true, static_cast<uint32_t>(KEY_RIGHT), 2, 0, 77},
      {"Home", true, static_cast<uint32_t>(KEY_HOME), 2, 0, 71},
      {"End", true, static_cast<uint32_t>(KEY_END), 2, 0, 79},
      {"PgUp", true, static_cast<uint32_t>(KEY_PPAGE), 2, 0, 73},
      {"PgDn", true, static_cast<uint32_t>(KEY_NPAGE), 2, 0, 81},
      {"Insert", true, static_cast<uint32_t>(KEY_IC), 2, 0, 82},
      {"Delete", true, static_cast<uint32_t>(KEY_DC), 2, 0, 83},
      {"F1", true, static_cast<uint32_t>(KEY_F(1)), 2, 0, 59},
      {"F5", true, static_cast<uint32_t>(KEY_F(5)), 2, 0, 63},
      {"F10", true, static_cast<uint32_t>(KEY_F(10)), 2, 0, 68},
      {"F11", true, static_cast<uint32_t>(KEY_F(11)), 2, 0, 133},
      {"F12", true, static_cast<uint32_t>(KEY_F(12)), 2, 0, 134},
      {"resize is no key", true, static_cast<uint32_t>(KEY_RESIZE), 0, 0, 0},
      {"mouse is no key", true, static_cast<uint32_t>(KEY_MOUSE), 0, 0, 0},
      {"NUL would fake an extended key", false, 0, 0, 0, 0},
      {"glyph of a control byte", false, 0x263A, 0, 0, 0},
      {"character outside the code page", false, 0x4E00, 0, 0, 0},
      {"Ctrl-C is an interrupt", false, 3, -1, 0, 0},
  };
  for (const Case& c : cases) {
    // The filler is not 0, so an extended key whose leading 0 was never stored fails the
    // comparison.
    uint8_t out[2] = {0xAA, 0xAA};
    ASSERT_EQ(terminal_key_codes(c.function_key, c.code, out), c.n) << c.name;
    // With a result of 0 or -1 the output bytes are not compared; the zeros in those rows are only
    // padding.
    if (c.n >= 1) {
      EXPECT_EQ(out[0], c.out0) << c.name;
    }
    if (c.n == 2) {
      EXPECT_EQ(out[1], c.out1) << c.name;
    }
  }
}

// An attribute holds the foreground in bits 0 to 2, intensity in bit 3 and the background in bits
// 4 to 6. Its colour numbers are not those of curses: 0x1F has background 1, which must come out
// as COLOR_BLUE, 4 in curses.
struct ColorCase {
  const char* name;
  uint8_t attr;
  short fg, bg;
  bool bold;
};

void expect_colors(const ColorCase& c, int colors, int pairs) {
  const TERM_STYLE st = terminal_style(c.attr, colors, pairs);
  // No row expects -1, so a colour that terminal_pair_colors leaves unset fails.
  short fg = -1, bg = -1;
  terminal_pair_colors(st.pair, colors, pairs, &fg, &bg);
  EXPECT_EQ(fg, c.fg) << c.name;
  EXPECT_EQ(bg, c.bg) << c.name;
  EXPECT_EQ(st.bold, c.bold) << c.name;
  EXPECT_FALSE(st.reverse) << c.name;
}

// Intensity moves the foreground up by 8 and leaves bold off: 0x4E is foreground 6 plus intensity
// on background 4, giving COLOR_YELLOW + 8 on COLOR_RED.
TEST(TerminalColors, SixteenColoursShowIntensityAsBrightColours) {
  const ColorCase cases[] = {
      {"grey on black", 0x07, COLOR_WHITE, COLOR_BLACK, false},
      {"header white on blue", 0x1F, COLOR_WHITE + 8, COLOR_BLUE, false},
      {"command grey on blue", 0x17, COLOR_WHITE, COLOR_BLUE, false},
      {"yellow on red", 0x4E, COLOR_YELLOW + 8, COLOR_RED, false},
      {"brown on cyan", 0x36, COLOR_YELLOW, COLOR_CYAN, false},
      {"dark grey on magenta", 0x58, COLOR_BLACK + 8, COLOR_MAGENTA, false},
      {"green on brown", 0x62, COLOR_GREEN, COLOR_YELLOW, false},
      {"blink bit ignored", 0x87, COLOR_WHITE, COLOR_BLACK, false},
  };
  for (const ColorCase& c : cases) expect_colors(c, 256, 65536);
}

// There is no colour 8 and up here, so 0x1F and 0x17 would share one pair and differ only in the
// bold flag.
TEST(TerminalColors, EightColoursShowIntensityAsBold) {
  const ColorCase cases[] = {
      {"grey on black", 0x07, COLOR_WHITE, COLOR_BLACK, false},
      {"header white on blue", 0x1F, COLOR_WHITE, COLOR_BLUE, true},
      {"light red on black", 0x0C, COLOR_RED, COLOR_BLACK, true},
      {"blue on grey", 0x71, COLOR_BLUE, COLOR_WHITE, false},
  };
  for (const ColorCase& c : cases) expect_colors(c, 8, 64);
}

// Eight backgrounds times sixteen foregrounds need 128 pairs. With only 64 pairs, sixteen colours
// fall back to the 8 by 8 scheme.
TEST(TerminalColors, PairsStayInRangeAndDistinct) {
  struct Config {
    const char* name;
    int colors, pairs, expected_count, distinct_fg;
  } configs[] = {{"256 colours", 256, 65536, 128, 16}, {"16 colours", 16, 256, 128, 16},
                 {"8 colours", 8, 64, 64, 8},           {"16 colours, 64 pairs", 16, 64, 64, 8}};
  for (const Config& cf : configs) {
    ASSERT_EQ(terminal_pair_count(cf.colors, cf.pairs), cf.expected_count) << cf.name;
    std::set<short> used;
    for (int a = 0; a < 128; ++a) {
      const TERM_STYLE st = terminal_style(static_cast<uint8_t>(a), cf.colors, cf.pairs);
      ASSERT_GE(st.pair, 0) << cf.name << " attr " << a;
      ASSERT_LT(st.pair, cf.expected_count) << cf.name << " attr " << a;
      used.insert(st.pair);
    }
    // Together with the range checks above, this count shows that the pairs from 0 up to
    // expected_count are all used.
    EXPECT_EQ(used.size(), static_cast<size_t>(8 * cf.distinct_fg)) << cf.name;
    EXPECT_EQ(terminal_style(0x07, cf.colors, cf.pairs).pair, 0)
        << cf.name << ": the start-up colours must be pair 0";
  }
}

// Without colours, 0x1F keeps its intensity as bold and its non-black background as reverse. Eight
// colours with 16 pairs are treated the same way, since 64 pairs would be needed.
TEST(TerminalColors, WithoutColoursBackgroundShowsAsReverse) {
  const TERM_STYLE header = terminal_style(0x1F, 0, 0);
  EXPECT_EQ(header.pair, 0);
  EXPECT_TRUE(header.bold);
  EXPECT_TRUE(header.reverse);
  const TERM_STYLE plain = terminal_style(0x07, 8, 16);  // too few pairs for colours
  EXPECT_EQ(plain.pair, 0);
  EXPECT_FALSE(plain.bold);
  EXPECT_FALSE(plain.reverse);
  EXPECT_EQ(terminal_pair_count(8, 16), 0);
}

TEST(TerminalOpen, RefusesWhenInputIsNotATerminal) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int null_fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  dup2(null_fd, STDIN_FILENO);
  close(null_fd);
  // Clears the current front end first, so the null check at the end shows that a refused open
  // installs none.
  frontend_use(nullptr);
  char err[128] = "";
  const int rc = terminal_open(err, sizeof err);
  // Standard input is restored before the result is checked, so later tests in this process get it
  // back whatever the outcome.
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(rc, -1);
  EXPECT_STREQ(err, "standard input or output is not a terminal");
  EXPECT_EQ(frontend(), nullptr);
}

}  // namespace
