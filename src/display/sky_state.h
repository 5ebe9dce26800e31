#pragma once
// What the sky view shows, gathered from the unpacked reports: each
// satellite's place in the sky and signal, the satellites in the fix with
// its DOPs, the last position and GPS time, and when each kind of report
// last came. A plain record, so a view can be drawn from any state in tests.

#include <cstdint>

// PRNs are one byte; entry 0 is never filled.
constexpr int kSkyPrns = 256;
// Report 0x6D lists at most eight satellites.
constexpr int kSkyUsedMax = 8;

struct SKY_SAT {
  bool tracked;     // the newest 0x5C or 0x47 says a channel has it
  bool has_look;    // elevation and azimuth came with a 0x5C
  bool has_level;   // a signal level came with a 0x5C or 0x47
  double elev_deg;  // 0 horizon to 90 zenith
  double azim_deg;  // from north through east
  float level;      // signal level in the receiver's units
};

// The kinds of report whose age the view shows.
enum SKY_KIND { kSkyTracking, kSkySignals, kSkySelection, kSkyPosition, kSkyTime, kSkyKinds };

struct SKY_STATE {
  SKY_SAT sat[kSkyPrns];
  // 0x6D
  uint8_t used[kSkyUsedMax];
  uint8_t nused;
  uint8_t ndim;
  bool manual_mode;
  float pdop, hdop, vdop, tdop;
  // 0x4A, 0x84, 0x8F-20
  double lat_deg, lon_deg, alt_m;
  uint8_t position_code;  // the id of the report that gave the position
  // 0x41
  float time_of_week;
  int16_t week_num;
  // Arrival of the newest report of each kind, on the clock of clock_ms.
  bool heard[kSkyKinds];
  uint32_t heard_ms[kSkyKinds];
  // Moves on with every report noted, so a view redraws only on news.
  uint32_t version;
};

// Forgets everything: no satellite, no report heard.
void sky_clear(SKY_STATE* s);

// Notes a 0x5C tracking status that came at `now_ms`; angles in radians.
void sky_note_tracking(SKY_STATE* s, uint32_t now_ms, uint8_t prn, uint8_t acq_flag, float level, float elev,
                       float azim);

// Notes a 0x47: the `nsvs` satellites listed are tracked at the levels
// given; every other satellite is not tracked any more.
void sky_note_signals(SKY_STATE* s, uint32_t now_ms, uint8_t nsvs, const uint8_t* prn, const float* level);

// Notes a 0x6D: the satellites in the fix (zero PRNs skipped, at most
// kSkyUsedMax kept), the dimension code and the DOPs.
void sky_note_selection(SKY_STATE* s, uint32_t now_ms, bool manual_mode, uint8_t nsvs, uint8_t ndim, const uint8_t* prn,
                        float pdop, float hdop, float vdop, float tdop);

// Notes a position fix from report `code` (0x4A, 0x84 or 0x8F); angles in
// radians.
void sky_note_position(SKY_STATE* s, uint32_t now_ms, uint8_t code, double lat, double lon, double alt);

// Notes a GPS time report.
void sky_note_time(SKY_STATE* s, uint32_t now_ms, float time_of_week, int16_t week_num);

// True when `prn` is among the satellites of the newest 0x6D.
bool sky_used(const SKY_STATE* s, uint8_t prn);
