#pragma once
// The station's HTTP port, served by libmicrohttpd in threads of its own:
// one thread with epoll for every connection, read-only routes (see
// http_routes.h), and every connection bounded (a cap on their number, the
// request line and headers within a memory limit, an idle time-out that
// also ends a client that stops reading).

#include <cstddef>
#include <cstdint>

// Our own port, outside the range the monitoring system's exporters use.
constexpr uint16_t kHttpDefaultPort = 8437;

struct HTTP_OPTIONS {
  char host[256];  // a numeric address or a name; 127.0.0.1 by default
  uint16_t port;   // 0: any free port (tests)
  unsigned max_connections;
  unsigned timeout_s;        // idle and slow-client time-out
  size_t connection_memory;  // bytes for a request's line and headers and the reply's buffer
  unsigned max_event_clients;
};

// 127.0.0.1 on kHttpDefaultPort, with the station's limits.
HTTP_OPTIONS http_default_options();

// Reads "[HOST:]PORT" (an IPv6 address in brackets) into `o`; false with
// the reason in `err` when it is not that.
bool http_parse_address(const char* arg, HTTP_OPTIONS* o, char* err, size_t errlen);

// Starts serving; false with the reason in `err` (an address that cannot
// be bound, say).
bool http_start(const HTTP_OPTIONS& o, char* err, size_t errlen);

// The port being served (the one chosen when `port` was 0), or 0.
uint16_t http_port();

// Hands the station's state, the /api/state document of now, to every
// station-only event stream as an "event: state" frame with no id, each
// stream sending the latest once; a stream that falls behind is dropped.
// False, and nothing built, while no such stream is open.
bool http_push_state();

// Ends every event stream and stops serving.
void http_stop();
