#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/windows.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"

namespace {

const std::string kHeader =
    "       ROWATERM 1.50(7.82)    Use <Esc> to Exit; Use '?' for Help Screen        ";

// Checks the current window's rows and attribute and the cursor's screen position.
void expect_state(const char* where, int top, int bottom, uint8_t attr, int col, int row) {
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winleft, 1) << where;
  EXPECT_EQ(ti.winright, 80) << where;
  EXPECT_EQ(ti.wintop, top) << where;
  EXPECT_EQ(ti.winbottom, bottom) << where;
  EXPECT_EQ(ti.attribute, attr) << where;
  int c = 0, r = 0;
  scr_cursor(&c, &r);
  EXPECT_EQ(c, col) << where;
  EXPECT_EQ(r, row) << where;
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // A console as at program start, for the test and for each row of a
  // cases[] table.
  void start() {
    headless_open();
    windows_reset();
  }

  // The start-up sequence: screen set up, then a banner of three lines in
  // the command window.
  static void start_with_banner() {
    initialize_screen();
    switch_window(1);
    scr_highvideo();
    scr_printf("   banner line one");
    show_crlf();
    scr_printf("              banner line two");
    show_crlf();
    scr_printf("               banner line three");
    scr_normvideo();
    switch_window(0);
  }

  // Report lines as the report router prints them: each begins with CR LF.
  static void report_lines(const char* tag, int n) {
    switch_window(0);
    for (int i = 1; i <= n; ++i) {
      scr_printf("\r\n");
      scr_clreol();
      scr_printf("%s%d", tag, i);
    }
  }

  // A keystroke command writing `n` lines below the header.
  static void command_lines(const char* tag, int n) {
    new_cmd_window();
    for (int i = 1; i <= n; ++i) {
      show_crlf();
      scr_printf("%s%d", tag, i);
    }
  }
};

TEST_F(WindowsTest, InitializeScreenClearsAndParksTheCursorOnRow25) {
  scr_init(0x1E);
  scr_puts("left over");
  initialize_screen();
  EXPECT_EQ(t_info.normattr, 0x1E);
  EXPECT_EQ(text_color[0], 0x07);
  EXPECT_EQ(text_color[1], 0x17);
  EXPECT_EQ(text_color[2], 0x17);
  EXPECT_EQ(w_info[1].curx, 1);
  EXPECT_EQ(w_info[1].cury, 1);
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(row_trim(r), "") << "row " << r;
    EXPECT_TRUE(row_attr_is(r, 0x07)) << "row " << r;
  }
  expect_state("after set-up", 1, 25, 0x07, 1, 25);
  switch_window(1);
  EXPECT_TRUE(row_attr_is(1, 0x17)) << "entering the command window clears its line";
}

TEST_F(WindowsTest, AfterTheBannerTheReportWindowIsRows4To24) {
  start_with_banner();
  EXPECT_EQ(which_window(), 0);
  expect_state("report window", 4, 24, 0x07, 1, 4);
  EXPECT_EQ(row_trim(1), "   banner line one");
  EXPECT_EQ(row_trim(3), "               banner line three");
  EXPECT_TRUE(row_attr_is(1, 0x1F)) << "banner is bright on the command window's blue";
  EXPECT_EQ(w_info[1].cury, 3);
}

TEST_F(WindowsTest, SwitchingToTheCurrentWindowOnlyRecordsIt) {
  start_with_banner();
  report_lines("R", 2);
  TEXT_INFO before;
  scr_gettextinfo(&before);
  const uint32_t version = scr_version();
  for (int16_t w : {int16_t{0}, int16_t{7}, int16_t{-1}}) {
    memset(&w_info[0], 0, sizeof w_info[0]);
    switch_window(w);
    EXPECT_EQ(which_window(), 0) << "window " << w;
    EXPECT_EQ(0, memcmp(&w_info[0], &before, sizeof before)) << "window " << w;
  }
  TEXT_INFO after;
  scr_gettextinfo(&after);
  EXPECT_EQ(0, memcmp(&before, &after, sizeof before));
  EXPECT_EQ(scr_version(), version) << "the screen changed";
}

TEST_F(WindowsTest, ReportCursorReturnsBelowACommandOrToTheWindowTop) {
  struct Case {
    const char* name;
    int reports, command_rows;
    int col, row;  // report cursor after switch_window(0)
  } cases[] = {
      {"report row below the command", 10, 4, 80, 14},
      {"report row inside the command window", 1, 5, 1, 6},
  };
  for (const Case& c : cases) {
    start();
    start_with_banner();
    report_lines("R", c.reports);  // rows 5 onwards
    command_lines("C", c.command_rows - 1);
    switch_window(0);
    expect_state(c.name, c.command_rows + 1, 24, 0x07, c.col, c.row);
    EXPECT_EQ(row_trim(c.command_rows), "C" + std::to_string(c.command_rows - 1)) << c.name;
  }
}

TEST_F(WindowsTest, NextReportLineFollowsTheLastOne) {
  start_with_banner();
  report_lines("R", 10);  // rows 5 to 14
  command_lines("C", 3);  // rows 2 to 4
  report_lines("S", 1);
  EXPECT_EQ(row_trim(14), "R10");
  EXPECT_EQ(row_trim(15), "S1");
  switch_window(1);
  scr_printf("more");
  EXPECT_EQ(row_trim(4), "C3more") << "the command window's cursor is kept across switches";
}

TEST_F(WindowsTest, NewCommandWindowClearsTheOldOutputAndWritesTheHeader) {
  start_with_banner();
  report_lines("R", 15);   // rows 5 to 19
  command_lines("C", 10);  // rows 2 to 11, covering R1 to R7
  switch_window(0);
  new_cmd_window();
  EXPECT_EQ(row_text(1), kHeader);
  EXPECT_TRUE(row_attr_is(1, 0x1F)) << "header is bright white on blue";
  for (int r = 2; r <= 11; ++r) {
    EXPECT_EQ(row_trim(r), "") << "row " << r;
    EXPECT_TRUE(row_attr_is(r, 0x07)) << "row " << r << " takes the report colours";
  }
  for (int r = 12; r <= 19; ++r) {
    EXPECT_EQ(row_trim(r), "R" + std::to_string(r - 4)) << "row " << r;
    EXPECT_TRUE(row_attr_is(r, 0x07)) << "row " << r;
  }
  EXPECT_EQ(which_window(), 1);
  expect_state("command window", 1, 24, 0x17, 1, 1);
  EXPECT_EQ(w_info[0].wintop, 2) << "the report window starts below the header";
  EXPECT_EQ(auto_y, 20) << "report cursor on row 19";
}

TEST_F(WindowsTest, NewCommandWindowFromInsideTheCommandWindowClearsAllOfIt) {
  start_with_banner();
  command_lines("C", 8);  // still current, the saved cursor is older
  new_cmd_window();
  for (int r = 2; r <= 9; ++r) EXPECT_EQ(row_trim(r), "") << "row " << r;
  EXPECT_EQ(row_text(1), kHeader);
}

TEST_F(WindowsTest, FirstOutputAfterNewCommandWindow) {
  struct Case {
    const char* name;
    void (*write)();
    std::string row1;
    uint8_t col1_attr;
    int cury;
  } cases[] = {
      {"CR LF leaves the header", [] { scr_puts("\r\n"); }, kHeader, 0x1F, 2},
      {"show_crlf erases it", show_crlf, std::string(80, ' '), 0x17, 2},
      {"a character replaces its first column", [] { scr_putch('X'); }, "X" + kHeader.substr(1), 0x17,
       1},
  };
  for (const Case& c : cases) {
    start();
    start_with_banner();
    new_cmd_window();
    c.write();
    EXPECT_EQ(row_text(1), c.row1) << c.name;
    EXPECT_EQ(scr_attr(1, 1), c.col1_attr) << c.name;
    EXPECT_EQ(scr_wherey(), c.cury) << c.name;
  }
}

TEST_F(WindowsTest, FullCommandWindowSharesItsRowsAboveTheCurrentLine) {
  start_with_banner();
  report_lines("R", 3);
  command_lines("C", 30);  // scrolls: the command window's cursor sits on row 24
  ASSERT_EQ(scr_wherey(), 24);
  ASSERT_EQ(row_trim(23), "C29");
  report_lines("S", 2);
  // The reports scroll in above the command's current line, after a blank
  // line that keeps them apart from the command's output.
  EXPECT_EQ(row_trim(20), "C29");
  EXPECT_EQ(row_trim(21), "");
  EXPECT_EQ(row_trim(22), "S1");
  EXPECT_EQ(row_trim(23), "S2");
  EXPECT_EQ(row_trim(24), "C30") << "the command's current line stays put";
  EXPECT_EQ(row_trim(25), "") << "no window writes on row 25";
  switch_window(1);
  show_crlf();
  scr_printf("C31");
  EXPECT_EQ(row_trim(22), "S2");
  EXPECT_EQ(row_trim(23), "C30");
  EXPECT_EQ(row_trim(24), "C31");
  // Raw text continuing the report's line goes on a fresh line, since the
  // command's output has scrolled into the report window's bottom row.
  switch_window(0);
  scr_printf("T");
  EXPECT_EQ(row_trim(21), "S2");
  EXPECT_EQ(row_trim(22), "C30");
  EXPECT_EQ(row_trim(23), "T");
  // Without command output in between, the report's line simply continues.
  switch_window(1);
  switch_window(0);
  scr_printf("U");
  EXPECT_EQ(row_trim(23), "TU");
  EXPECT_EQ(row_trim(24), "C31");
  EXPECT_EQ(row_trim(25), "");
  // The next command gives the report window its rows back.
  new_cmd_window();
  for (int r = 2; r <= kScreenRows; ++r) EXPECT_EQ(row_trim(r), "") << "row " << r;
  switch_window(0);
  expect_state("after the next command", 2, 24, 0x07, 80, 23);
}

TEST_F(WindowsTest, ResetScreenRestoresTheStartUpAttribute) {
  scr_init(0x1E);
  start_with_banner();
  report_lines("R", 4);
  reset_screen();
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(row_trim(r), "") << "row " << r;
    EXPECT_TRUE(row_attr_is(r, 0x1E)) << "row " << r;
  }
  expect_state("after reset", 1, 25, 0x1E, 1, 1);
}

TEST_F(WindowsTest, MenuAttributes) {
  start_with_banner();
  new_cmd_window();
  text_color[2] = 0x70;
  start_menu_window();
  scr_putch('m');
  end_menu_window();
  scr_putch('n');
  EXPECT_EQ(scr_attr(1, 1), 0x70);
  EXPECT_EQ(scr_attr(2, 1), 0x17);
}

// The windows on screens of other heights: 24 rows have no status line and
// the windows take all of them; a taller screen gives the windows all but
// its last row, the status line's.
TEST_F(WindowsTest, WindowsTakeTheRowsTheScreenHas) {
  const struct {
    const char* name;
    int rows;
    int last;    // the windows' last row
    int status;  // the status line's row, 0 for none
  } cases[] = {
      {"24 rows", 24, 24, 0},
      {"25 rows", 25, 24, 25},
      {"40 rows", 40, 39, 40},
  };
  for (const auto& c : cases) {
    SetUp();
    scr_set_rows(c.rows);
    start_with_banner();
    EXPECT_EQ(last_window_row(), c.last) << c.name;
    EXPECT_EQ(status_row(), c.status) << c.name;
    expect_state(c.name, 4, c.last, 0x07, 1, 4);
    // The command window grows until it holds all the rows, then shares them.
    command_lines("C", c.last - 1);
    EXPECT_EQ(row_trim(c.last), "C" + std::to_string(c.last - 1)) << c.name;
    report_lines("R", 1);
    EXPECT_EQ(row_trim(c.last - 1), "R1") << c.name << ": above the command's last line";
    EXPECT_EQ(row_trim(c.last), "C" + std::to_string(c.last - 1)) << c.name;
    if (c.status) {
      EXPECT_EQ(row_trim(c.status), "") << c.name << ": no window writes on the status row";
    }
  }
}

// A resize lays the windows out again: the report window goes on to the new
// last row with its text and cursor where they were, the old status row
// joins the windows blank, and a smaller screen keeps the cursor's row.
TEST_F(WindowsTest, FitWindowsAfterAResize) {
  start_with_banner();
  report_lines("R", 5);
  scr_put_row(25, "status", 0x70);
  scr_set_rows(40);
  fit_windows(25);
  expect_state("grown", 4, 39, 0x07, 3, 9);
  EXPECT_EQ(row_trim(25), "") << "the old status row";
  report_lines("S", 20);
  EXPECT_EQ(row_trim(29), "S20") << "reports run on below row 24";
  EXPECT_EQ(row_trim(5), "R1");

  scr_put_row(40, "status", 0x70);
  scr_set_rows(25);
  fit_windows(40);
  expect_state("shrunk", 4, 24, 0x07, 4, 24);
  EXPECT_EQ(row_trim(24), "S20") << "the cursor's row stays in view";
  EXPECT_EQ(row_trim(23), "S19");
  EXPECT_EQ(row_trim(25), "") << "the status line's row, for it to draw again";

  // The command window, current while the screen shrinks to 24 rows, ends
  // on row 24; the report window opens below its output, its cursor at the
  // end of the report line it was on.
  command_lines("C", 3);
  scr_set_rows(24);
  fit_windows(25);
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.winbottom, 24);
  switch_window(0);
  expect_state("report window at 24 rows", 5, 24, 0x07, 80, 24);
  EXPECT_EQ(row_trim(24), "S20");
}

}  // namespace
