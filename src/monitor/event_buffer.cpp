#include "monitor/event_buffer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "display/gps_clock.h"
#include "display/json_line.h"
#include "display/rpt_json.h"

namespace {

constexpr int kSubBits = 16;
constexpr unsigned kSubMax = (1u << kSubBits) - 1;

struct SLOT {
  EVENT_KEY key;
  size_t off, len;
  bool report;
};

// Frames are laid end to end in `bytes`; a frame that does not fit before
// the end starts again at 0, so every frame is one contiguous copy.
char bytes[kEventLimits.bytes];
SLOT slots[kEventLimits.events];
EVENT_LIMITS limits = kEventLimits;
size_t first, count;  // the oldest slot and how many are kept
size_t write_off;
bool evicted;
// An event left for lack of room since the buffer was last emptied.
bool overflowed;
EVENT_KEY evicted_newest;
EVENT_KEY newest;
// Every place up to here is known: the end of the events replayed from
// earlier runs, whose station events the buffer does not hold.
EVENT_KEY settled;
std::mutex lock;
std::atomic<void (*)(bool)> wake_hook{nullptr};
// Events were added since the last flush, and station events among them
// (written by the adding thread).
bool added, station_added;

// The latest station events as JSON objects with their time, for
// events_recent_json; under `lock`.
constexpr size_t kRecentSize = 512;
struct RECENT {
  double t;
  char json[kRecentSize];
} recent[kRecentEvents];
int recent_first, recent_count;

// Written by the adding thread only.
GPS_CLOCK stream_clock;
JSON_LINE line;

SLOT& oldest() { return slots[first]; }

void evict() {
  evicted = overflowed = true;
  evicted_newest = oldest().key;
  first = (first + 1) % limits.events;
  --count;
}

bool overlaps(const SLOT& s, size_t off, size_t len) { return s.off < off + len && off < s.off + s.len; }

// Appends the decimal digits of `v` at `s`; returns the end.
char* put_digits(char* s, unsigned long long v) {
  char rev[20];
  int n = 0;
  do {
    rev[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *s++ = rev[--n];
  return s;
}

// Writes the id of `key` ("P" or "P.N") into `s` (room for 32) with its
// closing 0; returns its length. Every event is framed with one, so it is
// written without the formatted-output machinery.
size_t format_id(EVENT_KEY key, char* s, size_t = 32) {
  char* end = put_digits(s, key >> kSubBits);
  if (const unsigned sub = static_cast<unsigned>(key & kSubMax)) {
    *end++ = '.';
    end = put_digits(end, sub);
  }
  *end = '\0';
  return static_cast<size_t>(end - s);
}

// Appends `n` bytes of `text` at `d`; returns the end.
char* put(char* d, const char* text, size_t n) {
  std::memcpy(d, text, n);
  return d + n;
}

// Stores one frame "id/event/data" whose data is `json` (`json_len`
// bytes, without its line feed).
void add(EVENT_KEY key, const char* type, const char* json, size_t json_len, bool report) {
  char head[96];
  char* h = put(head, "id: ", 4);
  h += format_id(key, h);
  h = put(h, "\nevent: ", 8);
  h = put(h, type, std::strlen(type));
  h = put(h, "\ndata: ", 7);
  const size_t head_len = static_cast<size_t>(h - head);
  const size_t len = head_len + json_len + 2;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (len > limits.bytes) return;
    if (write_off + len > limits.bytes) {
      // The frames left between here and the end are the oldest of all.
      while (count && oldest().off >= write_off) evict();
      write_off = 0;
    }
    while (count && (count == limits.events || overlaps(oldest(), write_off, len))) evict();
    char* d = bytes + write_off;
    std::memcpy(d, head, head_len);
    std::memcpy(d + head_len, json, json_len);
    std::memcpy(d + head_len + json_len, "\n\n", 2);
    slots[(first + count) % limits.events] = {key, write_off, len, report};
    ++count;
    write_off += len;
    newest = key;
  }
  added = true;
  station_added = station_added || !report;
}

// The next key at stream place `pos`: a report's own, or the next free
// station event's behind the newest.
EVENT_KEY key_at(unsigned long long pos, bool report) {
  const EVENT_KEY base = static_cast<EVENT_KEY>(pos) << kSubBits;
  if (report) return base > newest ? base : newest + 1;
  return newest >= base ? newest + 1 : base + 1;
}

size_t json_length(const JSON_LINE* l, size_t n) { return n > 0 && l->buf[n - 1] == '\n' ? n - 1 : n; }

}  // namespace

void events_reset(EVENT_LIMITS l) {
  std::lock_guard<std::mutex> hold(lock);
  limits.bytes = l.bytes < kEventLimits.bytes ? l.bytes : kEventLimits.bytes;
  limits.events = l.events < kEventLimits.events ? l.events : kEventLimits.events;
  if (limits.events == 0) limits.events = 1;
  first = count = write_off = 0;
  recent_first = recent_count = 0;
  evicted = overflowed = false;
  evicted_newest = newest = settled = 0;
  stream_clock = {};
  added = station_added = false;
}

void events_resume(unsigned long long from) {
  std::lock_guard<std::mutex> hold(lock);
  first = count = write_off = 0;
  evicted = from > 0;
  overflowed = false;
  evicted_newest = newest = settled = static_cast<EVENT_KEY>(from) << kSubBits;
  stream_clock = {};
}

bool events_overflowed() {
  std::lock_guard<std::mutex> hold(lock);
  return overflowed;
}

void events_resumed(unsigned long long end, unsigned end_events) {
  std::lock_guard<std::mutex> hold(lock);
  const EVENT_KEY last = (static_cast<EVENT_KEY>(end) << kSubBits) | (end_events < kSubMax ? end_events : kSubMax);
  if (last > settled) settled = last;
  if (last > newest) newest = last;
}

unsigned events_at(unsigned long long pos) {
  std::lock_guard<std::mutex> hold(lock);
  return newest >> kSubBits == pos ? static_cast<unsigned>(newest & kSubMax) : 0;
}

void events_note_time(const ROWAPKT* rpt) { gps_clock_update(&stream_clock, rpt); }

void events_note_report(const ROWAPKT* rpt, unsigned long long stream_start, unsigned long long stream_end) {
  // A time report's own time is completed from itself, as rowadump does.
  gps_clock_update(&stream_clock, rpt);
  line.clock = &stream_clock;
  json_begin(&line);
  json_uint(&line, "offset", stream_start);
  rpt_json(rpt, &line);
  const size_t n = json_end(&line, static_cast<long long>(stream_start));
  add(key_at(stream_end, true), "report", line.buf, json_length(&line, n), true);
}

void events_note_station(const char* type, const char* what, const char* detail, unsigned long long stream_pos) {
  json_begin(&line);
  json_str(&line, "type", type);
  json_str(&line, "event", what);
  if (detail) json_utf8(&line, "detail", detail);
  const size_t n = json_end(&line, static_cast<long long>(stream_pos));
  const size_t len = json_length(&line, n);
  {
    std::lock_guard<std::mutex> hold(lock);
    RECENT& r = recent[(recent_first + recent_count) % kRecentEvents];
    if (recent_count < kRecentEvents) {
      ++recent_count;
    } else {
      recent_first = (recent_first + 1) % kRecentEvents;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    r.t = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    // An event too long for its slot (a console's long detail) is kept
    // without the detail rather than cut inside its JSON.
    if (len < kRecentSize) {
      std::memcpy(r.json, line.buf, len);
      r.json[len] = '\0';
    } else {
      std::snprintf(r.json, sizeof r.json, "{\"type\":\"%.64s\",\"event\":\"%.64s\"}", type, what);
    }
  }
  add(key_at(stream_pos, false), type, line.buf, len, false);
}

void events_recent_json(TEXT_OUT* out) {
  std::lock_guard<std::mutex> hold(lock);
  out_bytes(out, "[", 1);
  for (int i = 0; i < recent_count; ++i) {
    const RECENT& r = recent[(recent_first + i) % kRecentEvents];
    // {"t":…, then the event's own members.
    out_printf(out, "%s{\"t\":%.3f,%s", i ? "," : "", r.t, r.json + 1);
  }
  out_bytes(out, "]", 1);
}

void events_on_add(void (*wake)(bool station)) { wake_hook = wake; }

void events_flush() {
  if (!added) return;
  const bool station = station_added;
  added = station_added = false;
  if (void (*wake)(bool) = wake_hook.load()) wake(station);
}

bool event_key_parse(const char* id, EVENT_KEY* key) {
  if (*id < '0' || *id > '9') return false;
  char* end;
  errno = 0;
  const unsigned long long pos = strtoull(id, &end, 10);
  if (errno || pos >> (64 - kSubBits)) return false;
  unsigned long long sub = 0;
  if (*end == '.') {
    const char* s = end + 1;
    if (*s < '0' || *s > '9') return false;
    sub = strtoull(s, &end, 10);
    if (errno || sub > kSubMax) return false;
  }
  if (*end) return false;
  *key = (static_cast<EVENT_KEY>(pos) << kSubBits) | sub;
  return true;
}

namespace {

// The index of the first kept event after `key`, by binary search.
size_t first_after(EVENT_KEY key) {
  size_t lo = 0, hi = count;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (slots[(first + mid) % limits.events].key <= key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// True when `key` is a place this buffer gave out: before every event, an
// event kept, or one that has left.
bool known(EVENT_KEY key) {
  if (key == 0 || key <= settled) return true;
  if (count == 0 || key < oldest().key) return evicted && key <= evicted_newest;
  const size_t i = first_after(key);
  return i > 0 && slots[(first + i - 1) % limits.events].key == key;
}

// One "gap" frame with id `id`: the events from `from` to `to` are lost,
// `bytes` stream bytes of them, or an unknown number (-1).
EVENT_READ gap(char* dst, size_t cap, size_t* len, EVENT_KEY id, EVENT_KEY from, EVENT_KEY to, long long bytes) {
  char id_text[32], from_text[32], to_text[32], bytes_text[24];
  format_id(id, id_text, sizeof id_text);
  format_id(from, from_text, sizeof from_text);
  format_id(to, to_text, sizeof to_text);
  if (bytes < 0) {
    std::strcpy(bytes_text, "null");
  } else {
    snprintf(bytes_text, sizeof bytes_text, "%lld", bytes);
  }
  const int n = snprintf(dst, cap,
                         "id: %s\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"%s\",\"to\":\"%s\","
                         "\"stream_bytes\":%s}\n\n",
                         id_text, from_text, to_text, bytes_text);
  if (n < 0 || static_cast<size_t>(n) >= cap) return kEventsNone;
  *len = static_cast<size_t>(n);
  return kEventsGap;
}

}  // namespace

EVENT_READ events_read(EVENT_KEY* after, char* dst, size_t cap, size_t* len, EVENT_KINDS kinds) {
  std::lock_guard<std::mutex> hold(lock);
  *len = 0;
  const EVENT_KEY oldest_key = count ? oldest().key : newest + 1;
  if (!known(*after)) {
    // An id this buffer never gave: one of a run whose last bytes the log
    // lost, or no id of ours. What came between is not known; every event
    // kept follows.
    const EVENT_KEY from = *after;
    *after = evicted ? evicted_newest : 0;
    return gap(dst, cap, len, *after, from, oldest_key, -1);
  }
  if (evicted && *after < evicted_newest) {
    const long long bytes = static_cast<long long>((evicted_newest >> kSubBits) - (*after >> kSubBits));
    const EVENT_KEY from = *after;
    *after = evicted_newest;
    return gap(dst, cap, len, evicted_newest, from, oldest_key, bytes);
  }
  for (size_t i = first_after(*after); i < count; ++i) {
    const SLOT& s = slots[(first + i) % limits.events];
    if (s.report && kinds == kEventsStation) {
      *after = s.key;
      continue;
    }
    if (*len + s.len > cap) break;
    std::memcpy(dst + *len, bytes + s.off, s.len);
    *len += s.len;
    *after = s.key;
  }
  return *len ? kEventsCopied : kEventsNone;
}

EVENT_KEY events_newest() {
  std::lock_guard<std::mutex> hold(lock);
  return newest;
}
