#include "station/station_log.h"

#include <stdio_ext.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "monitor/event_buffer.h"
#include "platform/clock.h"
#include "platform/fd_holder.h"
#include "protocol/unpack.h"
#include "rawlog/log_upkeep.h"
#include "rawlog/rawlog.h"
#include "rawlog/stream_index.h"
#include "serial/serial.h"
#include "station/receiver_stream.h"
#include "station/say.h"
#include "station/service_loop.h"

constexpr uint8_t kTimeReportCode = 0x41;
// How long written bytes may wait in the stream's buffer (the log's rule).
constexpr uint32_t kWriteOutMs = 250;

static char log_dir[kFilenameSize];
static bool compressing = false;
static double keep_days = 0;
// Between the note of a new hour and the opening of its file: a file closed
// then is an hour's file done with.
static bool switching = false;

// Where the stream lies in the files, and where this run's stream began;
// a run that ends before its stream began (a port it could not have)
// leaves the index as it found it.
static STREAM_INDEX stream_index;
static uint64_t run_start = 0;
static bool run_begun = false;

// Bytes went into the stream's buffer since it was last written out.
static bool unwritten = false;
static uint32_t unwritten_since_ms = 0;

// What the upkeep did, for the watcher: told from the compressing thread
// too, so it waits under a lock until the main flow, woken by
// `upkeep_wake`, takes it.
struct UPKEEP_DONE {
  UPKEEP_NOTE note;
  char name[kFilenameSize + 8];
};
static std::mutex upkeep_lock;
static UPKEEP_DONE upkeep_done[kCompressQueueMax];
static int upkeep_waiting = 0;
static FD_HOLDER upkeep_wake;
static void (*upkeep_watcher)(UPKEEP_NOTE note, const char* name) = nullptr;

static void upkeep_tell(UPKEEP_NOTE note, const char* name, const char* line) {
  say(upkeep_failed(note) ? SAY_LEVEL::kError : SAY_LEVEL::kInfo, "%s", line);
  {
    std::lock_guard<std::mutex> hold(upkeep_lock);
    // A burst beyond the room (the first removal of months of old logs)
    // keeps its lines, said above, but not all its events.
    if (upkeep_waiting == kCompressQueueMax) return;
    UPKEEP_DONE& d = upkeep_done[upkeep_waiting++];
    d.note = note;
    std::snprintf(d.name, sizeof d.name, "%s", name);
  }
  // An eventfd's count refuses only an overflow, and a count that large
  // wakes the loop all the same.
  const uint64_t one = 1;
  const ssize_t woken = write(upkeep_wake.fd, &one, sizeof one);
  (void)woken;
}

static void on_upkeep_wake(int fd, short, void*) {
  uint64_t count;
  if (read(fd, &count, sizeof count) < 0) return;
  static UPKEEP_DONE done[kCompressQueueMax];
  int n;
  {
    std::lock_guard<std::mutex> hold(upkeep_lock);
    n = upkeep_waiting;
    std::memcpy(done, upkeep_done, static_cast<size_t>(n) * sizeof done[0]);
    upkeep_waiting = 0;
  }
  for (int i = 0; i < n; ++i)
    if (upkeep_watcher) upkeep_watcher(done[i].note, done[i].name);
}

static void remove_old() {
  if (keep_days > 0) remove_old_logs(log_dir, keep_days, rowastream ? rowafilename : "", upkeep_tell);
}

// The hour's file just closed is compressed; then, with the new hour's file
// open, files beyond the days kept go.
static void upkeep(LOG_NOTE note, const char* name) {
  if (note == LOG_NOTE::kNewHour) {
    switching = true;
    return;
  }
  if (!switching) return;
  if (note == LOG_NOTE::kClosed && compressing) compress_queue(name);
  if (note != LOG_NOTE::kClosed) {
    switching = false;
    remove_old();
  }
}

// A failure to save is not said: the log goes on as before, and the next
// run counts its stream from 0 as on a new directory.
static void save_index() { stream_index_save(log_dir, &stream_index); }

// The file `name` just (re)opened: its end on the disk is the place of the
// stream before the bytes still to come into it, those held for a first
// file and those its stream's buffer holds (a file made anew under the
// buffer).
static void mark_file(const char* name) {
  struct stat st;
  if (!rowastream || fstat(fileno(rowastream), &st) != 0) return;
  const uint64_t coming = log_held_bytes() + __fpending(rowastream);
  const uint64_t pos = stream_position() > coming ? stream_position() - coming : 0;
  stream_index_mark(&stream_index, name, static_cast<unsigned long long>(st.st_size), pos, run_start);
  save_index();
}

static void (*note_watcher)(LOG_NOTE note, const char* name, int err) = nullptr;

void station_log_watch(void (*watch)(LOG_NOTE note, const char* name, int err),
                       void (*upkeep)(UPKEEP_NOTE note, const char* name)) {
  note_watcher = watch;
  upkeep_watcher = upkeep;
}

static void on_note(LOG_NOTE note, const char* name, int err) {
  upkeep(note, name);
  if (note == LOG_NOTE::kOpened || note == LOG_NOTE::kAppending || note == LOG_NOTE::kRecreated) mark_file(name);
  if (note_watcher) note_watcher(note, name, err);
  char line[kFilenameSize + 160];
  log_note_line(note, name, err, line, sizeof line);
  if (line[0] == '\0') return;
  switch (note) {
    case LOG_NOTE::kCloseFailed:
    case LOG_NOTE::kOpenFailed:
    case LOG_NOTE::kWriteFailed:
    case LOG_NOTE::kInUse:
      say(SAY_LEVEL::kError, "%s", line);
      return;
    case LOG_NOTE::kRefused:
    case LOG_NOTE::kHeldLost:
      say(SAY_LEVEL::kWarning, "%s", line);
      return;
    default:
      say(SAY_LEVEL::kInfo, "%s", line);
      return;
  }
}

static const char* source_path() { return serial_device_path(1); }

static const LOG_HOOKS hooks = {on_note, source_path};

static void note_unwritten() {
  if (unwritten || !rowastream) return;
  unwritten = true;
  unwritten_since_ms = clock_ms();
}

static void on_bytes(const uint8_t* bytes, size_t n, size_t, uint64_t) {
  log_write(bytes, n);
  note_unwritten();
}

static void on_packet(const ROWAPKT* pkt, uint64_t, uint64_t) {
  float time_of_week, utc_offset;
  int16_t week_num;
  if (pkt->code == kTimeReportCode && rpt_0x41(pkt, &time_of_week, &utc_offset, &week_num) == 0)
    open_auto_file(time_of_week + week_num * kGpsWeekSeconds);
  // A first file starts with the bytes held for it.
  note_unwritten();
}

static int write_out_wait_ms(uint32_t now) {
  return unwritten ? loop_due_in_ms(now, unwritten_since_ms, kWriteOutMs) : -1;
}

static void write_out_tick(uint32_t) {
  unwritten = false;
  log_write_out();
}

// After a burst the bytes wait at most kWriteOutMs, so a reader of the file
// sees each report soon, while a steady stream costs one write a quarter
// second rather than one for every chunk the line delivers.
static const LOOP_CLOCK write_out_clock = {write_out_wait_ms, write_out_tick};

static const STREAM_OBSERVER observer = {on_bytes, on_packet, nullptr};

const STREAM_OBSERVER* station_log_observer() { return &observer; }

bool station_log_start(const char* dir, bool compress, double days, char* err, size_t errlen) {
  log_reset();
  std::snprintf(log_dir, sizeof log_dir, "%s", dir ? dir : "");
  keep_days = days;
  switching = false;
  if (!log_set_dir(dir)) {
    std::snprintf(err, errlen, "the log directory name %s is too long", dir);
    return false;
  }
  if (!log_dir_lock("rowastation", err, errlen)) return false;
  upkeep_waiting = 0;
  upkeep_wake.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (upkeep_wake.fd < 0 || !loop_watch(upkeep_wake.fd, POLLIN, on_upkeep_wake, nullptr)) {
    std::snprintf(err, errlen, "cannot watch the log's upkeep: %s", std::strerror(errno));
    upkeep_wake.reset();
    log_dir_unlock();
    return false;
  }
  log_set_hooks(&hooks);
  rowafiletype = 2;
  unwritten = false;
  loop_add_clock(&write_out_clock);
  compressing = compress;
  if (compress && !compress_start(upkeep_tell, err, errlen)) {
    loop_unwatch(upkeep_wake.fd);
    upkeep_wake.reset();
    log_dir_unlock();
    return false;
  }
  remove_old();
  stream_index_load(log_dir, &stream_index);
  run_start = 0;
  run_begun = false;
  return true;
}

STREAM_TAIL station_log_tail(unsigned long long want) {
  const STREAM_TAIL tail = stream_index_tail(log_dir, &stream_index, want);
  run_start = tail.next;
  // Should this run end without a stop, the next knows it crashed.
  stream_index_run(&stream_index, run_start);
  run_begun = true;
  save_index();
  return tail;
}

bool station_log_replay(const STREAM_TAIL& tail, unsigned long long from,
                        void (*take)(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh)) {
  return stream_index_read(log_dir, &stream_index, tail, from, take);
}

void station_log_reopen() {
  if (!rowastream) {
    say(SAY_LEVEL::kInfo, "reopen asked for with no log file open");
    return;
  }
  unwritten = false;
  log_reopen();
}

const char* station_log_file() { return rowastream ? rowafilename : ""; }

bool station_log_stop() {
  // Without a time report there is no hour to name a file by.
  if (const size_t held = log_held_bytes())
    say(SAY_LEVEL::kWarning, "%zu bytes received are not logged: no time report came to open a file", held);
  const bool complete = log_close();
  if (!complete) say(SAY_LEVEL::kError, "the log of this run is incomplete: see the log error said before");
  // The next run goes on from here, after the events noted here.
  if (run_begun) {
    stream_index_stop(&stream_index, stream_position(), events_at(stream_position()));
    save_index();
  }
  compress_stop();
  loop_unwatch(upkeep_wake.fd);
  upkeep_wake.reset();
  log_dir_unlock();
  return complete;
}
