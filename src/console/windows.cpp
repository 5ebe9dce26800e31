#include "console/windows.h"

static constexpr int kCmdTop = 1;
static constexpr uint8_t kBlue = 1;
static constexpr uint8_t kLightGrey = 7;
static constexpr uint8_t kWhite = 15;

int16_t curr_win = 0;
TEXT_INFO w_info[2] = {};
TEXT_INFO t_info = {};
int16_t auto_y = 0;
int16_t text_color[3] = {};

int last_window_row() {
  const int rows = scr_rows();
  return rows == kScreenMinRows ? rows : rows - 1;
}

int status_row() { return last_window_row() < scr_rows() ? scr_rows() : 0; }

// Set while the command window's output reaches row 24 and the report window
// shares its rows, until the next new_cmd_window.
static bool sharing = false;
// While sharing, the report window's bottom row (23) as the report window
// left it: when it differs on the way back in, command output has scrolled
// into it and the report continues on a fresh line.
static uint8_t report_bottom[kScreenCols * 2];
static bool report_bottom_valid = false;

// From initialize_screen until the report window is first opened, the
// cursor waits below the windows, so the first report starts at the report
// window's top; a 24-row screen has no row below them, so this stands for it.
static bool cursor_parked = false;

// The report cursor's screen row + 1, from the report window's saved state.
static void set_auto_y() {
  auto_y = static_cast<int16_t>(cursor_parked ? last_window_row() + 2 : w_info[0].cury + w_info[0].wintop);
}

static void save_report_bottom() {
  for (int c = 1; c <= kScreenCols; ++c) {
    report_bottom[2 * (c - 1)] = scr_char(c, last_window_row() - 1);
    report_bottom[2 * (c - 1) + 1] = scr_attr(c, last_window_row() - 1);
  }
  report_bottom_valid = true;
}

static bool report_bottom_unchanged() {
  if (!report_bottom_valid) return false;
  for (int c = 1; c <= kScreenCols; ++c) {
    if (report_bottom[2 * (c - 1)] != scr_char(c, last_window_row() - 1) ||
        report_bottom[2 * (c - 1) + 1] != scr_attr(c, last_window_row() - 1))
      return false;
  }
  return true;
}

// The report window begins below the command window's last used row. When
// that row is 24 no rows are left: the reports then scroll in above the
// command's current line, over rows 1 to 23, so the line being typed or
// awaited stays where it is and both kinds of output stay readable.
static void open_report_window(int cmd_row) {
  cursor_parked = false;
  if (cmd_row < last_window_row()) {
    scr_window(1, cmd_row + 1, kScreenCols, last_window_row());
    scr_textattr(static_cast<uint8_t>(text_color[0]));
    // Lands on the end of the row the report cursor was on; when that row is
    // now part of the command window the console ignores it and the cursor
    // stays at the report window's top-left corner.
    TEXT_INFO now;
    scr_gettextinfo(&now);
    scr_gotoxy(kScreenCols, auto_y - now.wintop);
    return;
  }
  if (!sharing) {
    sharing = true;
    report_bottom_valid = false;
  }
  scr_window(1, kCmdTop, kScreenCols, last_window_row() - 1);
  scr_textattr(static_cast<uint8_t>(text_color[0]));
  const int bottom = last_window_row() - 1;
  if (report_bottom_unchanged()) {
    scr_gotoxy(w_info[0].curx, bottom);
  } else {
    scr_gotoxy(1, bottom);
    scr_putch('\n');
  }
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
  scr_gotoxy(1, scr_rows());
  cursor_parked = true;
}

void windows_reset() {
  curr_win = 0;
  auto_y = 0;
  sharing = false;
  report_bottom_valid = false;
  cursor_parked = false;
  w_info[0] = w_info[1] = TEXT_INFO{};
  t_info = TEXT_INFO{};
}

void reset_screen() {
  scr_window(1, 1, kScreenCols, scr_rows());
  scr_textattr(t_info.normattr);
  scr_gotoxy(kScreenCols, scr_rows());
  show_crlf();
  scr_clrscr();
}

void fit_windows(int old_rows) {
  const int old_last = old_rows == kScreenMinRows ? old_rows : old_rows - 1;
  const int last = last_window_row();
  // While the windows share the rows, the report window ends one above them.
  scr_window_bottom(curr_win == 0 && sharing ? last - 1 : last);
  const uint8_t attr = static_cast<uint8_t>(text_color[0]);
  for (int r = old_last + 1; r <= scr_rows(); ++r) scr_put_row(r, "", attr);
  // The window left last is opened where it was, as far as the rows allow.
  if (w_info[1].cury > last) w_info[1].cury = static_cast<uint8_t>(last);
  if (auto_y > last + 1) auto_y = static_cast<int16_t>(last + 1);
}

int16_t which_window() { return curr_win; }

void switch_window(int16_t new_win) {
  scr_gettextinfo(&w_info[curr_win]);
  if (sharing && curr_win == 0) save_report_bottom();
  if (new_win == curr_win || (new_win != 0 && new_win != 1)) return;
  curr_win = new_win;
  if (new_win == 0) {
    open_report_window(w_info[1].cury);
  } else {
    set_auto_y();
    scr_window(1, kCmdTop, kScreenCols, last_window_row());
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
    scr_window(1, kCmdTop + 1, kScreenCols, w_info[1].cury);
    scr_clrscr();
  }
  sharing = false;
  w_info[1].curx = 1;
  w_info[1].cury = 1;
  curr_win = 0;
  scr_window(1, kCmdTop + 1, kScreenCols, last_window_row());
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
