#pragma once
// The station's command line.

#include <cstddef>
#include <cstdio>

#include "serial/line_settings.h"
#include "serial/serial.h"
#include "station/station_monitor.h"

constexpr size_t kListenSpecSize = 300;
constexpr size_t kLogDirSize = 256;

struct STATION_OPTIONS {
  char device[kDevicePathSize];     // a path or tcp:HOST:PORT; empty with simulate
  bool simulate;                    // the built-in simulated receiver instead
  PORT_DEF line;                    // port 1 and the line settings (9600 8-O-1 by default)
  char log_dir[kLogDirSize];        // hourly files go here; empty: the working directory
  char listen[kListenSpecSize];     // read-write consoles, "[HOST:]PORT"; empty:
                                    // none
  char listen_ro[kListenSpecSize];  // read-only consoles; empty: none
  bool compress;                    // each closed hour's file compressed to NAME.zst
  double keep_days;                 // files older than this many days removed; 0 keeps all
  int max_consoles;
  size_t console_queue;     // bytes a console may fall behind
  MONITOR_OPTIONS monitor;  // --http, --stale, --poll
};

enum class OPTIONS_RESULT { kRun, kDone, kRefused };

// Fills `opt` from the command line. kDone after --help or --version (their
// text on `out`), kRefused after one line on `err` that says why.
OPTIONS_RESULT parse_station_options(int argc, char** argv, STATION_OPTIONS* opt, FILE* out, FILE* err);
