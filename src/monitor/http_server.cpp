#include "monitor/http_server.h"

#include <microhttpd.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "monitor/event_buffer.h"
#include "monitor/http_routes.h"
#include "monitor/station_state.h"
#include "monitor/text_out.h"

namespace {

// A reply's stream of events reads this much of the buffer at a time.
constexpr size_t kEventBlock = 16 * 1024;
constexpr unsigned kEventClientsMax = 64;

struct EVENT_CLIENT {
  bool in_use;
  bool suspended;
  bool started;  // the first read is done: a gap after it means the client fell behind
  MHD_Connection* conn;
  EVENT_KEY after;
  EVENT_KINDS kinds;
  unsigned long long state_gen;  // of the state last sent, or being sent
  size_t state_sent;             // bytes of that state's frame sent, while not all
};

MHD_Daemon* daemon_handle;
std::mutex clients_lock;
EVENT_CLIENT clients[kEventClientsMax];
unsigned max_clients = kEventClientsMax;
unsigned station_streams;
bool stopping;

// The station's state as a frame for the station-only streams, with no id:
// it is no event, so a client's place in the events stays where it was.
// Room for far more than the receiver's channels give.
constexpr size_t kStateFrameSize = 64 * 1024;
char state_frame[kStateFrameSize];
size_t state_frame_len;
unsigned long long state_gen;
// Written by the pushing thread alone, outside the lock.
char state_build[kStateFrameSize];
MON_STATE state_snapshot;

// Sends the latest state's frame, or the rest of it.
ssize_t send_state(EVENT_CLIENT* c, char* buf, size_t max) {
  // A newer state came before this one was out: the client took longer
  // than a push's interval over one frame, and is dropped as a slow one.
  if (c->state_sent && c->state_gen != state_gen) return MHD_CONTENT_READER_END_WITH_ERROR;
  c->state_gen = state_gen;
  const size_t left = state_frame_len - c->state_sent;
  const size_t n = left < max ? left : max;
  std::memcpy(buf, state_frame + c->state_sent, n);
  c->state_sent = n == left ? 0 : c->state_sent + n;
  return static_cast<ssize_t>(n);
}

// Resumes the suspended streams of all events (when `full`) and those of
// the station's own (when `station_only`), under clients_lock; the library
// wakes its thread.
void resume_streams(bool full, bool station_only) {
  for (EVENT_CLIENT& c : clients) {
    if (c.in_use && c.suspended && (c.kinds == kEventsAll ? full : station_only)) {
      c.suspended = false;
      MHD_resume_connection(c.conn);
    }
  }
}

// Resumes the streams that have news: every one when `station`, a batch
// with station events.
void wake_clients(bool station) {
  std::lock_guard<std::mutex> hold(clients_lock);
  resume_streams(true, station);
}

ssize_t read_events(void* cls, uint64_t, char* buf, size_t max) {
  EVENT_CLIENT* c = static_cast<EVENT_CLIENT*>(cls);
  std::lock_guard<std::mutex> hold(clients_lock);
  if (stopping) return MHD_CONTENT_READER_END_OF_STREAM;
  // A state begun is finished before any event, so no frame cuts another.
  if (c->state_sent) return send_state(c, buf, max);
  size_t len;
  const EVENT_READ got = events_read(&c->after, buf, max, &len, c->kinds);
  const bool first = !c->started;
  c->started = true;
  // A client that fell so far behind that the buffer moved past it is
  // dropped; it may come back with its last id and be told of the gap.
  if (got == kEventsGap && !first) return MHD_CONTENT_READER_END_WITH_ERROR;
  if (got != kEventsNone) return static_cast<ssize_t>(len);
  if (c->kinds == kEventsStation && c->state_gen != state_gen) return send_state(c, buf, max);
  c->suspended = true;
  MHD_suspend_connection(c->conn);
  return 0;
}

void free_client(void* cls) {
  EVENT_CLIENT* c = static_cast<EVENT_CLIENT*>(cls);
  std::lock_guard<std::mutex> hold(clients_lock);
  c->in_use = false;
  if (c->kinds == kEventsStation) --station_streams;
}

EVENT_CLIENT* take_client(MHD_Connection* conn, EVENT_KEY after, EVENT_KINDS kinds) {
  std::lock_guard<std::mutex> hold(clients_lock);
  for (unsigned i = 0; i < max_clients; ++i) {
    EVENT_CLIENT& c = clients[i];
    if (c.in_use) continue;
    // The state sent so far is not this client's news: it gets the next.
    c = {true, false, false, conn, after, kinds, state_gen, 0};
    if (kinds == kEventsStation) ++station_streams;
    return &c;
  }
  return nullptr;
}

MHD_Response* text_response(const HTTP_REPLY& r) {
  return MHD_create_response_from_buffer(r.text_len, const_cast<char*>(r.text), MHD_RESPMEM_MUST_COPY);
}

MHD_Response* make_response(MHD_Connection* conn, HTTP_REPLY* r) {
  switch (r->body) {
    case kBodyText:
      return text_response(*r);
    case kBodyStatic:
      return MHD_create_response_from_buffer(r->text_len, const_cast<char*>(r->text), MHD_RESPMEM_PERSISTENT);
    case kBodyFile: {
      if (r->status == 416) {
        close(r->fd);
        return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
      }
      // The library closes the descriptor with the response.
      return MHD_create_response_from_fd_at_offset64(static_cast<uint64_t>(r->length), r->fd,
                                                     static_cast<uint64_t>(r->offset));
    }
    case kBodyEvents: {
      EVENT_CLIENT* c = take_client(conn, r->after, r->kinds);
      if (!c) {
        static const char busy[] = "too many event streams; try again later\n";
        r->status = 503;
        r->content_type = "text/plain; charset=utf-8";
        return MHD_create_response_from_buffer(sizeof busy - 1, const_cast<char*>(busy), MHD_RESPMEM_PERSISTENT);
      }
      return MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kEventBlock, read_events, c, free_client);
    }
  }
  return nullptr;
}

// Marks a connection whose request was seen once, with no body to follow.
char headers_seen;

// True when the request says a body follows its headers.
bool has_body(MHD_Connection* conn) {
  const char* length = MHD_lookup_connection_value(conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  return (length && std::strcmp(length, "0") != 0) ||
         MHD_lookup_connection_value(conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
}

MHD_Result on_request(void*, MHD_Connection* conn, const char* url, const char* method, const char*, const char*,
                      size_t*, void** seen) {
  // Every route answers from the request line and headers alone. A reply
  // given before the request is known to be complete makes the library
  // close the connection after it, so a request with no body is answered
  // on the next call, once it is complete, and the connection stays open
  // for the page's next fetch (within the same limit and idle time-out).
  // A body sent to this read-only port is never read: that request is
  // answered at once and its connection closed.
  if (!*seen && !has_body(conn)) {
    *seen = &headers_seen;
    return MHD_YES;
  }
  HTTP_REQUEST req;
  req.method = method;
  req.path = url;
  req.range = MHD_lookup_connection_value(conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
  req.last_event_id = MHD_lookup_connection_value(conn, MHD_HEADER_KIND, "Last-Event-ID");
  req.window = MHD_lookup_connection_value(conn, MHD_GET_ARGUMENT_KIND, "window");
  req.only = MHD_lookup_connection_value(conn, MHD_GET_ARGUMENT_KIND, "only");
  HTTP_REPLY r;
  http_route(req, &r);
  MHD_Response* resp = make_response(conn, &r);
  if (!resp) return MHD_NO;
  MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, r.content_type);
  // The page and everything it loads come from here and nowhere else, so
  // it works with no internet and nothing injected can reach out.
  MHD_add_response_header(resp, "Content-Security-Policy", "default-src 'self'");
  MHD_add_response_header(resp, "X-Content-Type-Options", "nosniff");
  if (r.status == 405) MHD_add_response_header(resp, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  if (r.content_range[0]) MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_RANGE, r.content_range);
  if (r.body == kBodyFile) MHD_add_response_header(resp, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
  if (r.body == kBodyEvents || r.body == kBodyText)
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  const MHD_Result ok = MHD_queue_response(conn, static_cast<unsigned>(r.status), resp);
  MHD_destroy_response(resp);
  return ok;
}

}  // namespace

HTTP_OPTIONS http_default_options() {
  HTTP_OPTIONS o = {};
  std::strcpy(o.host, "127.0.0.1");
  o.port = kHttpDefaultPort;
  o.max_connections = 1024;
  o.timeout_s = 30;
  o.connection_memory = 64 * 1024;
  o.max_event_clients = 32;
  return o;
}

bool http_parse_address(const char* arg, HTTP_OPTIONS* o, char* err, size_t errlen) {
  const char* port = arg;
  char host[sizeof o->host] = "";
  if (arg[0] == '[') {
    const char* close_bracket = std::strchr(arg, ']');
    if (!close_bracket || close_bracket[1] != ':') {
      snprintf(err, errlen, "--http=%s: an IPv6 address goes in brackets before :PORT", arg);
      return false;
    }
    snprintf(host, sizeof host, "%.*s", static_cast<int>(close_bracket - arg - 1), arg + 1);
    port = close_bracket + 2;
  } else if (const char* colon = std::strrchr(arg, ':')) {
    snprintf(host, sizeof host, "%.*s", static_cast<int>(colon - arg), arg);
    port = colon + 1;
  }
  char* end;
  const long p = std::strtol(port, &end, 10);
  if (port[0] < '0' || port[0] > '9' || *end || p < 0 || p > 65535) {
    snprintf(err, errlen, "--http=%s: give [HOST:]PORT with a port from 0 (any free one) to 65535", arg);
    return false;
  }
  if (host[0]) std::strcpy(o->host, host);
  o->port = static_cast<uint16_t>(p);
  return true;
}

bool http_start(const HTTP_OPTIONS& o, char* err, size_t errlen) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  char port[8];
  snprintf(port, sizeof port, "%u", o.port);
  addrinfo* found = nullptr;
  const int gai = getaddrinfo(o.host, port, &hints, &found);
  if (gai != 0) {
    snprintf(err, errlen, "HTTP address %s: %s", o.host, gai_strerror(gai));
    return false;
  }
  if (daemon_handle) {
    freeaddrinfo(found);
    snprintf(err, errlen, "HTTP port %s:%u: already serving", o.host, o.port);
    return false;
  }
  stopping = false;
  max_clients = o.max_event_clients < kEventClientsMax ? o.max_event_clients : kEventClientsMax;
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (found->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  MHD_Daemon* started =
      MHD_start_daemon(flags, o.port, nullptr, nullptr, on_request, nullptr, MHD_OPTION_SOCK_ADDR, found->ai_addr,
                       MHD_OPTION_CONNECTION_LIMIT, o.max_connections, MHD_OPTION_CONNECTION_TIMEOUT, o.timeout_s,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, o.connection_memory, MHD_OPTION_END);
  const int why = errno;
  freeaddrinfo(found);
  if (!started) {
    snprintf(err, errlen, "HTTP port %s:%u: %s", o.host, o.port, std::strerror(why ? why : EADDRINUSE));
    return false;
  }
  daemon_handle = started;
  events_on_add(wake_clients);
  return true;
}

uint16_t http_port() {
  if (!daemon_handle) return 0;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_handle, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : 0;
}

bool http_push_state() {
  {
    std::lock_guard<std::mutex> hold(clients_lock);
    if (station_streams == 0) return false;
  }
  TEXT_OUT out = text_out(state_build, sizeof state_build);
  out_lit(&out, "event: state\ndata: ");
  // The document ends in a line feed, which ends the data line; one more
  // ends the frame.
  http_state_json(&state_snapshot, &out);
  out_lit(&out, "\n");
  // A frame cut short would be read as a whole state.
  if (out.overflow) return true;
  std::lock_guard<std::mutex> hold(clients_lock);
  std::memcpy(state_frame, out.buf, out.len);
  state_frame_len = out.len;
  ++state_gen;
  resume_streams(false, true);
  return true;
}

void http_stop() {
  if (!daemon_handle) return;
  events_on_add(nullptr);
  {
    std::lock_guard<std::mutex> hold(clients_lock);
    stopping = true;
  }
  // Suspended streams must run once more to end before the daemon stops.
  wake_clients(true);
  MHD_stop_daemon(daemon_handle);
  daemon_handle = nullptr;
}
