#pragma once
// The simulated GPS constellation: Keplerian elements of 32 satellites and the
// satellite positions they give, in the form the navigation message uses, so
// that the almanac and ephemeris the receiver reports describe the very
// satellites it tracks.

#include <cstdint>

constexpr int kNumSv = 32;
constexpr double kMuEarth = 3.986005e14;        // m^3/s^2, as the navigation message uses it
constexpr double kEarthRate = 7.2921151467e-5;  // rad/s

// Orbit and clock elements of one satellite, valid around `t_ref`.
struct SV_ELEMENTS {
  uint8_t prn;
  double t_ref;   // reference time, GPS seconds since the epoch
  double sqrt_a;  // m^0.5
  double e;
  double i0;        // inclination, rad
  double omega;     // argument of perigee, rad
  double omega0;    // longitude of the ascending node at the start of the week of `t_ref`, rad
  double omegadot;  // rate of right ascension, rad/s
  double m0;        // mean anomaly at `t_ref`, rad
  double af0;       // clock offset, s
  double af1;       // clock drift, s/s
};

// Fills `sv`[kNumSv] with the fixed constellation (PRN i + 1 in entry i).
void constellation_build(SV_ELEMENTS* sv);

// Returns the mean motion of `el`, rad/s.
double mean_motion(const SV_ELEMENTS& el);

// Writes the Earth-centred position of the satellite of `el` at GPS seconds
// `gps_s` to `xyz`[3].
void sv_position(const SV_ELEMENTS& el, double gps_s, double* xyz);

// Returns the elements of `el` carried to the reference time `t_ref`; both
// sets give the same positions.
SV_ELEMENTS elements_at(const SV_ELEMENTS& el, double t_ref);
