#pragma once
// ROWA_UTL: the console helpers. The screen is split into the command window
// (window 1) at the top, as tall as the current command's output, and the
// report window (window 0) below it, rows 1 to 24 between them on a screen
// of 25 rows; row 25 belongs to neither (it is the status line's). A taller
// screen gives its extra rows to the windows and its last row to the status
// line; a screen of 24 rows has no status line. While the command window
// fills all rows, reports scroll in over all but its last, above the
// command's current line, until the next new_cmd_window.

#include <cstdint>

#include "platform/screen.h"
#include "platform/version.h"

// The revision shown in parentheses after the version on the header line.
inline constexpr char kRevision[] = "7.82";

// The current window: 0 = report window, 1 = command window.
extern int16_t curr_win;
// Each window's console state as it was when that window was last left.
extern TEXT_INFO w_info[2];
// The console state as the program found it.
extern TEXT_INFO t_info;
// While the command window is current: the report cursor's screen row + 1.
extern int16_t auto_y;
// Attributes of the report window [0], the command window [1] and menus [2].
extern int16_t text_color[3];

// The last row of the windows: the last but one of the screen, or on a
// screen of kScreenMinRows rows, which has no status line, the last.
int last_window_row();

// The status line's row, the screen's last; 0 when the screen has none.
int status_row();

// Lays the windows out again on a screen that had `old_rows` rows: the
// current window ends on the new last window row with its cursor in view,
// the rows below the old windows are cleared for whoever takes them, and
// the windows are opened on the new rows from now on.
void fit_windows(int old_rows);

// Saves the start-up console state in t_info, clears the screen and sets the
// window colours; the whole screen is the window, cursor at column 1 of the
// last row.
void initialize_screen();

// Forgets the current window and the states saved of the windows and of the
// console, for a new run.
void windows_reset();

// Gives the screen back at exit: whole-screen window, start-up attribute,
// screen cleared.
void reset_screen();

// The current window, curr_win.
int16_t which_window();

// Records the current window's state and makes window `new_win` (0 or 1)
// current with the cursor where it was left; any other value only records.
void switch_window(int16_t new_win);

// Clears the previous command's output, writes the header line on row 1 and
// makes the command window current with its cursor at column 1, row 1.
void new_cmd_window();

// Ends the line and starts a clean new one: clear to end of line, CR LF,
// clear to end of line.
void show_crlf();

// Sets the attribute of the command menus, text_color[2].
void start_menu_window();

// Sets the attribute of the command window again, text_color[1].
void end_menu_window();
