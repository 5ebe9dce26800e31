/*
 * Follows the receiver's selection reports and sums up the link, fix, log file and consoles in one
 * line of text. The stream's observer calls on_packet, which keeps the latest fix in static
 * variables, and on_flush, which builds the line from them and hands it to notify_status.
 */
#include "station/station_status.h"

#include <cstdio>

#include "protocol/unpack.h"
#include "serial/serial.h"
#include "station/consoles.h"
#include "station/notify.h"
#include "station/receiver_stream.h"
#include "station/station_log.h"

constexpr uint8_t kSelectionCode = 0x6D;
static bool heard_fix = false;
static uint8_t fix_dimension = 0;
static uint8_t fix_satellites = 0;

// Clearing the flag is enough, since the dimension and satellite count are not read until a new
// report has set them.
void status_reset() { heard_fix = false; }

// A report that fails to unpack leaves the last fix in place. An ndim of 3 is stored as 2, and 0
// stays 0 instead of wrapping to 255.
static void on_packet(const ROWAPKT* pkt, uint64_t, uint64_t) {
  uint8_t manual_mode, nsvs, ndim, prn[8];
  float pdop, hdop, vdop, tdop;
  if (pkt->code != kSelectionCode || rpt_0x6D(pkt, &manual_mode, &nsvs, &ndim, prn, &pdop, &hdop, &vdop, &tdop) != 0)
    return;
  heard_fix = true;
  // The receiver counts the dimension from 1: 4 is a 3-D fix.
  fix_dimension = ndim > 1 ? static_cast<uint8_t>(ndim - 1) : 0;
  fix_satellites = nsvs;
}

void status_line_text(char* buf, size_t n) {
  char fix[64];
  if (!heard_fix)
    std::snprintf(fix, sizeof fix, "no fix report yet");
  else if (fix_dimension < 2)
    std::snprintf(fix, sizeof fix, "no fix");
  else
    std::snprintf(fix, sizeof fix, "%u-D fix with %u satellites", fix_dimension, fix_satellites);
  const int consoles = consoles_attached();
  const char* file = station_log_file();
  std::snprintf(buf, n, "receiver %s, %s, logging %s, %d console%s", serial_connected() ? "connected" : "gone", fix,
                file[0] ? file : "nothing yet", consoles, consoles == 1 ? "" : "s");
}

void status_update() {
  char line[256];
  status_line_text(line, sizeof line);
  notify_status(line);
}

static void on_flush() { status_update(); }

static const STREAM_OBSERVER observer = {nullptr, on_packet, on_flush};

const STREAM_OBSERVER* status_observer() { return &observer; }
