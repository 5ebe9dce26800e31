#include "rawlog/rawlog.h"

#include <fcntl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/fd_holder.h"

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

// Bytes held before the first hourly file of the run: a ring of the latest
// kLogHoldBytes, written at the start of the first file that opens.
static uint8_t hold_buf[kLogHoldBytes];
static size_t hold_first, hold_len;
static uint64_t hold_lost;
static bool opened_any;

// The log directory's lock, held from log_dir_lock to log_dir_unlock.
static FD_HOLDER dir_lock;

// The last log of this run that lost data, named at the end of the run.
static char incomplete_name[kFilenameSize];
static int incomplete_errno;

// The reason of a failure as the user reads it: a write that would have had
// to wait is a FIFO's reader that has stopped reading.
static const char* reason_text(int err) {
  return err == EAGAIN ? "the program reading it does not keep up" : std::strerror(err);
}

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
  const char* reason = reason_text(err);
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
      if (log_no_reader(name, err)) {
        std::snprintf(buf, n, "Not logging to '%s': it is a FIFO that no program reads.", name);
      } else {
        std::snprintf(buf, n, "Could not open '%s': %s", name, reason);
      }
      break;
    case LOG_NOTE::kWriteFailed:
      std::snprintf(buf, n, "Log write error, '%s': %s", name, reason);
      break;
    case LOG_NOTE::kInUse:
      std::snprintf(buf, n, "'%s' is being written by another program (pid %d)", name, err);
      break;
    case LOG_NOTE::kHeldLost:
      std::snprintf(buf, n, "%llu bytes before the first time report were more than could be held for '%s'",
                    static_cast<unsigned long long>(hold_lost), name);
      break;
    case LOG_NOTE::kRecreated:
      std::snprintf(buf, n, "Log file '%s' was removed; logging to a new '%s'.", name, name);
      break;
  }
}

bool log_no_reader(const char* name, int err) {
  struct stat st;
  return err == ENXIO && stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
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

void log_hold(const uint8_t* bytes, size_t n) {
  if (rowafiletype != 2 || opened_any || n == 0) return;
  // Only the latest kLogHoldBytes are kept: the bytes right before the first
  // time report, so the file has no gap inside.
  if (n >= kLogHoldBytes) {
    hold_lost += hold_len + (n - kLogHoldBytes);
    std::memcpy(hold_buf, bytes + (n - kLogHoldBytes), kLogHoldBytes);
    hold_first = 0;
    hold_len = kLogHoldBytes;
    return;
  }
  const size_t over = hold_len + n > kLogHoldBytes ? hold_len + n - kLogHoldBytes : 0;
  hold_first = (hold_first + over) % kLogHoldBytes;
  hold_len -= over;
  hold_lost += over;
  const size_t tail = (hold_first + hold_len) % kLogHoldBytes;
  const size_t first = std::min(n, kLogHoldBytes - tail);
  std::memcpy(hold_buf + tail, bytes, first);
  std::memcpy(hold_buf, bytes + first, n - first);
  hold_len += n;
}

uint64_t log_held_lost() { return hold_lost; }

size_t log_held_bytes() { return hold_len; }

void log_write(const uint8_t* bytes, size_t n) {
  if (!rowastream) {
    log_hold(bytes, n);
    return;
  }
  if (n == 0) return;
  errno = 0;
  if (fwrite_unlocked(bytes, 1, n, rowastream) != n) log_write_failed(failure_reason());
}

static void recreate_if_removed();

static void write_out_at(uint32_t now_ms) {
  last_write_out_ms = now_ms;
  if (!rowastream) return;
  recreate_if_removed();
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
  std::fprintf(out, "%s: log '%s' is incomplete: %s\n", program, incomplete_name, reason_text(incomplete_errno));
  return 1;
}

void reset_auto_file() { file_start_time = kNoFileStart; }

// A write lock on the whole of the open file `fd`; the pid of the process
// that holds one already, or 0 when this one has it now (or the file system
// keeps no locks, which must not stop the logging).
static int lock_for_writing(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &fl) == 0 || (errno != EACCES && errno != EAGAIN)) return 0;
  fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  return fl.l_pid;
}

// A file removed while open takes every later byte with it. The new file
// takes the place of the old one under the stream, so the bytes the buffer
// still holds go into it; a new file that cannot be made leaves the stream
// as it was, and the next write-out tries again.
static void recreate_if_removed() {
  struct stat st;
  if (fstat(fileno(rowastream), &st) != 0 || st.st_nlink != 0 || !S_ISREG(st.st_mode)) return;
  const int fd = open(rowafilename, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return;
  const bool moved = dup3(fd, fileno(rowastream), O_CLOEXEC) >= 0;
  close(fd);
  if (!moved) return;
  // The lock goes with the file, as every open log file carries one; a
  // program that made a file of that name in the moment since keeps its own.
  lock_for_writing(fileno(rowastream));
  tell(LOG_NOTE::kRecreated, rowafilename, 0);
}

FILE* log_open_locked(const char* name, bool append, int* writer) {
  *writer = 0;
  // Not truncated on the open: a file another program writes must keep its
  // bytes, and only the lock tells whether one does. Non-blocking, and left
  // so: the open of a FIFO that no program reads fails at once (ENXIO), and a
  // full FIFO refuses a write (EAGAIN) instead of stalling the console; a
  // file on a disk never waits either way.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
  FD_HOLDER fd(open(name, flags, 0666));
  if (fd.fd < 0) return nullptr;
  if ((*writer = lock_for_writing(fd.fd)) != 0) {
    errno = EAGAIN;
    return nullptr;
  }
  // Only a file holds bytes to cut; a FIFO or a device refuses the cut.
  struct stat st;
  if (!append && fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd.fd, 0) != 0) return nullptr;
  FILE* stream = fdopen(fd.fd, append ? "ab" : "wb");
  if (stream) fd.release();
  return stream;
}

int log_file_writer(const char* name) {
  // Opened without O_CREAT and only to ask: a process's own locks go away
  // when it closes any descriptor of the file, so it never asks about a
  // file it writes itself.
  FD_HOLDER fd(open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.fd < 0) return 0;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd.fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  return fl.l_pid;
}

bool log_dir_lock(const char* program, char* msg, size_t n) {
  char path[kFilenameSize + sizeof kLogDirLockName];
  std::snprintf(path, sizeof path, "%s%s", log_dir, kLogDirLockName);
  const char* dir = log_dir[0] ? log_dir : "./";
  FD_HOLDER fd(open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  if (fd.fd < 0) {
    std::snprintf(msg, n, "cannot lock the log directory %s: %s", dir, std::strerror(errno));
    return false;
  }
  if (const int holder = lock_for_writing(fd.fd)) {
    // The holder wrote its name into the file when it took the lock.
    char who[64] = "";
    const ssize_t got = pread(fd.fd, who, sizeof who - 1, 0);
    who[got > 0 ? got : 0] = '\0';
    who[std::strcspn(who, "\n")] = '\0';
    std::snprintf(msg, n, "log directory %s is in use by %s, pid %d", dir, who[0] ? who : "another program", holder);
    return false;
  }
  char line[96];
  const int len = std::snprintf(line, sizeof line, "%s\n", program);
  if (ftruncate(fd.fd, 0) != 0 || pwrite(fd.fd, line, static_cast<size_t>(len), 0) != len) {
    std::snprintf(msg, n, "cannot write the lock of the log directory %s: %s", dir, std::strerror(errno));
    return false;
  }
  dir_lock.reset(fd.release());
  return true;
}

void log_dir_unlock() { dir_lock.reset(); }

// Writes what was held before the first file at the start of the file just
// opened, and tells how much could not be held.
static void write_held() {
  opened_any = true;
  if (hold_lost > 0) tell(LOG_NOTE::kHeldLost, rowafilename, 0);
  const size_t first = std::min(hold_len, kLogHoldBytes - hold_first);
  const size_t len = hold_len;
  hold_len = 0;
  log_write(hold_buf + hold_first, first);
  log_write(hold_buf, len - first);
  hold_first = 0;
  hold_lost = 0;
}

// Opens rowafilename to append to what it holds, locked for writing, and
// tells how; false, with the note told, when it cannot be.
static bool open_for_append() {
  // A file of this hour from an earlier run (a restart within the hour)
  // keeps its bytes; the new ones follow them.
  struct stat st;
  const bool exists = stat(rowafilename, &st) == 0;
  if (exists && log_is_source(rowafilename)) {
    tell(LOG_NOTE::kRefused, rowafilename, 0);
    return false;
  }
  int writer = 0;
  FILE* stream = log_open_locked(rowafilename, true, &writer);
  if (!stream) {
    if (writer)
      tell(LOG_NOTE::kInUse, rowafilename, writer);
    else
      tell(LOG_NOTE::kOpenFailed, rowafilename, errno);
    return false;
  }
  rowastream = stream;
  tell(exists ? LOG_NOTE::kAppending : LOG_NOTE::kOpened, rowafilename, 0);
  return true;
}

bool log_reopen() {
  if (!rowastream) return false;
  if (const int err = log_close_stream(&rowastream, rowafilename)) {
    tell(LOG_NOTE::kCloseFailed, rowafilename, err);
    return false;
  }
  tell(LOG_NOTE::kClosed, rowafilename, 0);
  return open_for_append();
}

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
  hold_first = hold_len = 0;
  hold_lost = 0;
  opened_any = false;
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

  if (open_for_append() && !opened_any) write_held();
}
