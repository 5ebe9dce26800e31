// The raw log: one file the user names, or one file per hour of GPS time
// switched by the receiver's time reports, and the dialogs that open and
// close the named file.

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/pc_port.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "control/logging.h"
#include "control/routing.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "serial/serial.h"

constexpr double kSecondsPerHour = 3600.0;
// More than an hour before any real time, so the first time report opens a file.
constexpr double kNoFileStart = -4000.0;
constexpr int kTypedNameMax = 70;

FILE* rowastream;
char rowafilename[kFilenameSize];
int16_t rowafiletype = 1;

// The GPS time at which the hour of the current hourly file began.
static double file_start_time = kNoFileStart;

// While bytes keep streaming the log is written out at least this often, so
// a program reading the file sees each report within a fraction of a second.
constexpr uint32_t kWriteOutIntervalMs = 250;
static uint32_t last_write_out_ms;

// The last log of this run that lost data, named at the end of the run.
static char incomplete_name[kFilenameSize];
static int incomplete_errno;

void reset_auto_file() { file_start_time = kNoFileStart; }

bool log_file_status(const char** name, long* size) {
  if (!rowastream) return false;
  *name = rowafilename;
  // The stream's position counts the bytes still in its buffer, and for a
  // file opened to append it starts at the old end.
  const long pos = ftell(rowastream);
  *size = pos > 0 ? pos : 0;
  return true;
}

static void note_incomplete(const char* name, int err) {
  std::snprintf(incomplete_name, sizeof incomplete_name, "%s", name);
  incomplete_errno = err;
}

// The reason of a stream failure just seen; a write that failed earlier
// (a flush of all streams, say) has left only the stream's error flag.
static int failure_reason() { return errno ? errno : EIO; }

// The C library disassociates a stream even when fclose fails, so the
// handle is given up either way; the result is 0 or the reason of the
// failure, which also marks the log as incomplete.
static int close_log(FILE** stream_ptr, const char* name) {
  errno = 0;
  int err = std::fflush(*stream_ptr) == 0 && !std::ferror(*stream_ptr) ? 0 : failure_reason();
  errno = 0;
  if (std::fclose(*stream_ptr) != 0 && err == 0) err = failure_reason();
  *stream_ptr = nullptr;
  if (err) note_incomplete(name, err);
  return err;
}

// The log is given up at its first failure, so the message comes once and
// nothing keeps trying on a full disk: a named log stays off until the user
// opens one, and in hourly mode the next hour's file is tried as usual.
void log_write_failed(int err) {
  std::fclose(rowastream);
  rowastream = nullptr;
  note_incomplete(rowafilename, err);
  char line[kFilenameSize + 128];
  std::snprintf(line, sizeof line, "Log write error, '%s': %s", rowafilename, std::strerror(err));
  report_line(line);
}

static void write_out_at(uint32_t now_ms) {
  last_write_out_ms = now_ms;
  if (!rowastream) return;
  errno = 0;
  if (std::fflush(rowastream) != 0 || std::ferror(rowastream)) log_write_failed(failure_reason());
}

void log_write_out() { write_out_at(clock_ms()); }

void log_write_out_due(uint32_t now_ms) {
  if (now_ms - last_write_out_ms >= kWriteOutIntervalMs) write_out_at(now_ms);
}

bool log_close() {
  if (rowastream) close_log(&rowastream, rowafilename);
  return incomplete_errno == 0;
}

int log_report_incomplete(FILE* out) {
  if (incomplete_errno == 0) return 0;
  std::fprintf(out, "rowaterm: log '%s' is incomplete: %s\n", incomplete_name, std::strerror(incomplete_errno));
  return 1;
}

void log_reset() {
  rowastream = nullptr;
  rowafilename[0] = '\0';
  rowafiletype = 1;
  reset_auto_file();
  incomplete_name[0] = '\0';
  incomplete_errno = 0;
  last_write_out_ms = 0;
}

// Whether the file `name` is the port's device itself, a log being played
// back: logging into it would change the log the user replays, and the
// replay would go on to play its own copy.
static bool is_the_device(const char* name) {
  struct stat log_st, dev_st;
  return stat(name, &log_st) == 0 && stat(serial_device_path(pdef.port), &dev_st) == 0 &&
         log_st.st_dev == dev_st.st_dev && log_st.st_ino == dev_st.st_ino;
}

static void show_device_refusal(const char* name) {
  scr_printf("Not logging to '%s': it is the log being played back.", name);
  show_crlf();
}

// "Could not open" with the system's reason on the line after it.
static void show_open_error(const char* name, int err) {
  scr_printf("Could not open '%s'.", name);
  show_crlf();
  scr_puts(std::strerror(err));
  show_crlf();
}

void open_auto_file(double current_time) {
  if (rowafiletype != 2) return;
  // A time whose week number an int cannot hold is no receiver's time; it
  // would make the file name meaningless and its conversion undefined.
  if (!(std::fabs(current_time / kGpsWeekSeconds) < 2147483647.0)) return;
  if (!(file_start_time + kSecondsPerHour < current_time)) return;

  new_cmd_window();
  file_start_time = current_time - std::fmod(current_time, kSecondsPerHour);

  if (rowastream) {
    if (close_log(&rowastream, rowafilename) != 0) {
      scr_printf("File close error, '%s'", rowafilename);
      return;
    }
    scr_printf("Closing '%s'.", rowafilename);
  }

  const int week_num = static_cast<int>(current_time / kGpsWeekSeconds);
  const int hour_of_week = static_cast<int>((current_time - week_num * kGpsWeekSeconds) / kSecondsPerHour);
  snprintf(rowafilename, sizeof rowafilename, "T%03d-%03d.ROW", week_num % 1000, hour_of_week);

  // A file of this hour from an earlier run (a restart within the hour)
  // keeps its bytes; the new ones follow them.
  struct stat st;
  const bool exists = stat(rowafilename, &st) == 0;
  if (exists && is_the_device(rowafilename)) {
    show_device_refusal(rowafilename);
    switch_window(0);
    return;
  }
  rowastream = fopen(rowafilename, "ab");
  if (rowastream) {
    scr_printf(exists ? "Appending to '%s'" : "Opened '%s'", rowafilename);
    show_crlf();
  } else {
    show_open_error(rowafilename, errno);
  }
  switch_window(0);
}

int append_or_overwrite(const char* newname, int16_t* append_mode) {
  if (newname[0] == '\0') return 1;
  FILE* existing = fopen(newname, "rb");
  if (!existing) return 0;
  fclose(existing);
  if (is_the_device(newname)) {
    show_device_refusal(newname);
    return 1;
  }

  scr_printf("Append to existing file '%s'?", newname);
  if (ask_verify()) {
    *append_mode = 1;
    return 0;
  }
  // An abort key at the first question counts as no; at the second it
  // leaves the abort flag set, and the caller gives up.
  *append_mode = 0;
  scr_printf("Overwrite existing file '%s'?", newname);
  return ask_verify() ? 0 : 1;
}

void open_file_storage(FILE** stream_ptr, char* filename) {
  set_cmd_esc(0);
  if (*stream_ptr) return;

  int16_t append_mode = 0;
  char newname[kFilenameSize];
  std::strncpy(newname, filename, sizeof newname - 1);
  newname[sizeof newname - 1] = '\0';

  int need;
  if (newname[0] == '\0') {
    scr_puts("No previous storage file.");
    scr_clreol();
    show_crlf();
    need = 1;
  } else {
    need = append_or_overwrite(newname, &append_mode);
    if (cmd_esc()) return;
  }

  FILE* stream;
  for (;;) {
    while (need) {
      scr_puts("Enter new output file name ('^Z' to abort): ");
      scr_clreol();
      if (get_prompt_string(newname, kTypedNameMax) == 0) return;
      need = append_or_overwrite(newname, &append_mode);
      if (cmd_esc()) return;
    }
    stream = fopen(newname, append_mode == 1 ? "ab" : "wb");
    if (stream) break;
    show_open_error(newname, errno);
    need = 1;
  }

  *stream_ptr = stream;
  std::memcpy(filename, newname, sizeof newname);
  scr_printf("Saving to '%s'.", filename);
  show_crlf();
}

void close_file_storage(FILE** stream_ptr, const char* filename) {
  set_cmd_esc(0);
  if (!*stream_ptr) return;

  scr_printf("Currently storing data to '%s'. Close file?", filename);
  if (!ask_verify()) {
    show_crlf();
    set_cmd_esc(1);
    return;
  }
  if (close_log(stream_ptr, filename) == 0) {
    scr_printf("Closing '%s'.", filename);
  } else {
    scr_printf("File close error, '%s'", filename);
  }
  show_crlf();
}
