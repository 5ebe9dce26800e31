// Satellite orbits from navigation-message elements (the standard
// broadcast-ephemeris user algorithm, without the harmonic corrections).

#include "sim/orbits.h"

#include <cmath>

#include "geodesy/geodesy.h"
#include "sim/gps_time.h"

namespace {

// The elements of the built-in constellation hold at the start of this GPS
// week; they are carried to any other time by elements_at().
constexpr double kConstellationRef = 2200.0 * kSecondsPerWeek;
constexpr int kPlanes = 6;
// Mean anomaly of the first satellite of each plane at the reference time,
// rad, found by a search over the sky model: from anywhere between 80
// degrees south and north, at any time, at least five satellites stand above
// a 10-degree mask, and the best eight of them give an HDOP below 5 and, but
// for rare moments of a poor vertical geometry, a PDOP below 6.
constexpr double kPlanePhase[kPlanes] = {-0.639, 0.294, 0.845, 0.753, 2.968, 2.853};

double wrap_pi(double a) { return a - 2.0 * kPi * std::floor((a + kPi) / (2.0 * kPi)); }

}  // namespace

void constellation_build(SV_ELEMENTS* sv) {
  const double deg = kPi / 180.0;
  for (int i = 0; i < kNumSv; ++i) {
    const int prn = i + 1;
    // Six planes 60 degrees apart; the first two carry six satellites, the
    // others five, spread evenly in the plane and phased from plane to plane.
    const int plane = i % kPlanes;
    const int slot = i / kPlanes;
    const int in_plane = plane < kNumSv - 5 * kPlanes ? 6 : 5;
    SV_ELEMENTS& el = sv[i];
    el.prn = static_cast<uint8_t>(prn);
    el.t_ref = kConstellationRef;
    // One orbit size for all: satellites of different periods would drift
    // along their planes, and within a few years bunch up so that some
    // hours of the day see three or fewer of them.
    el.sqrt_a = 5153.6;
    el.e = 0.003 + 0.0005 * ((prn * 7) % 23);
    el.i0 = (55.0 + ((prn * 13) % 11 - 5) * 0.15) * deg;
    el.omega = wrap_pi(((prn * 97) % 360) * deg);
    el.omega0 = wrap_pi((plane * 60.0 + 17.0) * deg);
    el.omegadot = -8.1e-9 - (prn % 5) * 5e-11;
    el.m0 = wrap_pi(slot * 2.0 * kPi / in_plane + kPlanePhase[plane]);
    el.af0 = ((prn * 37) % 41 - 20) * 1.5e-5;
    el.af1 = ((prn * 11) % 7 - 3) * 1e-12;
  }
}

double mean_motion(const SV_ELEMENTS& el) {
  const double a = el.sqrt_a * el.sqrt_a;
  return std::sqrt(kMuEarth / (a * a * a));
}

void sv_position(const SV_ELEMENTS& el, double gps_s, double* xyz) {
  const double tk = gps_s - el.t_ref;
  const double m = el.m0 + mean_motion(el) * tk;
  double ecc = m;
  for (int k = 0; k < 10; ++k) ecc = m + el.e * std::sin(ecc);
  const double nu = std::atan2(std::sqrt(1.0 - el.e * el.e) * std::sin(ecc), std::cos(ecc) - el.e);
  const double u = nu + el.omega;
  const double r = el.sqrt_a * el.sqrt_a * (1.0 - el.e * std::cos(ecc));
  const double xp = r * std::cos(u), yp = r * std::sin(u);
  const double node = el.omega0 + (el.omegadot - kEarthRate) * tk - kEarthRate * gps_tow(el.t_ref);
  const double cn = std::cos(node), sn = std::sin(node), ci = std::cos(el.i0), si = std::sin(el.i0);
  xyz[0] = xp * cn - yp * ci * sn;
  xyz[1] = xp * sn + yp * ci * cn;
  xyz[2] = yp * si;
}

SV_ELEMENTS elements_at(const SV_ELEMENTS& el, double t_ref) {
  const double dt = t_ref - el.t_ref;
  SV_ELEMENTS out = el;
  out.t_ref = t_ref;
  out.m0 = wrap_pi(el.m0 + mean_motion(el) * dt);
  // The node longitude is counted from the start of the reference week, so a
  // new week moves it back by the Earth's turn since the old reference.
  out.omega0 = wrap_pi(el.omega0 + (el.omegadot - kEarthRate) * dt - kEarthRate * (gps_tow(el.t_ref) - gps_tow(t_ref)));
  out.af0 = el.af0 + el.af1 * dt;
  return out;
}
