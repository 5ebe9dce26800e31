#pragma once
// Program control: global state, the wait loop, report routing and the
// keystroke dispatcher.

#include <cstdint>
#include <cstdio>

#include "display/report_text.h"
#include "protocol/packet.h"
#include "serial/serial.h"

constexpr int kReplyCount = 512;
constexpr int kFilenameSize = 80;
constexpr double kGpsWeekSeconds = 604800.0;

extern PORT_DEF pdef;
extern int16_t serial_port_hold;
extern int16_t reply[kReplyCount];
extern int16_t repeat_report_code;
extern int16_t new_repeat_report;
extern int16_t nprintchar;
extern FILE* rowastream;
extern char rowafilename[kFilenameSize];
extern int16_t rowafiletype;
extern char outbuf[kOutbufSize];
extern int16_t pc_baud_rate, pc_data_bits, pc_parity, pc_stop_bits;
extern int16_t pc_change_com;

// Packets since the program started: reports received on the main stream,
// commands sent, and reports shown as "Bad length".
struct PACKET_COUNTS {
  uint32_t received;
  uint32_t sent;
  uint32_t bad_length;
};
extern PACKET_COUNTS packet_counts;

// Runs the whole program on the installed front end (the terminal when none
// is installed); returns the exit status of a normal end.
int rowaterm_main(int argc, char** argv);

// Acts on the command line options in order; 0 when a -c option opened a
// port, 1 for a syntax error.
int ParseCommandLine(int argc, char** argv);

// Services the serial line until a key is pressed, then returns the key.
int read_rpts_wait_for_kbhit();

// Shuts down orderly and exits with status `sig` (1 when a log of this run
// lost data).
[[noreturn]] void ctrlchandler(int sig);

// Closes the log, releases the serial port and gives the screen back;
// returns 0, or 1 after writing "rowaterm: log 'NAME' is incomplete: REASON"
// to standard error when a log of this run lost data.
int closechat();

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

// Carries out one keystroke; returns with the report window current.
void do_command(uint8_t kbch);

// Asks for the PC port to follow a change of the receiver's port: the codes
// are applied one second after the current keystroke's command was sent.
void change_PC_serial_settings(int baud_code, int databits, int parity_code, int stopbits);

// Sends the repeat query when it is due.
void timekeeper();

// Milliseconds until the repeat timer is next due, or -1 when no repeat runs.
int timekeeper_wait_ms();

// The next received byte 0..255 (also written to an open log), or -1.
int getb();

// Sends one byte on the line; the result of put_char.
int sendb(int outbyte);

// Sends `cmd` and counts it; while the device is not connected, or when it
// takes no bytes at all (a replay), nothing is sent and the result is -1,
// else 0.
int send_packet(const ROWAPKT* cmd);

// In hourly mode (rowafiletype 2), closes the log and creates the file of the
// new GPS hour when `current_time` (GPS seconds since the start of week 0)
// lies beyond the current file's hour; reports the change in a fresh command
// window.
void open_auto_file(double current_time);

// Forgets the hour of the current hourly file, so that the next time report
// opens a file whatever its time.
void reset_auto_file();

// The name of the open log and the bytes written to it so far; false when
// no log is open.
bool log_file_status(const char** name, long* size);

// A write to the log failed with `err`: closes it, remembers it as
// incomplete and says so once in the report window.
void log_write_failed(int err);

// Writes out what the log's buffer holds, as the wait loop is about to
// block; a failure is handled as log_write_failed does.
void log_write_out();

// As log_write_out, when 250 ms have passed since the last write-out at
// `now_ms` (clock_ms), so a log keeps up while bytes keep streaming.
void log_write_out_due(uint32_t now_ms);

// Closes the log at the end of the run; false when a log of this run lost
// data (a failed write, flush or close).
bool log_close();

// When a log of this run lost data, writes "rowaterm: log 'NAME' is
// incomplete: REASON" for the last such log to `out` and returns 1; else 0.
int log_report_incomplete(FILE* out);

// Forgets the incomplete log and the last write-out, for a new run.
void log_reset();

// The dialog that opens a named log file, offering `filename` (a buffer of
// kFilenameSize bytes) first; stores the stream in *stream_ptr and the name
// used in `filename`, or leaves both alone when the user gives up. Does
// nothing when *stream_ptr is already open.
void open_file_storage(FILE** stream_ptr, char* filename);

// Asks how to treat an existing file `newname`: returns 0 when the name can
// be used, 1 when another is needed; for an existing file sets *append_mode
// to 1 (append) or 0 (overwrite).
int append_or_overwrite(const char* newname, int16_t* append_mode);

// The dialog that closes the log *stream_ptr, named `filename`, after the
// user confirms; *stream_ptr is none afterwards, also when the close failed.
// A refusal leaves the file open and sets the abort flag.
void close_file_storage(FILE** stream_ptr, const char* filename);
