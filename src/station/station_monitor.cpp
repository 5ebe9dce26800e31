#include "station/station_monitor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "monitor/event_buffer.h"
#include "monitor/history.h"
#include "monitor/http_routes.h"
#include "monitor/receiver_poll.h"
#include "monitor/station_state.h"
#include "monitor/wander.h"
#include "platform/clock.h"
#include "serial/serial.h"
#include "station/consoles.h"
#include "station/receiver_stream.h"
#include "station/service_loop.h"
#include "station/station_log.h"

namespace {

// The station's own facts are looked at this often while nothing arrives,
// so a lost receiver shows within half a second.
constexpr uint32_t kFactsMs = 500;
// Event streams are woken at most this often: a few wake-ups a second
// cost the station little, one for every read from the line would cost
// more than the rest of the monitoring.
constexpr uint32_t kWakeMs = 200;
// The page's history and the fix's changes are looked at once a second,
// also while the receiver is silent, so a lost span shows.
constexpr uint32_t kPageMs = 1000;
// The state is pushed to the pages following the station's events this
// often, so none of them has to ask for it.
constexpr uint32_t kStateMs = 2000;

MON_LINE line_seen;
uint32_t consoles_seen;
unsigned long long dropped_seen;
uint32_t facts_ms;
bool wake_pending;
uint32_t wake_ms;

void wake_streams(uint32_t now_ms) {
  events_flush();
  wake_pending = false;
  wake_ms = now_ms;
}

// Wakes the event streams now, or once kWakeMs have passed since the last.
void wake_soon(uint32_t now_ms) {
  if (now_ms - wake_ms >= kWakeMs) {
    wake_streams(now_ms);
  } else {
    wake_pending = true;
  }
}
uint32_t page_ms;
double stale_s;
int fix_seen;
MON_STATE page_snapshot;

// The log's bytes of this run: those of the files closed, and the open
// file's since it was opened (a file appended to starts at its old end).
struct LOG_COUNT {
  unsigned long long closed_bytes;
  long open_base;
  long open_pos;
  uint32_t errors;
};
LOG_COUNT log_count;
MON_LOG log_seen;

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The log's notes come while the stream hands a time report over, before
// the report itself is noted; their events wait until it is, so that a
// report's id is its place alone ("P"), as a replay of the log, which
// holds no station events, gives it again.
constexpr int kLogEventsMax = 8;
struct LOG_EVENT {
  const char* what;
  char file[kFilenameSize];
  uint64_t pos;
};
LOG_EVENT log_events[kLogEventsMax];
int log_events_waiting;

void note_log_events() {
  for (int i = 0; i < log_events_waiting; ++i)
    events_note_station("log", log_events[i].what, log_events[i].file, log_events[i].pos);
  log_events_waiting = 0;
}

void on_log_note(LOG_NOTE note, const char* name, int) {
  const char* what = nullptr;
  const char* file;
  long size;
  switch (note) {
    case LOG_NOTE::kOpened:
    case LOG_NOTE::kAppending:
      log_count.open_base = log_file_status(&file, &size) ? size : 0;
      log_count.open_pos = log_count.open_base;
      what = note == LOG_NOTE::kOpened ? "opened" : "appending";
      break;
    case LOG_NOTE::kClosed:
      log_count.closed_bytes += static_cast<unsigned long long>(log_count.open_pos - log_count.open_base);
      log_count.open_base = log_count.open_pos = 0;
      what = "closed";
      break;
    case LOG_NOTE::kWriteFailed:
    case LOG_NOTE::kOpenFailed:
    case LOG_NOTE::kCloseFailed:
      ++log_count.errors;
      what = note == LOG_NOTE::kWriteFailed  ? "write failed"
             : note == LOG_NOTE::kOpenFailed ? "open failed"
                                             : "close failed";
      break;
    default:
      return;
  }
  if (log_events_waiting == kLogEventsMax) note_log_events();
  LOG_EVENT& e = log_events[log_events_waiting++];
  e.what = what;
  std::snprintf(e.file, sizeof e.file, "%s", base_name(name));
  e.pos = stream_position();
}

// What the log's upkeep did, as log events: they come from the loop, never
// inside a report's handling, so they are noted at once.
void on_upkeep(UPKEEP_NOTE note, const char* name) {
  const char* what = note == UPKEEP_NOTE::kCompressed       ? "compressed"
                     : note == UPKEEP_NOTE::kCompressFailed ? "compress failed"
                     : note == UPKEEP_NOTE::kRemoved        ? "removed"
                                                            : "remove failed";
  events_note_station("log", what, base_name(name), stream_position());
}

void note_log() {
  MON_LOG log = {};
  const char* file;
  long size;
  if (log_file_status(&file, &size)) {
    log_count.open_pos = size;
    std::snprintf(log.current, sizeof log.current, "%s", base_name(file));
  }
  log.bytes_written =
      log_count.closed_bytes + static_cast<unsigned long long>(log_count.open_pos - log_count.open_base);
  log.write_errors = log_count.errors;
  if (log.bytes_written == log_seen.bytes_written && log.write_errors == log_seen.write_errors &&
      std::strcmp(log.current, log_seen.current) == 0) {
    return;
  }
  log_seen = log;
  mon_note_log(log);
}

// When the last bytes were handed over: a packet comes right after its
// last byte, so its report is stamped with the same reading of the clock.
uint32_t bytes_ms;

void on_bytes(const uint8_t* bytes, size_t n, size_t, uint64_t) {
  bytes_ms = clock_ms();
  mon_note_bytes(n, bytes_ms);
  wander_note_bytes(bytes, n);
}

void on_packet(const ROWAPKT* pkt, uint64_t start_pos, uint64_t end_pos) {
  mon_note_report(pkt, bytes_ms);
  events_note_report(pkt, start_pos, end_pos);
  note_log_events();
}

// Notes what changed of the line and the consoles, with an event for each
// change a watcher wants to see.
void note_facts() {
  const SERIAL_LOSSES losses = serial_losses();
  const MON_LINE line = {serial_connected() != 0, serial_loss_count(), serial_back_count(),
                         losses.overrun,          losses.framing,      losses.parity};
  if (std::memcmp(&line, &line_seen, sizeof line) != 0) {
    if (line.connected != line_seen.connected) {
      events_note_station("link", line.connected ? "connected" : "lost", serial_device_label(1), stream_position());
    }
    line_seen = line;
    mon_note_line(line);
  }
  const uint32_t attached = static_cast<uint32_t>(consoles_attached());
  const unsigned long long dropped = consoles_dropped();
  if (attached != consoles_seen || dropped != dropped_seen) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%u attached, %llu dropped", attached, dropped);
    const char* what = dropped != dropped_seen ? "dropped" : attached > consoles_seen ? "attached" : "left";
    events_note_station("console", what, detail, stream_position());
    consoles_seen = attached;
    dropped_seen = dropped;
    mon_note_consoles(attached, dropped);
  }
}

// The log's size is asked on the facts clock only: asking it is a system
// call, and a flush comes with every batch read from the line.
void on_flush() {
  note_log_events();
  note_facts();
  mon_flush();
  wake_soon(clock_ms());
}

const STREAM_OBSERVER observer = {on_bytes, on_packet, on_flush};

int facts_wait_ms(uint32_t now_ms) { return loop_due_in_ms(now_ms, facts_ms, kFactsMs); }

void facts_tick(uint32_t now_ms) {
  facts_ms = now_ms;
  note_log_events();
  note_facts();
  note_log();
  wake_soon(now_ms);
}

int wake_wait_ms(uint32_t now_ms) {
  return wake_pending ? loop_due_in_ms(now_ms, wake_ms, kWakeMs) : -1;
}

void wake_tick(uint32_t now_ms) { wake_streams(now_ms); }

int page_wait_ms(uint32_t now_ms) { return loop_due_in_ms(now_ms, page_ms, kPageMs); }

// A fix lost (its reports gone stale or the receiver saying it has none)
// and a fix back are events of their own, for watchers of the stream.
void note_fix(int dims) {
  if (dims == fix_seen) return;
  const char* what = dims == 0 ? "lost" : fix_seen == 0 ? "back" : "changed";
  events_note_station("fix", what, dims == 3 ? "3-D" : dims == 2 ? "2-D" : "none", stream_position());
  fix_seen = dims;
}

void page_tick(uint32_t now_ms) {
  page_ms = now_ms;
  mon_snapshot(&page_snapshot);
  note_fix(mon_fix_dimensions(&page_snapshot, now_ms, stale_s));
  timespec wall;
  clock_gettime(CLOCK_REALTIME, &wall);
  history_tick(&page_snapshot, now_ms, static_cast<double>(wall.tv_sec) + wall.tv_nsec / 1e9, stale_s);
}

uint32_t state_ms;

int state_wait_ms(uint32_t now_ms) { return loop_due_in_ms(now_ms, state_ms, kStateMs); }

void state_tick(uint32_t now_ms) {
  state_ms = now_ms;
  http_push_state();
}

bool send_question(const ROWAPKT* pkt) {
  if (!stream_send_packet(pkt)) return false;
  mon_note_sent();
  return true;
}

const LOOP_CLOCK facts_clock = {facts_wait_ms, facts_tick};
const LOOP_CLOCK poll_clock = {poll_wait_ms, poll_tick};
const LOOP_CLOCK wake_clock = {wake_wait_ms, wake_tick};
const LOOP_CLOCK page_clock = {page_wait_ms, page_tick};
const LOOP_CLOCK state_clock = {state_wait_ms, state_tick};

}  // namespace

MONITOR_OPTIONS monitor_default_options() {
  MONITOR_OPTIONS o;
  if (gethostname(o.name, sizeof o.name) != 0 || !o.name[0]) std::snprintf(o.name, sizeof o.name, "rowastation");
  o.name[sizeof o.name - 1] = '\0';
  o.http = false;
  o.address = http_default_options();
  o.stale_s = 10;
  o.poll_s = 5;
  return o;
}

bool monitor_start(const MONITOR_OPTIONS& o, const char* device, const char* log_dir, char* where, size_t wherelen,
                   char* err, size_t errlen) {
  where[0] = '\0';
  mon_reset(device);
  mon_note_name(o.name);
  events_reset(kEventLimits);
  history_reset();
  wander_reset();
  stale_s = o.stale_s;
  fix_seen = 0;
  line_seen = {};
  consoles_seen = 0;
  dropped_seen = 0;
  if (!o.http) return true;
  // Room for the HTTP port's connections beside the station's own
  // descriptors, where the hard limit allows it (a service manager often
  // sets a soft limit of 1024).
  rlimit files;
  const rlim_t wanted = o.address.max_connections + 256;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
    files.rlim_cur = files.rlim_max < wanted ? files.rlim_max : wanted;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  http_routes_setup(o.stale_s, log_dir);
  if (!http_start(o.address, err, errlen)) return false;
  log_count = {};
  log_seen = {};
  log_events_waiting = 0;
  station_log_watch(on_log_note, on_upkeep);
  facts_ms = clock_ms();
  loop_add_clock(&facts_clock);
  poll_setup(o.poll_s, send_question);
  loop_add_clock(&poll_clock);
  wake_pending = false;
  wake_ms = clock_ms();
  loop_add_clock(&wake_clock);
  page_ms = clock_ms() - kPageMs;
  loop_add_clock(&page_clock);
  state_ms = clock_ms();
  loop_add_clock(&state_clock);
  const bool v6 = std::strchr(o.address.host, ':') != nullptr;
  std::snprintf(where, wherelen, ", HTTP on %s%s%s:%u", v6 ? "[" : "", o.address.host, v6 ? "]" : "", http_port());
  return true;
}

const STREAM_OBSERVER* monitor_observer() { return &observer; }

void monitor_stop() {
  station_log_watch(nullptr, nullptr);
  http_stop();
}
