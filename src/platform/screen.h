#pragma once
// The in-memory text screen: 80 columns of 25 rows (or as many rows as the
// front end's terminal gives it) of cells of a code page 437 byte and a PC
// attribute (bits 0-3 foreground with bit 3 intensity, bits 4-6 background),
// a text window and a cursor. Coordinates are 1-based; the cursor is kept
// relative to the window. No I/O here: front ends draw from this model.
//
// The model holds two pages of that kind: the console's, and one for a
// full-screen view. All writes and state queries work on the write page;
// front ends show the shown page. A view is drawn on its own page and shown
// in place of the console's, which goes on being written meanwhile and is
// back unchanged, with what arrived, when it is shown again.

#include <cstdint>

constexpr int kScreenCols = 80, kScreenRows = 25;
// The rows a screen may have: a 24-row terminal runs without the status
// line, a taller one gives the extra rows to the report window.
constexpr int kScreenMinRows = 24, kScreenMaxRows = 128;
constexpr int kScreenPages = 2;
constexpr int kConsolePage = 0, kViewPage = 1;

// The console state as read back by scr_gettextinfo: window rectangle in
// screen coordinates, current and start-up attribute, cursor in the window.
struct TEXT_INFO {
  uint8_t winleft, wintop, winright, winbottom, attribute, normattr, curx, cury;
};

// Blanks every cell of every page in `startup_attr`, gives the screen
// kScreenRows rows, makes the whole screen the window, puts the cursor at 1,1
// and makes `startup_attr` current and normal on each; the console page is
// written and shown.
void scr_init(uint8_t startup_attr);

// The number of rows of the screen, kScreenRows unless scr_set_rows changed it.
int scr_rows();

// Gives every page `rows` rows (held to kScreenMinRows..kScreenMaxRows).
// Rows that come in are blank in the page's start-up attribute; a window
// that reaches below a smaller screen ends on its last row, its text moved
// up as far as needed to keep the cursor's row in view.
void scr_set_rows(int rows);

// Directs every operation below but the read-back ones to page `page`;
// returns the page written before. A page outside 0..kScreenPages-1 changes
// nothing.
int scr_write_page(int page);

// Makes page `page` the one that scr_char, scr_attr, scr_row_text and
// scr_cursor read and front ends show; a page outside the range is ignored.
void scr_show_page(int page);

// The page being shown.
int scr_shown_page();

// Defines the text window in screen coordinates and puts the cursor at its
// top-left corner; returns 0, or -1 (nothing changed) when the rectangle is
// empty or leaves the screen.
int scr_window(int left, int top, int right, int bottom);

// Moves the bottom edge of the text window to screen row `bottom` (not above
// its top, not below the screen) with the cursor and the text where they
// are; when the cursor's row would fall below the edge, the window's text
// moves up with it until it is the bottom row.
void scr_window_bottom(int bottom);

// Moves the cursor to column `x`, row `y` of the window; a position outside
// the window is ignored.
void scr_gotoxy(int x, int y);

// The cursor column within the window (1 = left edge).
int scr_wherex();

// The cursor row within the window (1 = top edge).
int scr_wherey();

// Fills `ti` with the window, the attributes and the cursor.
void scr_gettextinfo(TEXT_INFO* ti);

// Blanks from the cursor to the window's right edge in the current
// attribute; the cursor stays.
void scr_clreol();

// Blanks the whole window in the current attribute and puts the cursor at
// its top-left corner.
void scr_clrscr();

// Writes one byte at the cursor: CR to column 1, LF one row down in the same
// column, BS one column left (not past column 1); any other byte is stored as
// a glyph in the current attribute and the cursor advances, wrapping at the
// window's right edge. Moving below the bottom row scrolls the window up.
void scr_putch(uint8_t c);

// Writes one byte at the cursor as its glyph, whatever its value (CR, BS and
// LF included), and advances the cursor as scr_putch does for a glyph.
void scr_putglyph(uint8_t c);

// Writes the NUL-terminated string `s` byte by byte as scr_putch does.
void scr_puts(const char* s);

// Formats like printf into a 2048-byte buffer (longer results are cut) and
// writes it; returns the number of bytes written.
int scr_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Makes `a` the current attribute.
void scr_textattr(uint8_t a);

// Sets the foreground (bits 0-3, with the blink bit 7) of the current attribute.
void scr_textcolor(int fg);

// Sets the background (bits 4-6) of the current attribute.
void scr_textbackground(int bg);

// Sets the intensity bit 3 of the current attribute.
void scr_highvideo();

// Clears the intensity bit 3 of the current attribute.
void scr_lowvideo();

// Makes the start-up attribute (normattr) current again.
void scr_normvideo();

// The byte in the cell at screen column `col`, row `row` of the shown page;
// 0 off the screen.
uint8_t scr_char(int col, int row);

// The attribute of that cell of the shown page; 0 off the screen.
uint8_t scr_attr(int col, int row);

// Fills screen row `row` of the write page with `text` in attribute `attr`,
// blank after the text's end and cut at column 80; the window, the cursor
// and the current attribute stay as they are. A row off the screen changes
// nothing.
void scr_put_row(int row, const char* text, uint8_t attr);

// Copies the 80 bytes of screen row `row` of the shown page into `out` and
// NUL-terminates it; a row off the screen gives an empty string.
void scr_row_text(int row, char out[kScreenCols + 1]);

// Stores the shown page's cursor position in screen coordinates.
void scr_cursor(int* col, int* row);

// A counter that changes on every modification of the shown page's cells,
// window or cursor and when another page is shown, so a front end redraws
// only when it differs from the one it last drew.
uint32_t scr_version();
