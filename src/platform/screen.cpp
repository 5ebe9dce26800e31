#include "platform/screen.h"

#include <cstdarg>
#include <cstdio>

struct CELL {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

static constexpr int kPrintfBuffer = 2048;

static CELL cells[kScreenRows][kScreenCols];
static TEXT_INFO state = {1, 1, kScreenCols, kScreenRows, 0x07, 0x07, 1, 1};
static uint32_t version = 1;

static int win_width() { return state.winright - state.winleft + 1; }
static int win_height() { return state.winbottom - state.wintop + 1; }

// Cell at screen coordinates the callers have already checked.
static CELL& cell(int col, int row) { return cells[row - 1][col - 1]; }

static bool on_screen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

static void blank(int row, int from_col, int to_col) {
  for (int c = from_col; c <= to_col; ++c) cell(c, row) = CELL{' ', state.attribute};
}

// The window's rows move up one; the new bottom row is blank in the current
// attribute. Cells outside the window's columns are not touched.
static void scroll_up() {
  for (int r = state.wintop; r < state.winbottom; ++r)
    for (int c = state.winleft; c <= state.winright; ++c) cell(c, r) = cell(c, r + 1);
  blank(state.winbottom, state.winleft, state.winright);
}

static void line_down() {
  if (state.cury < win_height())
    ++state.cury;
  else
    scroll_up();
}

void scr_init(uint8_t startup_attr) {
  for (auto& row : cells)
    for (auto& c : row) c = CELL{' ', startup_attr};
  state = TEXT_INFO{1, 1, kScreenCols, kScreenRows, startup_attr, startup_attr, 1, 1};
  ++version;
}

int scr_window(int left, int top, int right, int bottom) {
  if (!on_screen(left, top) || !on_screen(right, bottom) || left > right || top > bottom)
    return -1;
  state.winleft = static_cast<uint8_t>(left);
  state.wintop = static_cast<uint8_t>(top);
  state.winright = static_cast<uint8_t>(right);
  state.winbottom = static_cast<uint8_t>(bottom);
  state.curx = 1;
  state.cury = 1;
  ++version;
  return 0;
}

void scr_gotoxy(int x, int y) {
  if (x < 1 || x > win_width() || y < 1 || y > win_height()) return;
  state.curx = static_cast<uint8_t>(x);
  state.cury = static_cast<uint8_t>(y);
  ++version;
}

int scr_wherex() { return state.curx; }

int scr_wherey() { return state.cury; }

void scr_gettextinfo(TEXT_INFO* ti) { *ti = state; }

void scr_clreol() {
  blank(state.wintop + state.cury - 1, state.winleft + state.curx - 1, state.winright);
  ++version;
}

void scr_clrscr() {
  for (int r = state.wintop; r <= state.winbottom; ++r) blank(r, state.winleft, state.winright);
  state.curx = 1;
  state.cury = 1;
  ++version;
}

static void put_glyph(uint8_t c) {
  cell(state.winleft + state.curx - 1, state.wintop + state.cury - 1) = CELL{c, state.attribute};
  if (state.curx < win_width()) {
    ++state.curx;
  } else {
    state.curx = 1;
    line_down();
  }
}

void scr_putch(uint8_t c) {
  switch (c) {
    case '\r':
      state.curx = 1;
      break;
    case '\n':
      line_down();
      break;
    case '\b':
      if (state.curx > 1) --state.curx;
      break;
    default:
      put_glyph(c);
      break;
  }
  ++version;
}

void scr_putglyph(uint8_t c) {
  put_glyph(c);
  ++version;
}

void scr_puts(const char* s) {
  while (*s) scr_putch(static_cast<uint8_t>(*s++));
}

int scr_printf(const char* fmt, ...) {
  char buf[kPrintfBuffer];
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n <= 0) return 0;
  const int shown = n < kPrintfBuffer ? n : kPrintfBuffer - 1;
  for (int i = 0; i < shown; ++i) scr_putch(static_cast<uint8_t>(buf[i]));
  return shown;
}

void scr_textattr(uint8_t a) {
  state.attribute = a;
  ++version;
}

// The blink bit 7 travels with the foreground, as the PC console does it.
void scr_textcolor(int fg) { scr_textattr(static_cast<uint8_t>((state.attribute & 0x70) | (fg & 0x8F))); }

void scr_textbackground(int bg) {
  scr_textattr(static_cast<uint8_t>((state.attribute & 0x8F) | ((bg << 4) & 0x70)));
}

void scr_highvideo() { scr_textattr(state.attribute | 0x08); }

void scr_lowvideo() { scr_textattr(state.attribute & ~0x08); }

void scr_normvideo() { scr_textattr(state.normattr); }

uint8_t scr_char(int col, int row) { return on_screen(col, row) ? cell(col, row).ch : 0; }

uint8_t scr_attr(int col, int row) { return on_screen(col, row) ? cell(col, row).attr : 0; }

void scr_put_row(int row, const char* text, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  for (int c = 1; c <= kScreenCols; ++c) {
    const uint8_t ch = *text ? static_cast<uint8_t>(*text++) : ' ';
    cell(c, row) = CELL{ch, attr};
  }
  ++version;
}

void scr_row_text(int row, char out[kScreenCols + 1]) {
  int n = 0;
  if (row >= 1 && row <= kScreenRows)
    for (; n < kScreenCols; ++n) out[n] = static_cast<char>(cells[row - 1][n].ch);
  out[n] = '\0';
}

void scr_cursor(int* col, int* row) {
  *col = state.winleft + state.curx - 1;
  *row = state.wintop + state.cury - 1;
}

uint32_t scr_version() { return version; }
