#pragma once
// What the simulated receiver sees of the constellation from its antenna:
// look angles, signal levels and range rates of every satellite, the channels
// of the tracked ones, the satellites used in the fix and their DOPs.

#include <cstdint>

#include "geodesy/geodesy.h"
#include "sim/orbits.h"
#include "sim/rng.h"

constexpr int kMaxChannels = 12;
// Report 0x6D lists at most eight satellites, so a fix uses at most eight.
constexpr int kMaxFixSvs = 8;
constexpr double kL1Wavelength = kSpeedOfLight / 1575.42e6;  // m

struct SKY_SV {
  uint8_t prn;
  double elev;        // rad
  double azim;        // rad, 0 to 2 pi from north through east
  double range_rate;  // m/s
  float dbhz;         // carrier to noise density
  uint8_t channel;    // 1 to kMaxChannels while tracked, else 0
  bool used;          // in the fix
};

struct SKY {
  SKY_SV sv[kNumSv];  // entry i is PRN i + 1
  uint8_t nused;
  uint8_t used[kMaxFixSvs];  // PRNs in the fix, highest first
  double pdop, hdop, vdop, tdop;
};

// Clears `sky`: nothing tracked.
void sky_reset(SKY* sky);

// Recomputes `sky` for the antenna at `rx` (WGS-84) at GPS seconds `gps_s`:
// satellites at or above `elev_mask` (rad) are tracked, up to kMaxChannels
// (each keeps its channel while it stays up); tracked ones whose signal level
// reaches `amu_mask` are used, the highest kMaxFixSvs of them.
void sky_update(SKY* sky, const SV_ELEMENTS* orbits, const LLA& rx, double gps_s, double elev_mask, double amu_mask,
                SIM_RNG* rng);

// Leaves every satellite of `sky` tracked but none used, as when all
// signals are too weak for a fix (an antenna covered, a jammer nearby).
void sky_unusable(SKY* sky);

// Returns the signal level `dbhz` in amplitude measurement units.
float amu_from_dbhz(float dbhz);

// Returns the number of tracked satellites of `sky`.
int sky_tracked(const SKY* sky);
