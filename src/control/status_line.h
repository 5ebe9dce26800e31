#pragma once
// The status line on the screen's last row (none on a 24-row screen): the device, its line settings, the state of
// the link, the packet counts, the log and a running repeat query, cut to
// 80 columns with the least important items dropped first.

#include "platform/screen.h"

// Silence of this length makes the link state read "no data for N s".
constexpr uint32_t kSilenceMs = 5000;
// From this length of silence on it reads "no data since HH:MM:SS" (UTC,
// the time of the last byte or of the start), which never changes by itself:
// a console left on a dead line stops waking up to count.
constexpr uint32_t kSilenceCountMs = 60000;

// Forgets what was drawn, turns the line on and not suspended, and starts
// the silence count afresh; called at program start.
void status_line_reset();

// Turns the line on or off (--no-status); off leaves its row alone.
void status_line_enable(bool on);

// While suspended (a full-screen view covers the screen) the line is neither
// drawn nor counts seconds; resuming redraws it at once.
void status_line_suspend(bool suspended);

// Draws the line again at once, on the row the screen now gives it; for a
// screen laid out anew.
void status_line_moved();

// Redraws the line when due: at once when an item changed its state, at most
// once a second when only counts changed. Called by the wait loop before the
// screen is shown.
void status_line_update();

// Milliseconds until the line is next due to change by itself (the seconds
// of silence, a redraw held back by the once-a-second limit); -1 when it
// will not.
int status_line_wait_ms();

// The text the line shows now, without attributes, NUL-terminated.
void status_line_text(char out[kScreenCols + 1]);
