#include "monitor/wander.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "geodesy/geodesy.h"
#include "protocol/packet.h"
#include "stats/fix_stats.h"
#include "stats/fix_stream.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
// Gaps play no part in the wander; the figures are the summary's all the same.
constexpr double kGapSeconds = 10.0;

// Filled by the station's loop, copied out by the HTTP thread.
std::mutex kept_lock;
STATS_SAMPLE kept_ring[kWanderSamples];
STATS_WINDOW kept;
// The received bytes framed as a log's are when it is read, so the NMEA
// sentences between the reports count as they do in the log's summary.
ROWAPKT framing;

// The window asked for, worked out outside the lock above so the loop never
// waits for the sorting.
std::mutex asked_lock;
STATS_SAMPLE asked_ring[kWanderSamples];
double asked_scratch[kWanderSamples];
double offsets[kWanderSamples][2];
STATS_WINDOW asked;

void take_sample(const STATS_SAMPLE& s) { stats_add(&kept, s); }

const FIX_SINK kSink = {nullptr, take_sample};

const STATS_SAMPLE& kept_at(size_t i) { return kept.ring[(kept.head + i) % kept.capacity]; }

void gps_text(double gps_s, char* out, size_t n) {
  const double week = std::floor(gps_s / kWeekSeconds);
  std::snprintf(out, n, "%.0f:%.0f", week, gps_s - week * kWeekSeconds);
}

void figure(TEXT_OUT* out, const char* key, double v) {
  if (std::isfinite(v)) out_printf(out, "\"%s\":%.17g,", key, v);
}

}  // namespace

void wander_reset() {
  std::lock_guard<std::mutex> hold(kept_lock);
  // A second more than the longest window: that window starts at a whole
  // second up to one before the newest fix's hour.
  stats_init(&kept, kept_ring, nullptr, kWanderSamples, kWanderKeepSeconds + 1.0);
  std::memset(&framing, 0, sizeof framing);
  fixes_start(&kSink);
}

void wander_note_bytes(const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> hold(kept_lock);
  fixes_bytes(&framing, bytes, n);
}

bool wander_json(double window_s, TEXT_OUT* out) {
  if (!(window_s >= 1 && window_s <= kWanderKeepSeconds)) return false;
  std::lock_guard<std::mutex> busy(asked_lock);
  stats_init(&asked, asked_ring, asked_scratch, kWanderSamples, 0.0);
  // Whole seconds at both ends: the same window is then exactly the one
  // rowadump's --from and --to give, and a fix of the second still coming
  // in does not move it.
  double to_s = NAN;
  {
    std::lock_guard<std::mutex> hold(kept_lock);
    if (kept.len) to_s = std::floor(kept_at(kept.len - 1).gps_s);
    const double from_s = to_s - std::floor(window_s);
    for (size_t i = 0; i < kept.len; ++i) {
      const STATS_SAMPLE& s = kept_at(i);
      if (s.gps_s >= from_s && s.gps_s < to_s) stats_add(&asked, s);
    }
  }
  out_printf(out, "{\"window_s\":%.0f,", std::floor(window_s));
  if (std::isfinite(to_s)) {
    char from[32], to[32];
    gps_text(to_s - std::floor(window_s), from, sizeof from);
    gps_text(to_s, to, sizeof to);
    out_printf(out, "\"from\":\"%s\",\"to\":\"%s\",", from, to);
  }
  STATS_RESULT r;
  stats_compute(&asked, kGapSeconds, &r);
  out_printf(out, "\"samples\":%ld,\"fixes\":%ld,", r.samples, r.fixes);
  if (r.fixes) {
    const double deg = 180.0 / kPi;
    figure(out, "mean_lat_deg", r.mean_lat_rad * deg);
    figure(out, "mean_lon_deg", r.mean_lon_rad * deg);
    figure(out, "mean_height_m", r.mean_height_m);
    figure(out, "std_east_m", r.std_east_m);
    figure(out, "std_north_m", r.std_north_m);
    figure(out, "std_up_m", r.std_up_m);
    figure(out, "drms2_m", r.drms2_m);
    figure(out, "cep50_m", r.cep50_m);
    figure(out, "cep95_m", r.cep95_m);
    figure(out, "max_dist_m", r.max_dist_m);
  }
  const size_t n = stats_offsets(&asked, r, offsets, kWanderSamples);
  const size_t every = (n + kWanderPointsMax - 1) / kWanderPointsMax;
  out_printf(out, "\"points_every\":%zu,\"points\":[", every ? every : 1);
  for (size_t i = 0; i < n; i += every) out_printf(out, "%s[%.3f,%.3f]", i ? "," : "", offsets[i][0], offsets[i][1]);
  out_bytes(out, "]}\n", 3);
  return true;
}
