#include "platform/terminal.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/curses.h"
#include "platform/frontend.h"
#include "platform/interrupt.h"
#include "platform/screen.h"

struct EXTENDED_KEY {
  int curses_key;
  uint8_t scan_code;
};

// Curses key codes and the PC scan codes that follow the 0 of an extended key.
static const EXTENDED_KEY kExtendedKeys[] = {
    {KEY_UP, 72},    {KEY_DOWN, 80},   {KEY_LEFT, 75},   {KEY_RIGHT, 77}, {KEY_HOME, 71}, {KEY_END, 79},
    {KEY_PPAGE, 73}, {KEY_NPAGE, 81},  {KEY_IC, 82},     {KEY_DC, 83},    {KEY_A1, 71},   {KEY_A3, 73},
    {KEY_C1, 79},    {KEY_C3, 81},     {KEY_BTAB, 15},   {KEY_F(1), 59},  {KEY_F(2), 60}, {KEY_F(3), 61},
    {KEY_F(4), 62},  {KEY_F(5), 63},   {KEY_F(6), 64},   {KEY_F(7), 65},  {KEY_F(8), 66}, {KEY_F(9), 67},
    {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134}, {0, 0},
};

static constexpr uint8_t kCtrlC = 3;
static constexpr uint8_t kBackspace = 8;
static constexpr uint8_t kEnter = 13;
static constexpr uint8_t kDel = 127;

int terminal_key_codes(bool function_key, uint32_t code, uint8_t out[2]) {
  if (function_key) {
    if (code == static_cast<uint32_t>(KEY_BACKSPACE)) {
      out[0] = kBackspace;
      return 1;
    }
    if (code == static_cast<uint32_t>(KEY_ENTER)) {
      out[0] = kEnter;
      return 1;
    }
    for (const EXTENDED_KEY* k = kExtendedKeys; k->curses_key != 0; ++k) {
      if (static_cast<uint32_t>(k->curses_key) == code) {
        out[0] = 0;
        out[1] = k->scan_code;
        return 2;
      }
    }
    return 0;
  }
  if (code == kCtrlC) return -1;
  if (code == kDel) {
    out[0] = kBackspace;
    return 1;
  }
  // A NUL from the terminal (Ctrl-Space) would read as the start of an
  // extended key, so it is not passed on.
  if (code == 0) return 0;
  if (code < 0x20) {
    out[0] = static_cast<uint8_t>(code);
    return 1;
  }
  const int b = cp437_from_unicode(code);
  if (b < 0) return 0;
  out[0] = static_cast<uint8_t>(b);
  return 1;
}

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown,
// grey) as curses colours; +8 is the bright half of a 16-colour terminal.
static const short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

static constexpr uint8_t kIntensity = 0x08;

int terminal_pair_count(int colors, int color_pairs) {
  if (colors >= 16 && color_pairs >= 128) return 128;
  if (colors >= 8 && color_pairs >= 64) return 64;
  return 0;
}

// Pairs are numbered so that light grey on black, the start-up attribute,
// is pair 0, the one pair curses never lets a program redefine.
TERM_STYLE terminal_style(uint8_t attr, int colors, int color_pairs) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  switch (terminal_pair_count(colors, color_pairs)) {
    case 128:
      return TERM_STYLE{static_cast<short>(bg * 16 + (fg ^ 7)), false, false};
    case 64:
      return TERM_STYLE{static_cast<short>(bg * 8 + ((fg & 7) ^ 7)), (attr & kIntensity) != 0, false};
    default:
      return TERM_STYLE{0, (attr & kIntensity) != 0, bg != 0};
  }
}

void terminal_pair_colors(short pair, int colors, int color_pairs, short* fg, short* bg) {
  const int per_bg = terminal_pair_count(colors, color_pairs) == 128 ? 16 : 8;
  const int pc_fg = (pair % per_bg) ^ 7;
  const int pc_bg = (pair / per_bg) & 7;
  *fg = static_cast<short>(kCursesColor[pc_fg & 7] + (pc_fg & 8));
  *bg = kCursesColor[pc_bg];
}

static constexpr int kEscDelayMs = 25;
static constexpr int kKeyQueue = 16;

static SCREEN* term_screen = nullptr;
static bool is_open = false;
static bool exit_hook_installed = false;
static bool force_redraw = true;
static uint32_t drawn_version = 0;
// What each row showed after the last update, character and attribute.
static uint16_t drawn_cells[kScreenMaxRows][kScreenCols];
// The page drawn last and where on the terminal it stood.
static int drawn_page = -1;
static int drawn_row_off = 0, drawn_col_off = 0;
static int term_colors = 0;
static int term_pairs = 0;
static uint8_t key_queue[kKeyQueue];
static int key_head = 0;
static int key_count = 0;

int terminal_screen_rows(int term_lines) {
  if (term_lines < kScreenMinRows) return kScreenRows;
  return term_lines < kScreenMaxRows ? term_lines : kScreenMaxRows;
}

static void draw() {
  const bool small = LINES < kScreenMinRows || COLS < kScreenCols;
  // A view is a picture of at most 25 rows and is shown centred on a larger
  // terminal; the console keeps the top-left corner, where its columns are.
  const bool view = scr_shown_page() == kViewPage;
  const int page_rows = view && scr_rows() > kScreenRows ? kScreenRows : scr_rows();
  int rows = page_rows < LINES ? page_rows : LINES;
  if (small) rows = LINES - 1 < page_rows ? LINES - 1 : page_rows;  // the notice takes the last line
  const int cols = COLS < kScreenCols ? COLS : kScreenCols;
  const int row_off = view && LINES > page_rows ? (LINES - page_rows) / 2 : 0;
  const int col_off = view && COLS > kScreenCols ? (COLS - kScreenCols) / 2 : 0;
  if (scr_shown_page() != drawn_page || row_off != drawn_row_off || col_off != drawn_col_off) force_redraw = true;
  if (force_redraw) erase();
  cchar_t line[kScreenCols];
  for (int r = 0; r < rows; ++r) {
    // A row that shows what it showed after the last update is left to
    // curses as it is; while reports stream, only the report window moves.
    uint16_t cells[kScreenCols];
    for (int c = 0; c < cols; ++c)
      cells[c] = static_cast<uint16_t>(scr_char(c + 1, r + 1) | scr_attr(c + 1, r + 1) << 8);
    const size_t row_bytes = static_cast<size_t>(cols) * sizeof cells[0];
    if (!force_redraw && std::memcmp(cells, drawn_cells[r], row_bytes) == 0) continue;
    std::memcpy(drawn_cells[r], cells, row_bytes);
    for (int c = 0; c < cols; ++c) {
      // Runs of one cell (blanks, mostly) are converted once.
      if (c > 0 && cells[c] == cells[c - 1]) {
        line[c] = line[c - 1];
        continue;
      }
      const TERM_STYLE st = terminal_style(static_cast<uint8_t>(cells[c] >> 8), term_colors, term_pairs);
      const wchar_t glyph[2] = {static_cast<wchar_t>(cp437_unicode(static_cast<uint8_t>(cells[c]))), L'\0'};
      const attr_t a = (st.bold ? A_BOLD : A_NORMAL) | (st.reverse ? A_REVERSE : A_NORMAL);
      setcchar(&line[c], glyph, a, st.pair, nullptr);
    }
    mvwadd_wchnstr(stdscr, r + row_off, col_off, line, cols);
  }
  int col = 0, row = 0;
  scr_cursor(&col, &row);
  if (small && LINES > 0) {
    char notice[80];
    snprintf(notice, sizeof notice, "Terminal is %dx%d: ROWATERM needs 80x24", COLS, LINES);
    wattrset(stdscr, A_REVERSE);
    mvwaddnstr(stdscr, LINES - 1, 0, notice, COLS);
    wclrtoeol(stdscr);
    wattrset(stdscr, A_NORMAL);
  }
  if (row <= rows && col <= cols)
    wmove(stdscr, row - 1 + row_off, col - 1 + col_off);
  else if (LINES > 0)
    wmove(stdscr, LINES - 1, 0);
  wnoutrefresh(stdscr);
  doupdate();
  drawn_version = scr_version();
  drawn_page = scr_shown_page();
  drawn_row_off = row_off;
  drawn_col_off = col_off;
  force_redraw = false;
}

static void push_keys(const uint8_t* codes, int n) {
  for (int i = 0; i < n; ++i) key_queue[(key_head + key_count++) % kKeyQueue] = codes[i];
}

// Moves the keys curses has ready into the queue, leaving room for a whole
// extended key; a resize repaints and Ctrl-C raises the interrupt, neither
// becomes a key.
static void read_terminal_keys() {
  while (key_count <= kKeyQueue - 2) {
    wint_t wch = 0;
    const int r = wget_wch(stdscr, &wch);
    if (r == ERR) break;
    if (r == KEY_CODE_YES && wch == KEY_RESIZE) {
      // The program lays its screen out on the new rows when it next looks.
      scr_set_rows(terminal_screen_rows(LINES));
      force_redraw = true;
      clearok(curscr, TRUE);
      draw();
      continue;
    }
    uint8_t codes[2];
    const int n = terminal_key_codes(r == KEY_CODE_YES, static_cast<uint32_t>(wch), codes);
    if (n < 0)
      interrupt_raise(SIGINT);
    else
      push_keys(codes, n);
  }
}

static int pop_key() {
  const uint8_t k = key_queue[key_head];
  key_head = (key_head + 1) % kKeyQueue;
  --key_count;
  return k;
}

static void wait_for_input(int wake_fd, int timeout_ms) {
  pollfd fds[3];
  nfds_t n = 0;
  fds[n++] = pollfd{STDIN_FILENO, POLLIN, 0};
  if (wake_fd >= 0) fds[n++] = pollfd{wake_fd, POLLIN, 0};
  if (interrupt_fd() >= 0) fds[n++] = pollfd{interrupt_fd(), POLLIN, 0};
  // A signal (a resize among them) ends the poll early; the caller looks
  // at the keys again, which is all a wake-up has to cause.
  if (poll(fds, n, timeout_ms) <= 0) return;
  // A keyboard terminal that hung up or failed stays "ready" for good and
  // never gives a key again; the session ends as on SIGHUP (which a program
  // without a controlling terminal never receives) instead of spinning.
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) interrupt_raise(SIGHUP);
}

static int terminal_kbhit() {
  if (!is_open) return 0;
  if (key_count == 0) read_terminal_keys();
  return key_count > 0;
}

// Blocks for a key; with an interrupt pending it returns Esc so that the
// prompt waiting here unwinds and the main flow can shut down.
static int terminal_getkey() {
  while (is_open && key_count == 0) {
    read_terminal_keys();
    if (key_count > 0 || interrupt_pending()) break;
    wait_for_input(-1, -1);
  }
  return key_count > 0 ? pop_key() : 27;
}

static void terminal_wait(int wake_fd, int timeout_ms) {
  if (!is_open) return;
  if (key_count == 0) read_terminal_keys();
  if (key_count > 0 || interrupt_pending()) return;
  wait_for_input(wake_fd, timeout_ms);
}

static void terminal_present() {
  if (is_open && (force_redraw || scr_version() != drawn_version)) draw();
}

static void terminal_close() {
  if (!is_open) return;
  is_open = false;
  curs_set(1);
  wattrset(stdscr, A_NORMAL);
  endwin();
  delscreen(term_screen);
  term_screen = nullptr;
  fflush(stdout);
}

static void close_at_exit() { terminal_close(); }

static const FRONTEND kTerminal = {terminal_kbhit, terminal_getkey, terminal_wait, terminal_present, terminal_close};

// Only the character type follows the user's locale: numbers keep the C
// locale's decimal point in every report. A locale that is not UTF-8 is
// replaced by C.UTF-8 so the PC glyphs can be shown.
static void use_utf8_ctype() {
  setlocale(LC_CTYPE, "");
  if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

// NO_COLOR in the environment, whatever its value, asks for no colours:
// the attributes are then shown as on a terminal without them, in normal,
// bold and reverse video.
static void init_colors() {
  term_colors = 0;
  term_pairs = 0;
  if (getenv("NO_COLOR") || !has_colors() || start_color() == ERR) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  term_colors = COLORS;
  term_pairs = COLOR_PAIRS;
  const int count = terminal_pair_count(term_colors, term_pairs);
  for (int p = 1; p < count; ++p) {
    short fg = 0, bg = 0;
    terminal_pair_colors(static_cast<short>(p), term_colors, term_pairs, &fg, &bg);
    init_pair(static_cast<short>(p), fg, bg);
  }
}

int terminal_type_check(const char* term, char* err, size_t errlen) {
  int status = 0;
  // Only the description is read: nothing is written to the terminal, so a
  // refused terminal is left as it was.
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    snprintf(err, errlen, "unknown terminal type '%s'", term);
    return -1;
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    snprintf(err, errlen, "terminal type '%s' cannot position the cursor; run ROWATERM in a full terminal", term);
    return -1;
  }
  return 0;
}

int terminal_open(char* err, size_t errlen) {
  if (is_open) {
    frontend_use(&kTerminal);
    return 0;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    snprintf(err, errlen, "standard input or output is not a terminal");
    return -1;
  }
  const char* term = getenv("TERM");
  if (!term || !*term) {
    snprintf(err, errlen, "TERM is not set");
    return -1;
  }
  if (terminal_type_check(term, err, errlen) != 0) return -1;
  use_utf8_ctype();
  term_screen = newterm(term, stdout, stdin);
  if (!term_screen) {
    snprintf(err, errlen, "unknown terminal type '%s'", term);
    return -1;
  }
  set_term(term_screen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // Curses would otherwise look for typed keys between the lines of every
  // update, a poll() each time; the wait loop looks for keys itself.
  typeahead(-1);
  // Until a screen has once been left and resumed, this curses flushes its
  // output at every cursor movement, a write() for each changed line of an
  // update; leaving and resuming at once makes an update one write.
  endwin();
  refresh();
  set_escdelay(kEscDelayMs);
  init_colors();
  curs_set(1);
  scr_set_rows(terminal_screen_rows(LINES));
  key_head = 0;
  key_count = 0;
  force_redraw = true;
  is_open = true;
  if (!exit_hook_installed) {
    atexit(close_at_exit);
    exit_hook_installed = true;
  }
  frontend_use(&kTerminal);
  return 0;
}
