#pragma once
// Report routing by the reply counters, the panel printer, the echo of
// bytes that arrive outside packets, and what the log tells on its own.

#include <cstdint>

#include "commands/keystrokes.h"
#include "protocol/packet.h"

// One counter per reply index: above 0, that many reports of the index
// answer the current command and go to the command window.
extern int16_t reply[kReplyCount];
// The reply index of the running repeat query, 0 for none.
extern int16_t repeat_report_code;
// Set when the repeat query was sent again: its next answer opens a fresh
// command window with the table heading.
extern int16_t new_repeat_report;

// Clears the reply counters, the repeat query and the raw-text column, for a
// new run.
void routing_reset();

// Shows the complete report in `rpt` in the window its reply counter
// selects and stores PS_OUTSIDE in its status.
void display_rowa_rpt(ROWAPKT* rpt);

// Prints report text line by line in the current window; replaces the line
// feeds of `obuf` by NULs while it prints.
void display_panel(char* obuf);

// Echoes one byte that arrived outside any packet in the report window.
void rawprint(int newbyte);

// Shows `text` on a line of its own in the report window and returns to
// the window that was current; echoed raw text starts a new line after it.
void report_line(const char* text);

// Makes the log tell its notes on the console (an hourly switch in a fresh
// command window, a write error in the report window) and keeps it out of
// the port's device.
void install_log_hooks();
