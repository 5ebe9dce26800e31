#pragma once
// GPS system data held by the simulated receiver (almanacs, health page,
// ionosphere, UTC, ephemerides) as the data blocks of report 0x58, which the
// 0x38 command requests and loads.

#include <cstdint>

#include "sim/orbits.h"

constexpr uint8_t kSysAlmanac = 2;
constexpr uint8_t kSysHealth = 3;
constexpr uint8_t kSysIonosphere = 4;
constexpr uint8_t kSysUtc = 5;
constexpr uint8_t kSysEphemeris = 6;

constexpr int kAlmanacLen = 66;
constexpr int kHealthLen = 37;
constexpr int kIonosphereLen = 40;
constexpr int kUtcLen = 39;
constexpr int kEphemerisLen = 167;

struct SIM_SYSDATA {
  uint8_t almanac[kNumSv][kAlmanacLen];
  uint8_t health[kHealthLen];
  uint8_t ionosphere[kIonosphereLen];
  uint8_t utc[kUtcLen];
  uint8_t ephemeris[kNumSv][kEphemerisLen];  // loaded blocks only
  bool ephemeris_loaded[kNumSv];
};

// Returns the block length of data type `type`, or 0 for a type the receiver
// does not keep.
int sysdata_length(uint8_t type);

// Returns true when data type `type` is kept per satellite (PRN 1 to 32).
bool sysdata_per_sv(uint8_t type);

// Fills `sd` with the data the receiver collects from `orbits` by GPS seconds
// `gps_s`: 32 almanacs referred to a recent t_oa, the health page, the
// ionosphere and UTC parameters; no ephemeris is loaded.
void sysdata_build(SIM_SYSDATA* sd, const SV_ELEMENTS* orbits, double gps_s);

// Writes the ephemeris block (kEphemerisLen bytes) of `el` as broadcast at GPS
// seconds `gps_s` to `out`.
void ephemeris_build(const SV_ELEMENTS& el, double gps_s, uint8_t* out);

// Returns the issue of data of the ephemeris of `prn` broadcast at `gps_s`.
uint8_t ephemeris_iode(uint8_t prn, double gps_s);

// Returns the stored block of `type` (and `prn` for per-satellite types), or
// nullptr when there is none; an ephemeris is stored only once loaded.
const uint8_t* sysdata_block(const SIM_SYSDATA* sd, uint8_t type, uint8_t prn);

// Replaces the block of `type` and `prn` by the `len` bytes at `data`; returns
// false, changing nothing, unless the type is kept, `prn` fits it and `len`
// is the type's length.
bool sysdata_load(SIM_SYSDATA* sd, uint8_t type, uint8_t prn, const uint8_t* data, int len);
