#include "console/rowa_utl.h"

static constexpr int kCmdTop = 1;
static constexpr int kLastWindowRow = 24;  // row 25 is outside both windows
static constexpr int kOverflowRow = 25;    // the report window while the command window is full
static constexpr uint8_t kBlue = 1;
static constexpr uint8_t kLightGrey = 7;
static constexpr uint8_t kWhite = 15;

int16_t curr_win = 0;
TEXT_INFO w_info[2] = {};
TEXT_INFO t_info = {};
int16_t auto_y = 0;
int16_t text_color[3] = {};

// The report cursor's screen row + 1, from the report window's saved state.
static void set_auto_y() { auto_y = static_cast<int16_t>(w_info[0].cury + w_info[0].wintop); }

// The report window begins below the command window's last used row. When
// that row is 24 no rows are left; row 25 then takes the reports, so the
// command's output stays intact and the latest report line stays in view.
static void open_report_window(int cmd_row) {
  if (cmd_row < kLastWindowRow)
    scr_window(1, cmd_row + 1, kScreenCols, kLastWindowRow);
  else
    scr_window(1, kOverflowRow, kScreenCols, kOverflowRow);
}

void initialize_screen() {
  scr_gettextinfo(&t_info);
  scr_clrscr();
  text_color[0] = 0x07;
  text_color[1] = 0x17;
  text_color[2] = 0x17;
  w_info[1].curx = 1;
  w_info[1].cury = 1;
  scr_textattr(0x07);
  scr_clrscr();
  scr_gotoxy(1, kScreenRows);
}

void reset_screen() {
  scr_window(1, 1, kScreenCols, kScreenRows);
  scr_textattr(t_info.normattr);
  scr_gotoxy(kScreenCols, kScreenRows);
  show_crlf();
  scr_clrscr();
}

int16_t which_window() { return curr_win; }

void switch_window(int16_t new_win) {
  scr_gettextinfo(&w_info[curr_win]);
  if (new_win == curr_win || (new_win != 0 && new_win != 1)) return;
  curr_win = new_win;
  if (new_win == 0) {
    const int r = w_info[1].cury;
    open_report_window(r);
    scr_textattr(static_cast<uint8_t>(text_color[0]));
    // Lands on the end of the row the report cursor was on; when that row is
    // now part of the command window the console ignores it and the cursor
    // stays at the report window's top-left corner.
    TEXT_INFO now;
    scr_gettextinfo(&now);
    scr_gotoxy(kScreenCols, auto_y - now.wintop);
  } else {
    set_auto_y();
    scr_window(1, kCmdTop, kScreenCols, kLastWindowRow);
    scr_textattr(static_cast<uint8_t>(text_color[1]));
    scr_gotoxy(w_info[1].curx, w_info[1].cury);
    scr_clreol();
  }
}

void new_cmd_window() {
  // With the command window current its live cursor, not the one saved when
  // it was last left, tells how far the output reached.
  scr_gettextinfo(&w_info[curr_win]);
  if (curr_win == 0) set_auto_y();
  scr_textattr(static_cast<uint8_t>(text_color[0]));
  if (w_info[1].cury > 1) {
    // A full command window had sent the reports to row 25; that stale line
    // goes with the command's output.
    const int last = w_info[1].cury >= kLastWindowRow ? kOverflowRow : w_info[1].cury;
    scr_window(1, kCmdTop + 1, kScreenCols, last);
    scr_clrscr();
  }
  w_info[1].curx = 1;
  w_info[1].cury = 1;
  curr_win = 0;
  scr_window(1, kCmdTop + 1, kScreenCols, kLastWindowRow);
  scr_gotoxy(kScreenCols, auto_y - (kCmdTop + 1));
  switch_window(1);
  scr_highvideo();
  scr_textbackground(kBlue);
  scr_textcolor(kWhite);
  scr_printf("       ROWATERM %s(%s)    Use <Esc> to Exit; Use '?' for Help Screen", kVersion, kRevision);
  scr_clreol();
  scr_normvideo();
  scr_textcolor(kLightGrey);
  scr_textbackground(kBlue);
  scr_gotoxy(1, 1);
}

void show_crlf() {
  scr_clreol();
  scr_putch('\r');
  scr_putch('\n');
  scr_clreol();
}

void start_menu_window() { scr_textattr(static_cast<uint8_t>(text_color[2])); }

void end_menu_window() { scr_textattr(static_cast<uint8_t>(text_color[1])); }
