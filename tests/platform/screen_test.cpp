/*
 * Drives the text screen model through its public calls and reads the cells back, so the tests see
 * what would be shown. Windows, wrapping, scrolling, clearing, attributes, hidden pages and row
 * count changes are each checked by their effect on cells, cursor and version number. The model is
 * one shared state, so the fixture initialises it before each test. Tests that need to catch a
 * stray write first fill the screen with one letter per row, then check that the letters outside
 * the window survived. Positions passed to scr_gotoxy count from the window's corner, while cell
 * reads use screen positions, both starting at 1.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen_rows.h"

namespace {

// The row and left edge are screen positions, not window ones. Columns count from 1 and the string
// from 0, hence left - 1: (10, 5, 11) gives columns 10 to 20 of screen row 5.
std::string window_text(int left, int row, int width) { return row_text(row).substr(left - 1, width); }

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { scr_init(0x07); }

  // Each row's letter; distinct rows show a scroll that leaks out of a window.
  static char marker(int row) { return static_cast<char>('A' + row - 1); }

  // Fills the whole screen with row markers so that any write outside a
  // window shows.
  static void fill_screen() {
    // Output is confined to the current window, so the full screen has to be the window before the
    // markers can reach each row. It stays the window afterwards, and callers set their own.
    scr_window(1, 1, kScreenCols, kScreenRows);
    for (int r = 1; r <= kScreenRows; ++r) {
      scr_gotoxy(1, r);
      for (int c = 1; c <= kScreenCols; ++c) {
        if (r == kScreenRows && c == kScreenCols) break;  // the last cell would scroll
        scr_putch(static_cast<uint8_t>(marker(r)));
      }
    }
  }

  // The arguments are the window's edges on the screen, and cells inside them are skipped. The
  // bottom screen row is left out because fill_screen leaves its last cell without a marker.
  static void expect_frame_intact(int left, int top, int right, int bottom) {
    for (int r = 1; r <= kScreenRows - 1; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        if (c < left || c > right || r < top || r > bottom) {
          // A failed ASSERT_EQ returns from this helper only, so a stray write is reported once,
          // at its first cell, and the calling test goes on.
          ASSERT_EQ(scr_char(c, r), marker(r)) << "cell " << c << "," << r << " outside the window";
        }
      }
    }
  }
};

TEST_F(ScreenTest, InitBlanksEveryCellAndResetsWindowAndCursor) {
  // Window, cursor and text are moved off their defaults first, and scr_init gets another
  // attribute than the fixture's, so each value read below must come from this second call.
  scr_window(10, 10, 20, 20);
  scr_puts("x");
  scr_init(0x1E);
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winleft, 1);
  EXPECT_EQ(ti.wintop, 1);
  EXPECT_EQ(ti.winright, 80);
  EXPECT_EQ(ti.winbottom, 25);
  EXPECT_EQ(ti.attribute, 0x1E);
  EXPECT_EQ(ti.normattr, 0x1E);
  EXPECT_EQ(ti.curx, 1);
  EXPECT_EQ(ti.cury, 1);
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      ASSERT_EQ(scr_char(c, r), ' ');
      ASSERT_EQ(scr_attr(c, r), 0x1E);
    }
}

TEST_F(ScreenTest, RefusedWindowKeepsThePreviousOne) {
  struct Case {
    const char* name;
    int left, top, right, bottom;
  } cases[] = {
      {"left of the screen", 0, 1, 80, 24},    {"above the screen", 1, 0, 80, 24},
      {"right of the screen", 1, 1, 81, 24},   {"below the screen", 1, 1, 80, 26},
      {"no columns", 5, 1, 4, 24},             {"no rows", 1, 25, 80, 24},
      {"far off", 100, 100, 120, 120},         {"negative", -3, -3, 10, 10},
  };
  for (const Case& c : cases) {
    scr_window(10, 5, 20, 8);
    // The cursor is put away from the window's corner, so a refused call that still homed it would
    // show in the comparison.
    scr_gotoxy(3, 2);
    TEXT_INFO before, after;
    scr_gettextinfo(&before);
    EXPECT_EQ(scr_window(c.left, c.top, c.right, c.bottom), -1) << c.name;
    scr_gettextinfo(&after);
    EXPECT_EQ(0, memcmp(&before, &after, sizeof before)) << c.name;
  }
}

TEST_F(ScreenTest, AcceptedWindowPutsCursorAtItsTopLeft) {
  scr_gotoxy(40, 12);
  ASSERT_EQ(scr_window(80, 25, 80, 25), 0);  // a single cell is a window
  int col = 0, row = 0;
  // scr_cursor reports screen positions, while scr_wherex and scr_wherey count from the window's
  // corner. The top left of a window at (10, 5) is therefore (10, 5) to the first and (1, 1) to
  // the others.
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 80);
  EXPECT_EQ(row, 25);
  ASSERT_EQ(scr_window(10, 5, 20, 8), 0);
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(scr_wherex(), 1);
  EXPECT_EQ(scr_wherey(), 1);
}

TEST_F(ScreenTest, GotoxyOutsideTheWindowIsIgnored) {
  scr_window(10, 5, 20, 8);  // 11 columns, 4 rows
  // The far corner is still inside: column 10 + 11 - 1 = 20 and row 5 + 4 - 1 = 8. The cases below
  // go one step past each edge.
  scr_gotoxy(11, 4);
  int col = 0, row = 0;
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 20);
  EXPECT_EQ(row, 8);
  struct Case {
    const char* name;
    int x, y;
  } cases[] = {{"column 0", 0, 2}, {"row 0", 2, 0}, {"past right", 12, 2}, {"past bottom", 2, 5}};
  for (const Case& c : cases) {
    // A valid move first gives each case a known position that the refused move must leave alone.
    scr_gotoxy(3, 2);
    scr_gotoxy(c.x, c.y);
    EXPECT_EQ(scr_wherex(), 3) << c.name;
    EXPECT_EQ(scr_wherey(), 2) << c.name;
  }
}

TEST_F(ScreenTest, ControlBytesMoveTheCursorInsideTheWindow) {
  fill_screen();
  scr_window(10, 5, 20, 8);
  scr_clrscr();
  scr_puts("abc\rX");  // CR: back to column 1
  EXPECT_EQ(window_text(10, 5, 11), "Xbc        ");
  scr_puts("\nY");  // LF: one row down, same column
  EXPECT_EQ(window_text(10, 6, 11), " Y         ");
  scr_puts("\r\b\b");  // BS stops at column 1
  EXPECT_EQ(scr_wherex(), 1);
  scr_puts("\bZ");
  EXPECT_EQ(window_text(10, 6, 11), "ZY         ");
  // Screen row 6 is row 2 of a window whose top is row 5, so the result can be read with the same
  // window_text call as above.
  scr_gotoxy(4, 6 - 4);
  scr_puts("Q\bR");  // BS moves back over the written glyph
  EXPECT_EQ(window_text(10, 6, 11), "ZY R       ");
  expect_frame_intact(10, 5, 20, 8);
}

TEST_F(ScreenTest, TextWrapsAtTheRightEdgeOfTheWindow) {
  fill_screen();
  scr_window(10, 5, 20, 8);
  scr_clrscr();
  // The cursor wraps as soon as the last column is written, without waiting for the next byte:
  // after 11 characters in 11 columns it is already at column 1 of row 2.
  scr_puts("0123456789A");  // exactly the window's width
  EXPECT_EQ(scr_wherex(), 1);
  EXPECT_EQ(scr_wherey(), 2);
  scr_puts("BC");
  EXPECT_EQ(window_text(10, 5, 11), "0123456789A");
  EXPECT_EQ(window_text(10, 6, 11), "BC         ");
  expect_frame_intact(10, 5, 20, 8);
}

TEST_F(ScreenTest, MovingBelowTheBottomScrollsOnlyTheWindow) {
  fill_screen();
  scr_window(10, 5, 20, 7);
  scr_clrscr();
  scr_puts("1\r\n2\r\n3");
  // The attribute changes before the line feed that scrolls, so the new bottom row takes 0x4E over
  // its whole width, while the rows that moved up keep the 0x07 they were written with.
  scr_textattr(0x4E);
  scr_puts("\r\n4");  // the new bottom row is blank in the current attribute
  EXPECT_EQ(window_text(10, 5, 11), "2          ");
  EXPECT_EQ(window_text(10, 6, 11), "3          ");
  EXPECT_EQ(window_text(10, 7, 11), "4          ");
  for (int c = 10; c <= 20; ++c) ASSERT_EQ(scr_attr(c, 7), 0x4E) << "column " << c;
  EXPECT_EQ(scr_attr(10, 6), 0x07);
  expect_frame_intact(10, 5, 20, 7);
  EXPECT_EQ(scr_wherey(), 3);
}

TEST_F(ScreenTest, WritingTheBottomRightCellScrollsAtOnce) {
  scr_window(1, 1, 3, 2);
  // "abc" fills row 1 and "def" row 2. The "f" lands in the last cell and scrolls the window
  // straight away, so "def" moves to row 1 and the cursor waits on a blank row 2.
  scr_puts("abcdef");
  EXPECT_EQ(row_trim(1), "def");
  EXPECT_EQ(row_trim(2), "");
  EXPECT_EQ(scr_wherex(), 1);
  EXPECT_EQ(scr_wherey(), 2);
}

TEST_F(ScreenTest, ClearToEndOfLineUsesTheCurrentAttribute) {
  fill_screen();
  scr_window(10, 5, 20, 8);
  scr_gotoxy(4, 2);
  scr_textattr(0x1F);
  scr_clreol();
  // Window column 4 is screen column 13. Of columns 9 to 21, the first four keep the row's marker
  // F, 13 to 20 are cleared up to the window's edge, and 21 is outside it.
  EXPECT_EQ(window_text(9, 6, 13), "FFFF        F");
  EXPECT_EQ(scr_attr(12, 6), 0x07);
  for (int c = 13; c <= 20; ++c) ASSERT_EQ(scr_attr(c, 6), 0x1F) << "column " << c;
  EXPECT_EQ(scr_attr(21, 6), 0x07);
  EXPECT_EQ(scr_wherex(), 4);
  EXPECT_EQ(scr_wherey(), 2);
}

TEST_F(ScreenTest, ClearScreenClearsTheWindowAndHomesTheCursor) {
  fill_screen();
  scr_window(10, 5, 20, 8);
  scr_gotoxy(5, 3);
  scr_textattr(0x17);
  scr_clrscr();
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 20; ++c) {
      ASSERT_EQ(scr_char(c, r), ' ');
      ASSERT_EQ(scr_attr(c, r), 0x17);
    }
  expect_frame_intact(10, 5, 20, 8);
  EXPECT_EQ(scr_wherex(), 1);
  EXPECT_EQ(scr_wherey(), 1);
}

// The low four bits of an attribute are the foreground, with bit 3 for brightness, the next three
// the background and bit 7 blink. So textcolor 0x8E on 0x17 keeps background 1 and gives 0x9E, and
// textbackground 9 is cut to 9 & 7 = 1, turning 0x0F into 0x1F.
TEST_F(ScreenTest, AttributeOperations) {
  struct Case {
    const char* name;
    uint8_t start;
    void (*op)();
    uint8_t expected;
  } cases[] = {
      {"highvideo sets bit 3", 0x12, scr_highvideo, 0x1A},
      {"highvideo keeps a bright colour", 0x1F, scr_highvideo, 0x1F},
      {"lowvideo clears bit 3", 0x1F, scr_lowvideo, 0x17},
      {"normvideo restores the start-up attribute", 0x4E, scr_normvideo, 0x07},
      {"textcolor 15 keeps the background", 0x17, [] { scr_textcolor(15); }, 0x1F},
      {"textcolor carries blink", 0x17, [] { scr_textcolor(0x8E); }, 0x9E},
      {"textbackground 4 keeps the foreground", 0x1F, [] { scr_textbackground(4); }, 0x4F},
      {"textbackground uses 3 bits", 0x0F, [] { scr_textbackground(9); }, 0x1F},
  };
  for (const Case& c : cases) {
    scr_init(0x07);
    scr_textattr(c.start);
    c.op();
    TEXT_INFO ti;
    scr_gettextinfo(&ti);
    EXPECT_EQ(ti.attribute, c.expected) << c.name;
    EXPECT_EQ(ti.normattr, 0x07) << c.name;
    scr_putch('x');
    EXPECT_EQ(scr_attr(1, 1), c.expected) << c.name << ": written glyph";
  }
}

TEST_F(ScreenTest, PrintfFormatsAndNeverOverflows) {
  EXPECT_EQ(scr_printf("%d:%s", 42, "ok"), 5);
  EXPECT_EQ(row_trim(1), "42:ok");
  std::string longtext(3000, 'z');
  scr_init(0x07);
  // The return value counts the bytes put on the screen, not the 3000 the format asked for: output
  // is cut at 2047.
  EXPECT_EQ(scr_printf("%s", longtext.c_str()), 2047);
  // 2047 bytes fill the 2000 cells, scroll once and put 47 on the last row.
  EXPECT_EQ(row_trim(25), std::string(47, 'z'));
  EXPECT_EQ(scr_wherex(), 48);
  EXPECT_EQ(scr_printf("%s", ""), 0);
}

TEST_F(ScreenTest, RowTextHoldsAllEightyBytes) {
  scr_gotoxy(80, 3);
  // The byte is above 0x7F, so it is compared as uint8_t below; a plain char may be signed and
  // would then read as a negative number.
  scr_putch(0xF8);
  const std::string r = row_text(2);
  ASSERT_EQ(r.size(), 80u);
  EXPECT_EQ(static_cast<uint8_t>(row_text(3)[79]), 0xF8);
  // The buffer starts with text in it, so the empty string proves that a row off the screen still
  // writes a terminator. Single cells off the screen read as 0, which differs from a blank.
  char buf[kScreenCols + 1] = "junk";
  scr_row_text(0, buf);
  EXPECT_STREQ(buf, "");
  scr_row_text(26, buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(scr_char(0, 1), 0);
  EXPECT_EQ(scr_char(81, 1), 0);
  EXPECT_EQ(scr_attr(1, 26), 0);
}

TEST_F(ScreenTest, VersionChangesOnEveryModificationOnly) {
  struct Case {
    const char* name;
    void (*op)();
  } cases[] = {
      {"putch", [] { scr_putch('a'); }},     {"carriage return", [] { scr_putch('\r'); }},
      {"gotoxy", [] { scr_gotoxy(5, 5); }},  {"window", [] { scr_window(2, 2, 70, 20); }},
      {"clreol", scr_clreol},                {"clrscr", scr_clrscr},
      {"textattr", [] { scr_textattr(0x17); }}, {"init", [] { scr_init(0x07); }},
  };
  // State carries over from one case to the next: the "a" leaves the cursor in column 2, so the
  // carriage return really moves it. Only a difference in the version is checked, not its size.
  for (const Case& c : cases) {
    const uint32_t before = scr_version();
    c.op();
    EXPECT_NE(scr_version(), before) << c.name;
  }
  const uint32_t before = scr_version();
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  char buf[kScreenCols + 1];
  scr_row_text(1, buf);
  int col, row;
  scr_cursor(&col, &row);
  (void)scr_char(1, 1);
  EXPECT_EQ(scr_version(), before) << "reading changed the version";
}

// A view drawn on its own page hides the console's page without touching
// it: the console goes on being written out of sight, with its own window
// and cursor, and is shown again as it was left plus those writes.
TEST_F(ScreenTest, PagesKeepTheirOwnCellsWindowAndCursor) {
  scr_window(1, 5, 80, 20);
  scr_puts("console");
  scr_show_page(kViewPage);
  EXPECT_EQ(scr_shown_page(), kViewPage);
  // Reading rows follows the shown page, although writes still go to the console page here.
  // scr_gettextinfo follows the page being written, as the check of wintop 5 further down shows
  // while the view is still on display.
  EXPECT_EQ(row_trim(5), "") << "the view page starts blank";

  const uint32_t hidden = scr_version();
  scr_puts(" more");  // still the console page, now out of sight
  EXPECT_EQ(scr_version(), hidden) << "a write out of sight moved the version";
  EXPECT_EQ(row_trim(5), "");

  // scr_write_page returns the page that was written before, so a caller can put it back
  // afterwards.
  EXPECT_EQ(scr_write_page(kViewPage), kConsolePage);
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.wintop, 1) << "the view page has a window of its own";
  scr_gotoxy(3, 2);
  scr_puts("view");
  EXPECT_NE(scr_version(), hidden) << "a write to the shown page did not move the version";
  EXPECT_EQ(row_trim(2), "  view");
  int col, row;
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(row, 2);

  EXPECT_EQ(scr_write_page(kConsolePage), kViewPage);
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.wintop, 5);
  // "console" and " more" are 7 + 5 = 12 characters, so the console's cursor stands in column 13,
  // unmoved by what was written to the view.
  EXPECT_EQ(ti.curx, 13);
  const uint32_t shown_view = scr_version();
  scr_show_page(kConsolePage);
  EXPECT_NE(scr_version(), shown_view) << "showing another page did not move the version";
  EXPECT_EQ(row_trim(5), "console more");
  EXPECT_EQ(row_trim(2), "");
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 13);
  EXPECT_EQ(row, 5);

  // Pages count from 0, so kScreenPages is one past the last. A bad page number changes nothing,
  // and scr_write_page still returns the current page.
  scr_show_page(kScreenPages);  // no such page
  EXPECT_EQ(scr_write_page(-1), kConsolePage);
  EXPECT_EQ(scr_shown_page(), kConsolePage);

  scr_write_page(kViewPage);
  scr_show_page(kViewPage);
  scr_init(0x07);
  EXPECT_EQ(scr_shown_page(), kConsolePage) << "init shows the console page";
  EXPECT_EQ(scr_write_page(kViewPage), kConsolePage) << "init writes the console page";
  EXPECT_EQ(row_trim(2), "");
  scr_show_page(kViewPage);
  EXPECT_EQ(row_trim(2), "") << "init blanks every page";
  scr_write_page(kConsolePage);
  scr_show_page(kConsolePage);
}

// The screen follows the terminal's rows. What it had stays where it was; a
// window that reached below a smaller screen ends on its last row with the
// cursor's row still in view, its text moved up as far as that needs.
TEST_F(ScreenTest, RowsFollowTheTerminal) {
  struct CASE {
    const char* name;
    int rows_asked;
    int rows;             // what the screen then has
    int cursor_row;       // the cursor's screen row before (window rows 3 to 25)
    int bottom;           // the window's bottom row after
    int cursor_row_after;
    char on_row_3_after;  // the marker the window's top row shows after
  };
  const CASE cases[] = {
      {"taller: the window stays", 40, 40, 25, 25, 25, 'C'},
      {"24 rows, cursor above the cut", 24, 24, 20, 24, 20, 'C'},
      {"24 rows, cursor on the cut row", 24, 24, 25, 24, 24, 'D'},
      {"fewer than 24 rows are 24", 10, 24, 25, 24, 24, 'D'},
      {"more than the most are the most", 1000, kScreenMaxRows, 25, 25, 25, 'C'},
  };
  for (const CASE& c : cases) {
    // Initialising also brings the screen back to kScreenRows rows after the previous case changed
    // them; fill_screen needs that height for its window.
    scr_init(0x07);
    fill_screen();
    scr_window(1, 3, kScreenCols, kScreenRows);
    // The window's top is screen row 3, so screen row 25 is window row 23. With 24 rows that
    // cursor row must move up by one, taking the text along, and row 3 then shows row 4's D.
    scr_gotoxy(5, c.cursor_row - 2);
    scr_set_rows(c.rows_asked);
    EXPECT_EQ(scr_rows(), c.rows) << c.name;
    TEXT_INFO ti;
    scr_gettextinfo(&ti);
    EXPECT_EQ(ti.wintop, 3) << c.name;
    EXPECT_EQ(ti.winbottom, c.bottom) << c.name;
    EXPECT_EQ(ti.curx, 5) << c.name;
    EXPECT_EQ(ti.wintop + ti.cury - 1, c.cursor_row_after) << c.name;
    EXPECT_EQ(scr_char(1, 3), c.on_row_3_after) << c.name;
    EXPECT_EQ(scr_char(1, 2), marker(2)) << c.name << ": above the window";
    // Rows that came in are blank; a row off the screen reads as nothing.
    for (int r = kScreenRows + 1; r <= c.rows; ++r) ASSERT_EQ(row_trim(r), "") << c.name << " row " << r;
    EXPECT_EQ(scr_char(1, c.rows + 1), 0) << c.name;
    // scr_put_row takes a screen row and ignores the window: row 40 is below a window ending at
    // 25. It also blanks the rest of the row, since the old markers would otherwise follow the
    // text.
    scr_put_row(c.rows, "last row", 0x70);
    EXPECT_EQ(row_trim(c.rows), "last row") << c.name;
  }
}

// Rows that leave and come back are blank, not what they showed before.
TEST_F(ScreenTest, RowsThatComeBackAreBlank) {
  scr_set_rows(40);
  scr_put_row(30, "row thirty", 0x07);
  scr_set_rows(25);
  scr_set_rows(40);
  EXPECT_EQ(row_trim(30), "");
  scr_init(0x07);
  EXPECT_EQ(scr_rows(), kScreenRows);
}

// A window's bottom edge moves with the cursor and the text in place.
TEST_F(ScreenTest, WindowBottomKeepsTheCursorInView) {
  fill_screen();
  scr_window(1, 10, kScreenCols, 20);
  scr_gotoxy(3, 11);  // screen row 20
  scr_window_bottom(24);
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winbottom, 24);
  EXPECT_EQ(ti.wintop + ti.cury - 1, 20);
  EXPECT_EQ(scr_char(1, 10), marker(10));
  // The cursor is on screen row 20, so a bottom of 15 moves the window's text up by 5: row 15
  // shows the marker of row 20, and row 10 that of row 15.
  scr_window_bottom(15);
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winbottom, 15);
  EXPECT_EQ(ti.wintop + ti.cury - 1, 15);
  EXPECT_EQ(ti.curx, 3);
  EXPECT_EQ(scr_char(1, 15), marker(20)) << "the cursor's row moved up with its text";
  EXPECT_EQ(scr_char(1, 10), marker(15));
  EXPECT_EQ(scr_char(1, 9), marker(9)) << "above the window";
  // A bottom above the window's top is raised to the top, leaving a window of one row, here row
  // 10.
  scr_window_bottom(1);
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winbottom, 10) << "not above the top";
}

}  // namespace
