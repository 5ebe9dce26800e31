#pragma once
// The raw log: one file the user names, or one file per hour of GPS time,
// and the dialogs that open and close the named file.

#include <cstdint>
#include <cstdio>

constexpr int kFilenameSize = 80;
constexpr double kGpsWeekSeconds = 604800.0;

// The open log, or null.
extern FILE* rowastream;
// The name of the named log, or of the current hourly file.
extern char rowafilename[kFilenameSize];
// 1: one named file; 2: one file per GPS hour.
extern int16_t rowafiletype;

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

// Forgets the log (no stream, no name, one named file), the hour of the
// hourly file, the incomplete log and the last write-out, for a new run.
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
