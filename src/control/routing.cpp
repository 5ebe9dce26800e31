// Report routing by the reply counters, the panel printer, the echo of
// bytes that arrive outside packets, and what the log tells on its own.

#include <cstring>

#include "control/routing.h"

#include "console/log_dialogs.h"
#include "console/pc_port.h"
#include "console/windows.h"
#include "control/serial_io.h"
#include "display/gps_clock.h"
#include "display/panel_text.h"
#include "display/report_text.h"
#include "platform/screen.h"
#include "rawlog/rawlog.h"

// Report lines start with a plain CR LF, so a report printed right after a
// fresh command window leaves its header line standing.
static void panel_break() {
  scr_putch('\r');
  scr_putch('\n');
  scr_clreol();
}

// Report text carries bytes copied from packets (system messages, vehicle
// ids, names): each is placed as its glyph, as rowadump shows it, so that a
// receiver cannot move the cursor and write over what is on the screen.
static void screen_glyphs(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) scr_putglyph(static_cast<uint8_t>(s[i]));
}

int16_t reply[kReplyCount];
int16_t repeat_report_code;
int16_t new_repeat_report;

// Characters echoed on the current raw-text line.
static int16_t nprintchar;
// The text of the report being shown.
static char outbuf[kOutbufSize];

void routing_reset() {
  std::memset(reply, 0, sizeof reply);
  repeat_report_code = 0;
  new_repeat_report = 0;
  nprintchar = 0;
}

static const TEXT_SINK panel_sink = {panel_break, scr_putglyph, screen_glyphs};
static const TEXT_SINK raw_sink = {show_crlf, scr_putglyph, screen_glyphs};

void display_rowa_rpt(ROWAPKT* rpt) {
  std::memset(outbuf, 0, sizeof outbuf);
  char* obufptr = outbuf;

  // A superpacket is counted by its subcode; one without data has none, and
  // `buf` still holds the bytes of an earlier packet, so it counts by its id.
  const int ireply = rpt->code == 0x8F && rpt->len > 0 ? 0x100 + rpt->buf[0] : rpt->code;
  if (reply[ireply] != 0) {
    if (repeat_report_code == 0x120) new_repeat_report = 1;
    if (ireply == repeat_report_code && new_repeat_report) {
      new_cmd_window();
      obufptr += print_msg_table_header(static_cast<uint8_t>(repeat_report_code & 0xFF), obufptr, sizeof outbuf, 1);
      new_repeat_report = 0;
    } else {
      switch_window(1);
    }
    if (reply[ireply] > 0) --reply[ireply];
  } else {
    switch_window(0);
  }

  rpt_packet(rpt, obufptr, outbuf + sizeof outbuf);
  ++packet_counts.received;
  if (rpt_parsed() == RPT_BAD_LENGTH) ++packet_counts.bad_length;
  display_panel(outbuf);

  reply[repeat_report_code] = 1;
  nprintchar = 0;
  rpt->status = PS_OUTSIDE;

  // After the report is on screen, so a file change is reported below it.
  GPS_TIME_REPORT t;
  if (gps_time_report(rpt, &t)) open_auto_file(t.time_of_week + t.week_num * kGpsWeekSeconds);
}

void display_panel(char* obuf) { panel_text(obuf, &panel_sink); }

void report_line(const char* text) {
  const int win = which_window();
  switch_window(0);
  show_crlf();
  scr_puts(text);
  // Past the raw-text line limit, so the next echoed byte breaks the line
  // and nothing is glued to the message.
  nprintchar = 76;
  switch_window(win);
}

void rawprint(int newbyte) {
  const int win = which_window();
  switch_window(0);
  raw_text(newbyte, &nprintchar, &raw_sink);
  switch_window(win);
}

// An hourly switch is shown in a fresh command window, below the time report
// that caused it; a write error or a removed file interrupts no dialog, so
// it goes to the report window.
static void show_log_note(LOG_NOTE note, const char* name, int err) {
  if (note != LOG_NOTE::kWriteFailed && note != LOG_NOTE::kRecreated) {
    show_hour_note(note, name, err);
    return;
  }
  char line[kFilenameSize + 128];
  log_note_line(note, name, err, line, sizeof line);
  report_line(line);
}

// A log being played back is the port's device, never logged to.
static const char* port_device_path() { return serial_device_path(pdef.port); }

static const LOG_HOOKS console_log_hooks = {show_log_note, port_device_path};

void install_log_hooks() { log_set_hooks(&console_log_hooks); }
