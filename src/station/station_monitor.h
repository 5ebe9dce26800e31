#pragma once
// The station's network views: the receiver state and event buffer of the
// monitor unit fed from the station's stream, the station's own facts
// (line, consoles, log) noted as they change, the receiver's questions on
// the poll interval, and the HTTP port serving them all.

#include <cstddef>

#include "monitor/http_server.h"
#include "monitor/station_state.h"

struct MONITOR_OPTIONS {
  char name[kMonNameSize];  // the station's name on its page; the host's by default
  bool http;                // serve the HTTP port
  HTTP_OPTIONS address;     // where
  double stale_s;           // values older than this are left out of /metrics
  double poll_s;            // questions to the receiver every so often; 0 none
};

// --name, --http, --stale and --poll as the station's help gives them.
MONITOR_OPTIONS monitor_default_options();

// Starts following the stream of the device shown as `device` and, when
// asked, serving HTTP with logs from `log_dir`; `where` gets ", HTTP on
// HOST:PORT" for the start message (empty without HTTP). False with the
// reason in `err` when the port cannot be served.
bool monitor_start(const MONITOR_OPTIONS& o, const char* device, const char* log_dir, char* where, size_t wherelen,
                   char* err, size_t errlen);

// The stream observer that feeds the views, for the station to add after
// the log when HTTP is served.
struct STREAM_OBSERVER;
const STREAM_OBSERVER* monitor_observer();

// Ends the event streams and closes the HTTP port.
void monitor_stop();
