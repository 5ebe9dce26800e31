// The sky view's state, kept up to date from the unpacked reports.

#include "display/sky_state.h"

#include <cstring>

#include "display/angles.h"

static void heard(SKY_STATE* s, SKY_KIND kind, uint32_t now_ms) {
  s->heard[kind] = true;
  s->heard_ms[kind] = now_ms;
  ++s->version;
}

void sky_clear(SKY_STATE* s) {
  const uint32_t version = s->version;
  std::memset(s, 0, sizeof *s);
  s->version = version + 1;
}

void sky_note_tracking(SKY_STATE* s, uint32_t now_ms, uint8_t prn, uint8_t acq_flag, float level, float elev,
                       float azim) {
  if (prn == 0) return;
  SKY_SAT& sat = s->sat[prn];
  sat.tracked = acq_flag != 0;
  sat.has_look = true;
  sat.elev_deg = elev * kDegPerRad;
  sat.azim_deg = azim * kDegPerRad;
  sat.has_level = true;
  sat.level = level;
  heard(s, kSkyTracking, now_ms);
}

// A 0x47 lists every satellite that is tracked, so one it leaves out has
// been lost (or has set) since the satellite's own last report.
void sky_note_signals(SKY_STATE* s, uint32_t now_ms, uint8_t nsvs, const uint8_t* prn, const float* level) {
  for (SKY_SAT& sat : s->sat) sat.tracked = false;
  for (int i = 0; i < nsvs; ++i) {
    if (prn[i] == 0) continue;
    SKY_SAT& sat = s->sat[prn[i]];
    sat.tracked = true;
    sat.has_level = true;
    sat.level = level[i];
  }
  heard(s, kSkySignals, now_ms);
}

void sky_note_selection(SKY_STATE* s, uint32_t now_ms, bool manual_mode, uint8_t nsvs, uint8_t ndim, const uint8_t* prn,
                        float pdop, float hdop, float vdop, float tdop) {
  s->nused = 0;
  for (int i = 0; i < nsvs && s->nused < kSkyUsedMax; ++i) {
    if (prn[i]) s->used[s->nused++] = prn[i];
  }
  s->manual_mode = manual_mode;
  s->ndim = ndim;
  s->pdop = pdop;
  s->hdop = hdop;
  s->vdop = vdop;
  s->tdop = tdop;
  heard(s, kSkySelection, now_ms);
}

void sky_note_position(SKY_STATE* s, uint32_t now_ms, uint8_t code, double lat, double lon, double alt) {
  s->position_code = code;
  // The degrees of the console's own line for the same report, so the two
  // agree to the last digit: 0x4A converts its floats in single precision.
  if (code == 0x4A) {
    s->lat_deg = static_cast<float>(lat) * kRadToDegSingle;
    s->lon_deg = static_cast<float>(lon) * kRadToDegSingle;
  } else {
    s->lat_deg = lat * kDegPerRad;
    s->lon_deg = lon * kDegPerRad;
  }
  s->alt_m = alt;
  heard(s, kSkyPosition, now_ms);
}

void sky_note_time(SKY_STATE* s, uint32_t now_ms, float time_of_week, int16_t week_num) {
  s->time_of_week = time_of_week;
  s->week_num = week_num;
  heard(s, kSkyTime, now_ms);
}

bool sky_used(const SKY_STATE* s, uint8_t prn) {
  for (int i = 0; i < s->nused; ++i) {
    if (s->used[i] == prn) return true;
  }
  return false;
}
