#include "platform/screen.h"

#include <cstdarg>
#include <cstdio>

struct CELL {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

static constexpr int kPrintfBuffer = 2048;

// Every page has its own cells, window and cursor. Writes go to the write
// page; front ends read the shown page, and only a change of what they show
// moves the version, so a page written out of sight costs no redraw.
static CELL pages[kScreenPages][kScreenMaxRows][kScreenCols];
static int rows = kScreenRows;
static TEXT_INFO page_state[kScreenPages] = {{1, 1, kScreenCols, kScreenRows, 0x07, 0x07, 1, 1},
                                             {1, 1, kScreenCols, kScreenRows, 0x07, 0x07, 1, 1}};
static int write_page = kConsolePage;
static int shown_page = kConsolePage;
static uint32_t version = 1;

// The write page's cells and state, which every operation below works on.
static CELL (*cells)[kScreenCols] = pages[kConsolePage];
// Must stay in step with `write_page` and `cells`; after start-up scr_write_page alone reassigns
// the three, together.
static TEXT_INFO* st = &page_state[kConsolePage];

static void changed() {
  if (write_page == shown_page) ++version;
}

static int win_width() { return st->winright - st->winleft + 1; }
static int win_height() { return st->winbottom - st->wintop + 1; }

// Cell at screen coordinates the callers have already checked.
static CELL& cell(int col, int row) { return cells[row - 1][col - 1]; }

static bool on_screen(int col, int row) { return col >= 1 && col <= kScreenCols && row >= 1 && row <= rows; }

// Takes screen coordinates, not window ones, and leaves the version to the caller.
static void blank(int row, int from_col, int to_col) {
  for (int c = from_col; c <= to_col; ++c) cell(c, row) = CELL{' ', st->attribute};
}

// The window's rows move up one; the new bottom row is blank in the current
// attribute. Cells outside the window's columns are not touched.
static void scroll_up() {
  // Copies from the top down, so each row is read before it is overwritten.
  for (int r = st->wintop; r < st->winbottom; ++r)
    for (int c = st->winleft; c <= st->winright; ++c) cell(c, r) = cell(c, r + 1);
  blank(st->winbottom, st->winleft, st->winright);
}

static void line_down() {
  if (st->cury < win_height())
    ++st->cury;
  else
    scroll_up();
}

void scr_init(uint8_t startup_attr) {
  rows = kScreenRows;
  for (auto& page : pages)
    for (auto& row : page)
      for (auto& c : row) c = CELL{' ', startup_attr};
  for (TEXT_INFO& ti : page_state) ti = TEXT_INFO{1, 1, kScreenCols, kScreenRows, startup_attr, startup_attr, 1, 1};
  scr_write_page(kConsolePage);
  shown_page = kConsolePage;
  ++version;
}

int scr_rows() { return rows; }

// Scrolls the window's text up by `n` rows, as n line feeds on its bottom row would.
static void scroll_up_by(int n) {
  for (int i = 0; i < n; ++i) scroll_up();
}

void scr_window_bottom(int bottom) {
  if (bottom > rows) bottom = rows;
  if (bottom < st->wintop) bottom = st->wintop;
  const int cursor_row = st->wintop + st->cury - 1;
  if (cursor_row > bottom) {
    // The text moves up within the window as it stands, so the cursor's row
    // lands on the new bottom row.
    scroll_up_by(cursor_row - bottom);
    st->cury = static_cast<uint8_t>(bottom - st->wintop + 1);
  }
  st->winbottom = static_cast<uint8_t>(bottom);
  changed();
}

void scr_set_rows(int n) {
  if (n < kScreenMinRows) n = kScreenMinRows;
  if (n > kScreenMaxRows) n = kScreenMaxRows;
  const int before = scr_write_page(kConsolePage);
  for (int p = 0; p < kScreenPages; ++p) {
    scr_write_page(p);
    for (int r = rows + 1; r <= n; ++r)
      for (int c = 1; c <= kScreenCols; ++c) cell(c, r) = CELL{' ', st->normattr};
    if (st->winbottom > n) {
      if (st->wintop > n) st->wintop = static_cast<uint8_t>(n);
      scr_window_bottom(n);
    }
  }
  rows = n;
  scr_write_page(before);
  ++version;
}

// Returning the previous page lets a caller draw elsewhere and then restore it with a second call.
int scr_write_page(int page) {
  const int previous = write_page;
  if (page >= 0 && page < kScreenPages) {
    write_page = page;
    cells = pages[page];
    st = &page_state[page];
  }
  return previous;
}

void scr_show_page(int page) {
  if (page < 0 || page >= kScreenPages || page == shown_page) return;
  shown_page = page;
  ++version;
}

int scr_shown_page() { return shown_page; }

int scr_window(int left, int top, int right, int bottom) {
  if (!on_screen(left, top) || !on_screen(right, bottom) || left > right || top > bottom) return -1;
  st->winleft = static_cast<uint8_t>(left);
  st->wintop = static_cast<uint8_t>(top);
  st->winright = static_cast<uint8_t>(right);
  st->winbottom = static_cast<uint8_t>(bottom);
  st->curx = 1;
  st->cury = 1;
  changed();
  return 0;
}

void scr_gotoxy(int x, int y) {
  if (x < 1 || x > win_width() || y < 1 || y > win_height()) return;
  st->curx = static_cast<uint8_t>(x);
  st->cury = static_cast<uint8_t>(y);
  changed();
}

int scr_wherex() { return st->curx; }

int scr_wherey() { return st->cury; }

void scr_gettextinfo(TEXT_INFO* ti) { *ti = *st; }

void scr_clreol() {
  // Window positions are 1-based, hence the -1: with winleft 10 and curx 3 the blanking starts at
  // screen column 12.
  blank(st->wintop + st->cury - 1, st->winleft + st->curx - 1, st->winright);
  changed();
}

void scr_clrscr() {
  for (int r = st->wintop; r <= st->winbottom; ++r) blank(r, st->winleft, st->winright);
  st->curx = 1;
  st->cury = 1;
  changed();
}

static void put_glyph(uint8_t c) {
  // The glyph is stored before the cursor moves, and the wrap happens at once rather than at the
  // next glyph. Writing the window's bottom right cell therefore scrolls the window; scr_put_row
  // can fill that cell without scrolling.
  cell(st->winleft + st->curx - 1, st->wintop + st->cury - 1) = CELL{c, st->attribute};
  if (st->curx < win_width()) {
    ++st->curx;
  } else {
    st->curx = 1;
    line_down();
  }
}

void scr_putch(uint8_t c) {
  switch (c) {
    case '\r':
      st->curx = 1;
      break;
    case '\n':
      // The column is kept, so starting a new line at the left edge takes CR as well as LF.
      line_down();
      break;
    case '\b':
      if (st->curx > 1) --st->curx;
      break;
    default:
      put_glyph(c);
      break;
  }
  changed();
}

void scr_putglyph(uint8_t c) {
  put_glyph(c);
  changed();
}

void scr_puts(const char* s) {
  while (*s) scr_putch(static_cast<uint8_t>(*s++));
}

int scr_printf(const char* fmt, ...) {
  char buf[kPrintfBuffer];
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf returns the length the whole text would need, not what fitted: a result of 3000
  // bytes is cut to the 2047 that the buffer holds beside its NUL. An error or an empty result
  // writes nothing.
  const int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n <= 0) return 0;
  const int shown = n < kPrintfBuffer ? n : kPrintfBuffer - 1;
  for (int i = 0; i < shown; ++i) scr_putch(static_cast<uint8_t>(buf[i]));
  return shown;
}

void scr_textattr(uint8_t a) {
  st->attribute = a;
  changed();
}

// The blink bit 7 travels with the foreground, as the PC console does it.
void scr_textcolor(int fg) { scr_textattr(static_cast<uint8_t>((st->attribute & 0x70) | (fg & 0x8F))); }

void scr_textbackground(int bg) { scr_textattr(static_cast<uint8_t>((st->attribute & 0x8F) | ((bg << 4) & 0x70))); }

void scr_highvideo() { scr_textattr(st->attribute | 0x08); }

void scr_lowvideo() { scr_textattr(st->attribute & ~0x08); }

void scr_normvideo() { scr_textattr(st->normattr); }

// The cell at screen coordinates of the page front ends show.
static const CELL& shown_cell(int col, int row) { return pages[shown_page][row - 1][col - 1]; }

uint8_t scr_char(int col, int row) { return on_screen(col, row) ? shown_cell(col, row).ch : 0; }

uint8_t scr_attr(int col, int row) { return on_screen(col, row) ? shown_cell(col, row).attr : 0; }

void scr_put_row(int row, const char* text, uint8_t attr) {
  if (row < 1 || row > rows) return;
  for (int c = 1; c <= kScreenCols; ++c) {
    const uint8_t ch = *text ? static_cast<uint8_t>(*text++) : ' ';
    cell(c, row) = CELL{ch, attr};
  }
  changed();
}

void scr_row_text(int row, char out[kScreenCols + 1]) {
  int n = 0;
  if (row >= 1 && row <= rows)
    for (; n < kScreenCols; ++n) out[n] = static_cast<char>(shown_cell(n + 1, row).ch);
  out[n] = '\0';
}

void scr_cursor(int* col, int* row) {
  // Reads the shown page's state rather than `st`, which may belong to a page being written out of
  // sight.
  const TEXT_INFO& shown = page_state[shown_page];
  *col = shown.winleft + shown.curx - 1;
  *row = shown.wintop + shown.cury - 1;
}

uint32_t scr_version() { return version; }
