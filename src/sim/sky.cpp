// Sky view of the simulated receiver. Signal levels follow the elevation, with
// a slow swell of its own for each satellite and a little noise, as a real
// antenna pattern and multipath would give.

#include "sim/sky.h"

#include <cmath>
#include <utility>

namespace {

// Inverts the 4 x 4 normal matrix `g` of the fix (overwriting it) and writes
// the diagonal of the inverse to `diag`; false when `g` is singular.
bool inverse_diagonal(double g[4][4], double* diag) {
  double inv[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(g[r][c]) > std::fabs(g[piv][c])) piv = r;
    if (std::fabs(g[piv][c]) < 1e-12) return false;
    for (int k = 0; k < 4; ++k) {
      std::swap(g[c][k], g[piv][k]);
      std::swap(inv[c][k], inv[piv][k]);
    }
    const double d = g[c][c];
    for (int k = 0; k < 4; ++k) {
      g[c][k] /= d;
      inv[c][k] /= d;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = g[r][c];
      for (int k = 0; k < 4; ++k) {
        g[r][k] -= f * g[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  for (int k = 0; k < 4; ++k) diag[k] = inv[k][k];
  return true;
}

struct DOPS {
  double p, h, v, t;
};

// The DOPs of a fix on the satellites `idx`[n] (entries of `sky`->sv); all
// 99 when fewer than four or when they stand in a degenerate geometry.
DOPS dops_of(const SKY* sky, const int* idx, int n) {
  double g[4][4] = {};
  for (int k = 0; k < n; ++k) {
    const SKY_SV& s = sky->sv[idx[k]];
    const double h[4] = {std::cos(s.elev) * std::sin(s.azim), std::cos(s.elev) * std::cos(s.azim), std::sin(s.elev),
                         1.0};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) g[r][c] += h[r] * h[c];
  }
  double d[4];
  if (n < 4 || !inverse_diagonal(g, d)) return DOPS{99.0, 99.0, 99.0, 99.0};
  return DOPS{std::sqrt(d[0] + d[1] + d[2]), std::sqrt(d[0] + d[1]), std::sqrt(d[2]), std::sqrt(d[3])};
}

// Picks the satellites of the fix from the tracked ones that are strong
// enough: all of them when they are few enough, else the kMaxFixSvs that
// stand best together. The highest ones alone would leave out the low
// satellites that hold the vertical and horizontal solution steady, so one
// at a time is dropped the satellite whose loss hurts the PDOP least (the
// lowest of equals).
void select_used(SKY* sky, double amu_mask) {
  int idx[kNumSv];
  int n = 0;
  for (int i = 0; i < kNumSv; ++i)
    if (sky->sv[i].channel && amu_from_dbhz(sky->sv[i].dbhz) >= amu_mask) idx[n++] = i;
  // Highest first, as the fix lists them.
  for (int a = 1; a < n; ++a)
    for (int b = a; b > 0 && sky->sv[idx[b]].elev > sky->sv[idx[b - 1]].elev; --b) std::swap(idx[b], idx[b - 1]);
  while (n > kMaxFixSvs) {
    int drop = n - 1;
    double best = 0.0;
    for (int k = n - 1; k >= 0; --k) {
      int rest[kNumSv];
      int m = 0;
      for (int j = 0; j < n; ++j)
        if (j != k) rest[m++] = idx[j];
      const double pdop = dops_of(sky, rest, m).p;
      if (k == n - 1 || pdop < best) {
        best = pdop;
        drop = k;
      }
    }
    for (int j = drop; j + 1 < n; ++j) idx[j] = idx[j + 1];
    --n;
  }
  sky->nused = static_cast<uint8_t>(n);
  for (int k = 0; k < n; ++k) {
    sky->sv[idx[k]].used = true;
    sky->used[k] = sky->sv[idx[k]].prn;
  }
  const DOPS d = dops_of(sky, idx, n);
  sky->pdop = d.p;
  sky->hdop = d.h;
  sky->vdop = d.v;
  sky->tdop = d.t;
}

}  // namespace

float amu_from_dbhz(float dbhz) { return static_cast<float>(std::pow(10.0, (dbhz - 27.0) / 20.0)); }

void sky_reset(SKY* sky) {
  *sky = SKY{};
  for (int i = 0; i < kNumSv; ++i) sky->sv[i].prn = static_cast<uint8_t>(i + 1);
  sky->pdop = sky->hdop = sky->vdop = sky->tdop = 99.0;
}

void sky_unusable(SKY* sky) {
  for (SKY_SV& s : sky->sv) s.used = false;
  sky->nused = 0;
  sky->pdop = sky->hdop = sky->vdop = sky->tdop = 99.0;
}

int sky_tracked(const SKY* sky) {
  int n = 0;
  for (const SKY_SV& s : sky->sv) n += s.channel != 0;
  return n;
}

void sky_update(SKY* sky, const SV_ELEMENTS* orbits, const LLA& rx, double gps_s, double elev_mask, double amu_mask,
                SIM_RNG* rng) {
  double rx_xyz[3];
  lla_to_ecef(rx, kWgs84, rx_xyz);
  bool channel_taken[kMaxChannels + 1] = {};
  for (int i = 0; i < kNumSv; ++i) {
    SKY_SV& s = sky->sv[i];
    double now[3], later[3];
    sv_position(orbits[i], gps_s, now);
    sv_position(orbits[i], gps_s + 1.0, later);
    const double d[3] = {now[0] - rx_xyz[0], now[1] - rx_xyz[1], now[2] - rx_xyz[2]};
    const double dl[3] = {later[0] - rx_xyz[0], later[1] - rx_xyz[1], later[2] - rx_xyz[2]};
    double enu[3];
    ecef_to_enu(rx, d, enu);
    const double range = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    s.range_rate = std::sqrt(dl[0] * dl[0] + dl[1] * dl[1] + dl[2] * dl[2]) - range;
    s.elev = std::asin(enu[2] / range);
    s.azim = std::atan2(enu[0], enu[1]);
    if (s.azim < 0) s.azim += 2.0 * kPi;
    const double swell = 1.5 * std::sin(gps_s / (300.0 + 17.0 * s.prn) + s.prn);
    const double level = 34.0 + 14.0 * std::sin(s.elev > 0 ? s.elev : 0.0) + swell + 0.4 * rng_noise(rng);
    s.dbhz = static_cast<float>(s.elev > 0 ? level : 0.0);
    s.used = false;
    if (s.elev < elev_mask) s.channel = 0;
    if (s.channel) channel_taken[s.channel] = true;
  }

  // Rising satellites take the free channels, highest first.
  for (;;) {
    int best = -1;
    for (int i = 0; i < kNumSv; ++i) {
      const SKY_SV& s = sky->sv[i];
      if (s.channel == 0 && s.elev >= elev_mask && (best < 0 || s.elev > sky->sv[best].elev)) best = i;
    }
    int free = 1;
    while (free <= kMaxChannels && channel_taken[free]) ++free;
    if (best < 0 || free > kMaxChannels) break;
    sky->sv[best].channel = static_cast<uint8_t>(free);
    channel_taken[free] = true;
  }

  select_used(sky, amu_mask);
}
