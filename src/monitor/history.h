#pragma once
// The station's last hour, for a page opened now: a sample of the state
// every kHistoryEverySeconds and whenever the link or the fix changes (link,
// fix, satellites used, DOPs, and each tracked satellite's place and signal
// level), kept in a bounded ring, and written as the JSON object of
// GET /api/history.

#include <cstdint>

#include "monitor/station_state.h"
#include "monitor/text_out.h"

constexpr int kHistoryEverySeconds = 10;
constexpr int kHistoryHourSamples = 3600 / kHistoryEverySeconds + 1;
// Room for as many changes again; a receiver whose fix comes and goes more
// often than that is kept for less than the hour.
constexpr int kHistorySamples = 2 * kHistoryHourSamples;
constexpr int kHistorySats = 16;

struct HISTORY_SAT {
  uint8_t prn;
  bool used;
  float azim_deg, elev_deg;
  float level;  // NaN when no fresh level
};

struct HISTORY_SAMPLE {
  double wall_s;  // Unix time
  bool link;
  uint8_t fix;       // 0 no fix, 2 or 3 dimensions
  int16_t svs_used;  // -1 unknown
  float pdop, hdop;  // NaN unknown
  uint8_t nsats;
  HISTORY_SAT sats[kHistorySats];
};

// Forgets every sample.
void history_reset();

// Takes a sample of `s` as seen at `now_ms` (the station's clock) and Unix
// time `wall_s`, when kHistoryEverySeconds have passed since the last one
// or the link or the fix is not what the last one says; values older than
// `stale_s` count as unknown.
void history_tick(const MON_STATE* s, uint32_t now_ms, double wall_s, double stale_s);

// Writes {"interval_s":…,"samples":[{"t":…,"link":…,"fix":…,"svs_used":…,
// "pdop":…,"hdop":…,"sats":[{"prn":…,"az":…,"el":…,"level":…,"used":…}]}],
// "events":[…]} for the samples of the last hour, oldest first, and the
// station events kept (events_recent_json).
void history_json(TEXT_OUT* out);
