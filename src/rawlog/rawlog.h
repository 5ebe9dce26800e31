#pragma once
// The raw log: every received byte, unchanged, in one file the user names or
// in one file per hour of GPS time, switched by the receiver's time reports.
// One log at a time per process, in the unit's own state. It never touches a
// screen: what it does on its own (an hourly switch, a write error) it tells
// through the hooks of the program that runs it.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kFilenameSize = 80;
constexpr double kGpsWeekSeconds = 604800.0;
// In hourly mode the bytes that come before the first file opens (before the
// first time report) are held, the latest this many, for its start.
constexpr size_t kLogHoldBytes = 1u << 20;
// The file in a log directory whose lock says who logs there.
constexpr char kLogDirLockName[] = ".rowaterm-lock";

// The log being written, or null.
extern FILE* rowastream;
// The name of the current or last log file; an hourly file's name carries the
// log directory in front of it.
extern char rowafilename[kFilenameSize];
// 1: one named file, opened and closed by the user; 2: hourly files.
extern int16_t rowafiletype;

// What the log tells the program that runs it. `name` is the file concerned,
// `err` the reason of a failure (errno) or 0.
enum class LOG_NOTE {
  kNewHour,      // an hourly switch begins; the notes of the switch follow
  kClosed,       // the file of the last hour was closed
  kCloseFailed,  // closing the last hour's file failed: no new file this hour
  kRefused,      // the hour's file is the device being read: not logged to
  kOpened,       // the hour's file was created
  kAppending,    // the hour's file existed (a restart within the hour)
  kOpenFailed,   // the hour's file could not be opened: none until the next hour
  kWriteFailed,  // a write failed: the log is closed and remembered as incomplete
  kInUse,        // the hour's file is being written by another process, whose pid is `err`: not logged to
  kHeldLost,     // more came before the first file than could be held; log_held_lost() says how much
  kRecreated,    // the open file was removed: a new one of the same name takes the log
};

// The program's side of the log; either member may be null.
struct LOG_HOOKS {
  // Tells the user of a note, once each.
  void (*note)(LOG_NOTE note, const char* name, int err);
  // The path of the device whose bytes are logged, which is never logged to
  // (a log being played back); null or "" when there is none.
  const char* (*source_path)();
};

// Installs the program's hooks (the caller keeps them); null goes back to
// the default, which writes each note as log_note_line does to standard
// error and knows no device.
void log_set_hooks(const LOG_HOOKS* hooks);

// Writes the one-line text of a note into `buf` (`n` bytes), such as
// "Opened 'T157-027.ROW'" or "Log write error, 'NAME': REASON"; empty for
// kNewHour, which has none.
void log_note_line(LOG_NOTE note, const char* name, int err, char* buf, size_t n);

// Whether the failure `err` of log_open_locked for `name` means that `name`
// is a FIFO that no program reads.
bool log_no_reader(const char* name, int err);

// Sets the directory of the hourly files; null or "" is the working
// directory. False, and the directory unchanged, when a file name in it would
// not fit rowafilename.
bool log_set_dir(const char* dir);

// Whether the file `name` is the device being read (LOG_HOOKS::source_path),
// checked by identity, so another path to the same file counts.
bool log_is_source(const char* name);

// A write to the log failed with `err`: closes it, remembers it as
// incomplete and tells kWriteFailed once.
void log_write_failed(int err);

// Holds `n` received bytes for the start of the first hourly file while in
// hourly mode no file has opened yet in this run; otherwise does nothing.
void log_hold(const uint8_t* bytes, size_t n);

// How many bytes held before the first file were dropped to keep the latest
// kLogHoldBytes.
uint64_t log_held_lost();

// How many bytes are held now, waiting for the first file.
size_t log_held_bytes();

// Writes one received byte to the open log, if any (or holds it, as
// log_hold does); a failure is handled as log_write_failed does. Buffered: a
// system call only when the buffer is full or the log is written out. Only
// the main flow writes the log, so the byte goes in without taking the
// stream's lock.
inline void log_putb(uint8_t b) {
  if (rowastream) {
    if (putc_unlocked(b, rowastream) == EOF) log_write_failed(errno);
  } else if (rowafiletype == 2) {
    log_hold(&b, 1);
  }
}

// Writes `n` received bytes to the open log, if any, as log_putb does.
void log_write(const uint8_t* bytes, size_t n);

// Writes out what the log's buffer holds, as the caller is about to wait for
// the line; a failure is handled as log_write_failed does. A log file that
// was removed meanwhile is created anew under its name, which takes what the
// buffer holds, and kRecreated is told.
void log_write_out();

// As log_write_out, when 250 ms have passed since the last write-out at
// `now_ms` (clock_ms), so a log keeps up while bytes keep streaming.
void log_write_out_due(uint32_t now_ms);

// Closes *stream_ptr, a log named `name`, and sets it to null, also when the
// close fails (the stream is gone either way); returns 0, or the reason of
// the failure, which also marks the log as incomplete.
int log_close_stream(FILE** stream_ptr, const char* name);

// Closes the log at the end of the run; false when a log of this run lost
// data (a failed write, flush or close).
bool log_close();

// When a log of this run lost data, writes "PROGRAM: log 'NAME' is
// incomplete: REASON" for the last such log to `out` and returns 1; else 0.
int log_report_incomplete(const char* program, FILE* out);

// The name of the open log and the bytes written to it so far; false when
// no log is open.
bool log_file_status(const char** name, long* size);

// In hourly mode (rowafiletype 2), closes the log and opens the file of the
// new GPS hour, "Twww-hhh.ROW" in the log directory, when `current_time` (GPS
// seconds since the start of week 0) lies beyond the current file's hour; an
// existing file of that hour is appended to. Tells each step as a note.
void open_auto_file(double current_time);

// Closes the open log and opens the same name again to append (after
// logrotate renamed the file, a new one), losing no byte; tells each step as
// a note. False when no log was open or it could not be opened again.
bool log_reopen();

// Takes the log directory (that of the hourly files) for `program` with a
// lock on its file kLogDirLockName, so that no two programs log hourly into
// one directory; held until log_dir_unlock or the end of the process. False
// with one line in `msg` ("log directory DIR is in use by rowastation, pid
// N", or what failed and why).
bool log_dir_lock(const char* program, char* msg, size_t n);

// Gives the log directory's lock back; harmless without one.
void log_dir_unlock();

// Opens the log file `name` to append to it (`append`) or to write it anew,
// created when missing, and takes the write lock every open log file
// carries; never waits: a FIFO that no program reads is refused
// (log_no_reader), and a write to a FIFO whose reader stops reading fails.
// Null with errno set when it cannot be opened, and also when
// another process writes it, whose pid then goes to *writer (else 0) and
// whose file is left as it is.
FILE* log_open_locked(const char* name, bool append, int* writer);

// The pid of the process that holds the write lock every open log file
// carries, 0 when nobody writes `name` (or it does not exist). A program
// about to open a log file refuses one that another process writes.
int log_file_writer(const char* name);

// Forgets the hour of the current hourly file, so that the next time report
// opens a file whatever its time.
void reset_auto_file();

// Puts the log as at program start: named mode, no name, no stream, no hour,
// nothing incomplete, no write-out yet, the working directory and the default
// hooks. A stream still open is let go as it is (log_close keeps its bytes).
void log_reset();
