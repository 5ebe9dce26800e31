/*
 * Turns a parsed request into a filled HTTP_REPLY: a status, a content type and a body that is
 * text, a stretch of an open log file, a page asset or a place in the event sequence. http_route
 * picks the handler by path, and the handlers only describe the body; sending it is the caller's
 * part. Generated documents share the one buffer `text`, and the reply points into it, so a reply
 * must be sent before the next call and calls must not overlap. http_routes_setup comes first, as
 * the uptime is counted from it.
 */
#include "monitor/http_routes.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "monitor/history.h"
#include "monitor/log_listing.h"
#include "monitor/metrics_text.h"
#include "monitor/state_json.h"
#include "monitor/station_state.h"
#include "monitor/wander.h"
#include "platform/clock.h"
#include "webpage/assets.h"

namespace {

// An hour of history with a dozen satellites a sample is some 300 KB.
constexpr size_t kTextSize = 1024 * 1024;
constexpr const char* kJson = "application/json";

double stale_limit_s = 10;
char log_dir[4096] = ".";
char text[kTextSize];
MON_STATE snapshot;
LOG_ENTRY listing[kLogListMax];

double started_s;

double seconds_of(clockid_t which) {
  timespec ts;
  clock_gettime(which, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double wall_now() { return seconds_of(CLOCK_REALTIME); }

void reply_message(HTTP_REPLY* r, int status, const char* message);

void reply_text(HTTP_REPLY* r, int status, const char* type, const TEXT_OUT& out) {
  // A document cut short would be read as a whole one.
  if (out.overflow) {
    // The message is written over the cut document in the same buffer; it is short enough to fit,
    // so the two functions call each other only once.
    reply_message(r, 500, "the reply is larger than the station's buffer");
    return;
  }
  r->status = status;
  r->content_type = type;
  r->body = kBodyText;
  r->text = out.buf;
  r->text_len = out.len;
}

void reply_message(HTTP_REPLY* r, int status, const char* message) {
  TEXT_OUT out = text_out(text, sizeof text);
  out_printf(&out, "%s\n", message);
  reply_text(r, status, "text/plain; charset=utf-8", out);
}

// Reads one decimal number of `s` up to `end`; false when there is none or
// it does not fit.
bool number(const char* s, const char* end, off_t* v) {
  if (s == end) return false;
  unsigned long long n = 0;
  for (; s < end; ++s) {
    if (*s < '0' || *s > '9') return false;
    // Taking 9 off first leaves room for whichever digit follows. The largest `n` let through is
    // 922337203685477579, which grows to at most 9223372036854775799, still below INT64_MAX.
    if (n > (static_cast<unsigned long long>(INT64_MAX) - 9) / 10) return false;
    n = n * 10 + static_cast<unsigned>(*s - '0');
  }
  *v = static_cast<off_t>(n);
  return true;
}

void log_file(const char* name, const char* range, HTTP_REPLY* r) {
  LOG_ENTRY entry;
  const int fd = log_listed_open(log_dir, name, &entry);
  if (fd < 0) {
    reply_message(r, 404, "no such log file");
    return;
  }
  r->status = 200;
  r->content_type = "application/octet-stream";
  r->body = kBodyFile;
  // The open descriptor passes to the reply and is not closed here, even when the range below
  // turns out unsatisfiable and the length becomes 0.
  r->fd = fd;
  r->offset = 0;
  r->length = entry.size;
  if (!range) return;
  off_t first, length;
  bool unsatisfiable = false;
  // A range that is neither readable nor unsatisfiable changes nothing, so the client gets the
  // whole file with status 200.
  if (http_range(range, entry.size, &first, &length, &unsatisfiable)) {
    r->status = 206;
    r->offset = first;
    r->length = length;
    snprintf(r->content_range, sizeof r->content_range, "bytes %lld-%lld/%lld", static_cast<long long>(first),
             static_cast<long long>(first + length - 1), static_cast<long long>(entry.size));
  } else if (unsatisfiable) {
    r->status = 416;
    r->length = 0;
    snprintf(r->content_range, sizeof r->content_range, "bytes */%lld", static_cast<long long>(entry.size));
  }
}

void events(const char* last_event_id, const char* only, HTTP_REPLY* r) {
  if (only && std::strcmp(only, "station") != 0) {
    reply_message(r, 400, "only: give station, or leave it out for every event");
    return;
  }
  r->status = 200;
  r->content_type = "text/event-stream";
  r->body = kBodyEvents;
  // A client with an id it was given resumes after it; a new one (or one
  // whose id is none of ours) starts with what comes next.
  EVENT_KEY key;
  // A well-formed id is taken as it stands, even one the buffer never gave; events_read then
  // answers it with a gap frame. `key` is read only after a successful parse.
  r->after = last_event_id && event_key_parse(last_event_id, &key) ? key : events_newest();
  r->kinds = only ? kEventsStation : kEventsAll;
}

// The window a page asks the wander for: whole seconds within the hour kept.
void wander(const char* window, HTTP_REPLY* r) {
  char* end = nullptr;
  const double w = window ? std::strtod(window, &end) : kWanderKeepSeconds;
  TEXT_OUT out = text_out(text, sizeof text);
  // An empty value leaves `end` at the start and one like "60s" leaves text behind it; both are
  // refused before wander_json sees the number.
  if ((window && (end == window || *end)) || !wander_json(w, &out)) {
    reply_message(r, 400, "window: give seconds from 1 to 3600");
    return;
  }
  reply_text(r, 200, kJson, out);
}

void page_file(const WEB_ASSET* a, HTTP_REPLY* r) {
  r->status = 200;
  r->content_type = a->content_type;
  r->body = kBodyStatic;
  r->text = reinterpret_cast<const char*>(a->data);
  r->text_len = a->size;
}

}  // namespace

void http_routes_setup(double stale_s, const char* dir) {
  stale_limit_s = stale_s;
  // The monotonic clock keeps the uptime right when the wall clock is set.
  started_s = seconds_of(CLOCK_MONOTONIC);
  snprintf(log_dir, sizeof log_dir, "%s", dir);
}

// Reads a single range. With a size of 1000, "bytes=200-299" gives first 200 and length 100,
// "bytes=900-" gives 900 and 100, and "bytes=-300" gives 700 and 300. `first` and `length` are
// written only when it returns true; on false, `unsatisfiable` tells a range outside the file from
// a value that is not understood, such as a list of ranges.
bool http_range(const char* value, off_t size, off_t* first, off_t* length, bool* unsatisfiable) {
  *unsatisfiable = false;
  if (std::strncmp(value, "bytes=", 6) != 0) return false;
  const char* spec = value + 6;
  if (std::strchr(spec, ',')) return false;
  const char* dash = std::strchr(spec, '-');
  if (!dash) return false;
  const char* end = spec + std::strlen(spec);
  off_t a, b;
  if (dash == spec) {
    // "-N": the last N bytes.
    if (!number(dash + 1, end, &b)) return false;
    if (b == 0 || size == 0) {
      *unsatisfiable = true;
      return false;
    }
    *first = b >= size ? 0 : size - b;
    *length = size - *first;
    return true;
  }
  if (!number(spec, dash, &a)) return false;
  if (dash + 1 == end) {
    // For an empty file this is -1, but the test of `a` against the size then returns before a
    // length is worked out from it.
    b = size - 1;
  } else if (!number(dash + 1, end, &b) || b < a) {
    return false;
  }
  if (a >= size) {
    *unsatisfiable = true;
    return false;
  }
  // An end past the file is cut to its last byte: 900-5000 of 1000 bytes becomes 900-999, length
  // 100.
  if (b >= size) b = size - 1;
  *first = a;
  *length = b - a + 1;
  return true;
}

// Works from a copy of the state in the caller's `snapshot`, which is overwritten, so a caller can
// bring its own instead of sharing the one above.
void http_state_json(MON_STATE* snapshot, TEXT_OUT* out) {
  mon_snapshot(snapshot);
  state_json(snapshot, clock_ms(), seconds_of(CLOCK_MONOTONIC) - started_s, stale_limit_s, out);
}

void http_route(const HTTP_REQUEST& req, HTTP_REPLY* r) {
  *r = {};
  // Descriptor 0 is a valid one, so the cleared reply needs -1 to say that it holds no file.
  r->fd = -1;
  // HEAD is routed just as GET is, with the body filled in; leaving it out is up to the sender.
  if (std::strcmp(req.method, "GET") != 0 && std::strcmp(req.method, "HEAD") != 0) {
    reply_message(r, 405, "only GET and HEAD are served");
    return;
  }
  const char* path = req.path;
  if (std::strcmp(path, "/metrics") == 0) {
    mon_snapshot(&snapshot);
    TEXT_OUT out = text_out(text, sizeof text);
    metrics_text(&snapshot, clock_ms(), wall_now(), stale_limit_s, &out);
    reply_text(r, 200, kMetricsContentType, out);
  } else if (std::strcmp(path, "/api/state") == 0) {
    TEXT_OUT out = text_out(text, sizeof text);
    http_state_json(&snapshot, &out);
    reply_text(r, 200, kJson, out);
  } else if (std::strcmp(path, "/api/history") == 0) {
    TEXT_OUT out = text_out(text, sizeof text);
    history_json(&out);
    reply_text(r, 200, kJson, out);
  } else if (std::strcmp(path, "/api/wander") == 0) {
    wander(req.window, r);
  } else if (std::strcmp(path, "/events") == 0) {
    events(req.last_event_id, req.only, r);
  } else if (std::strcmp(path, "/logs") == 0) {
    const int n = log_list(log_dir, listing, kLogListMax);
    if (n < 0) {
      reply_message(r, 503, "the log directory cannot be read");
      return;
    }
    TEXT_OUT out = text_out(text, sizeof text);
    log_list_json(listing, n, &out);
    reply_text(r, 200, kJson, out);
  } else if (std::strncmp(path, "/logs/", 6) == 0) {
    // Everything behind "/logs/" is handed on as the name, and log_listed_open decides whether it
    // is a log; a refusal becomes a 404.
    log_file(path + 6, req.range, r);
  } else if (const WEB_ASSET* a = web_asset_find(path)) {
    // Assets are looked up after the fixed paths, so one stored under such a path would not be
    // reached.
    page_file(a, r);
  } else {
    reply_message(r, 404, "not found");
  }
}
