#pragma once
// What the station's HTTP port answers, apart from the server library: a
// request's method, path and the few headers read, in; the status and what
// the body is, out. The server copies or streams the body.

#include <sys/types.h>

#include <cstddef>

#include "monitor/event_buffer.h"

struct HTTP_REQUEST {
  const char* method;
  const char* path;           // without the query, percent-escapes decoded
  const char* range;          // the Range header, or null
  const char* last_event_id;  // the Last-Event-ID header, or null
  const char* window;         // the query's "window" argument, or null
  const char* only;           // the query's "only" argument, or null
};

enum HTTP_BODY { kBodyText, kBodyStatic, kBodyFile, kBodyEvents };

struct HTTP_REPLY {
  int status;
  const char* content_type;
  HTTP_BODY body;
  // kBodyText: a buffer of the routes' own, valid until the next request;
  // kBodyStatic: bytes that stay (the page's files).
  const char* text;
  size_t text_len;
  // kBodyFile: `length` bytes of `fd` from `offset`; the reply owns `fd`.
  int fd;
  off_t offset;
  off_t length;
  char content_range[64];  // "bytes A-B/SIZE" for 206 and 416, else empty
  // kBodyEvents: the events after `after` follow as they come; all, or
  // the station's own only (/events?only=station).
  EVENT_KEY after;
  EVENT_KINDS kinds;
};

// Where the routes read from: the staleness limit of the receiver's values
// and the log directory. The station's uptime counts from here.
void http_routes_setup(double stale_s, const char* log_dir);

// Writes the /api/state document of a snapshot taken now into `snapshot`
// (the caller's, so two threads never share one) to `out`.
struct MON_STATE;
struct TEXT_OUT;
void http_state_json(MON_STATE* snapshot, TEXT_OUT* out);

// Answers `req`: GET and HEAD of the page (/ and its files), /metrics,
// /api/state, /api/history, /api/wander?window=SECONDS, /events, /logs and
// /logs/NAME; any other method 405, any other path 404.
void http_route(const HTTP_REQUEST& req, HTTP_REPLY* reply);

// Parses a Range header value for a body of `size` bytes: true with the
// first byte and the length when it asks for one satisfiable range; false
// with `unsatisfiable` set when it asks only past the end; false otherwise
// (no range, several ranges, or a value not understood: the whole body).
bool http_range(const char* value, off_t size, off_t* first, off_t* length, bool* unsatisfiable);
