#include "rawlog/rawlog.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "platform/clock.h"

FILE* rowastream;
char rowafilename[kFilenameSize];
int16_t rowafiletype = 1;

constexpr double kSecondsPerHour = 3600.0;
// More than an hour before any real time, so the first time report opens a file.
constexpr double kNoFileStart = -4000.0;
// "T%03d-%03d.ROW" with its NUL, for a week and hour of a receiver's time.
constexpr size_t kHourlyNameSize = 13;

// The GPS time at which the hour of the current hourly file began.
static double file_start_time = kNoFileStart;

// The directory of the hourly files, with its trailing '/'; "" for the
// working directory.
static char log_dir[kFilenameSize];

// While bytes keep streaming the log is written out at least this often, so
// a program reading the file sees each report within a fraction of a second.
constexpr uint32_t kWriteOutIntervalMs = 250;
static uint32_t last_write_out_ms;

// The last log of this run that lost data, named at the end of the run.
static char incomplete_name[kFilenameSize];
static int incomplete_errno;

static void note_to_stderr(LOG_NOTE note, const char* name, int err) {
  char line[kFilenameSize + 128];
  log_note_line(note, name, err, line, sizeof line);
  if (line[0] != '\0') std::fprintf(stderr, "%s\n", line);
}

static const LOG_HOOKS default_hooks = {note_to_stderr, nullptr};
static const LOG_HOOKS* hooks = &default_hooks;

void log_set_hooks(const LOG_HOOKS* h) { hooks = h ? h : &default_hooks; }

static void tell(LOG_NOTE note, const char* name, int err) {
  if (hooks->note) hooks->note(note, name, err);
}

void log_note_line(LOG_NOTE note, const char* name, int err, char* buf, size_t n) {
  const char* reason = std::strerror(err);
  if (n > 0) buf[0] = '\0';
  switch (note) {
    case LOG_NOTE::kNewHour:
      break;
    case LOG_NOTE::kClosed:
      std::snprintf(buf, n, "Closing '%s'.", name);
      break;
    case LOG_NOTE::kCloseFailed:
      std::snprintf(buf, n, "File close error, '%s': %s", name, reason);
      break;
    case LOG_NOTE::kRefused:
      std::snprintf(buf, n, "Not logging to '%s': it is the device being read.", name);
      break;
    case LOG_NOTE::kOpened:
      std::snprintf(buf, n, "Opened '%s'", name);
      break;
    case LOG_NOTE::kAppending:
      std::snprintf(buf, n, "Appending to '%s'", name);
      break;
    case LOG_NOTE::kOpenFailed:
      std::snprintf(buf, n, "Could not open '%s': %s", name, reason);
      break;
    case LOG_NOTE::kWriteFailed:
      std::snprintf(buf, n, "Log write error, '%s': %s", name, reason);
      break;
  }
}

bool log_set_dir(const char* dir) {
  if (!dir || dir[0] == '\0') {
    log_dir[0] = '\0';
    return true;
  }
  const size_t len = std::strlen(dir);
  const bool slash = dir[len - 1] != '/';
  if (len + slash + kHourlyNameSize > sizeof rowafilename) return false;
  std::snprintf(log_dir, sizeof log_dir, "%s%s", dir, slash ? "/" : "");
  return true;
}

bool log_is_source(const char* name) {
  const char* source = hooks->source_path ? hooks->source_path() : nullptr;
  if (!source || source[0] == '\0') return false;
  struct stat log_st, dev_st;
  return stat(name, &log_st) == 0 && stat(source, &dev_st) == 0 && log_st.st_dev == dev_st.st_dev &&
         log_st.st_ino == dev_st.st_ino;
}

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
// handle is given up either way.
int log_close_stream(FILE** stream_ptr, const char* name) {
  errno = 0;
  int err = std::fflush(*stream_ptr) == 0 && !std::ferror(*stream_ptr) ? 0 : failure_reason();
  errno = 0;
  if (std::fclose(*stream_ptr) != 0 && err == 0) err = failure_reason();
  *stream_ptr = nullptr;
  if (err) note_incomplete(name, err);
  return err;
}

// The log is given up at its first failure, so the note comes once and
// nothing keeps trying on a full disk: a named log stays off until the user
// opens one, and in hourly mode the next hour's file is tried as usual.
void log_write_failed(int err) {
  std::fclose(rowastream);
  rowastream = nullptr;
  note_incomplete(rowafilename, err);
  tell(LOG_NOTE::kWriteFailed, rowafilename, err);
}

void log_write(const uint8_t* bytes, size_t n) {
  if (!rowastream || n == 0) return;
  errno = 0;
  if (fwrite_unlocked(bytes, 1, n, rowastream) != n) log_write_failed(failure_reason());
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
  if (rowastream) log_close_stream(&rowastream, rowafilename);
  return incomplete_errno == 0;
}

int log_report_incomplete(const char* program, FILE* out) {
  if (incomplete_errno == 0) return 0;
  std::fprintf(out, "%s: log '%s' is incomplete: %s\n", program, incomplete_name, std::strerror(incomplete_errno));
  return 1;
}

void reset_auto_file() { file_start_time = kNoFileStart; }

void log_reset() {
  rowastream = nullptr;
  rowafilename[0] = '\0';
  rowafiletype = 1;
  reset_auto_file();
  log_dir[0] = '\0';
  incomplete_name[0] = '\0';
  incomplete_errno = 0;
  last_write_out_ms = 0;
  hooks = &default_hooks;
}

void open_auto_file(double current_time) {
  if (rowafiletype != 2) return;
  // A time whose week number an int cannot hold is no receiver's time; it
  // would make the file name meaningless and its conversion undefined.
  if (!(std::fabs(current_time / kGpsWeekSeconds) < 2147483647.0)) return;
  if (!(file_start_time + kSecondsPerHour < current_time)) return;

  tell(LOG_NOTE::kNewHour, rowafilename, 0);
  file_start_time = current_time - std::fmod(current_time, kSecondsPerHour);

  if (rowastream) {
    if (const int err = log_close_stream(&rowastream, rowafilename)) {
      tell(LOG_NOTE::kCloseFailed, rowafilename, err);
      return;
    }
    tell(LOG_NOTE::kClosed, rowafilename, 0);
  }

  const int week_num = static_cast<int>(current_time / kGpsWeekSeconds);
  const int hour_of_week = static_cast<int>((current_time - week_num * kGpsWeekSeconds) / kSecondsPerHour);
  // Every time that gets here makes a name that fits kHourlyNameSize, for which
  // log_set_dir leaves room; a name cut short is never opened all the same.
  if (std::snprintf(rowafilename, sizeof rowafilename, "%sT%03d-%03d.ROW", log_dir, week_num % 1000, hour_of_week) >=
      kFilenameSize) {
    tell(LOG_NOTE::kOpenFailed, rowafilename, ENAMETOOLONG);
    return;
  }

  // A file of this hour from an earlier run (a restart within the hour)
  // keeps its bytes; the new ones follow them.
  struct stat st;
  const bool exists = stat(rowafilename, &st) == 0;
  if (exists && log_is_source(rowafilename)) {
    tell(LOG_NOTE::kRefused, rowafilename, 0);
    return;
  }
  rowastream = std::fopen(rowafilename, "ab");
  if (!rowastream) {
    tell(LOG_NOTE::kOpenFailed, rowafilename, errno);
    return;
  }
  tell(exists ? LOG_NOTE::kAppending : LOG_NOTE::kOpened, rowafilename, 0);
}
