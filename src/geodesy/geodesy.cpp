// Geodetic conversions for the simulated receiver. Accuracy at the millimetre
// level is plenty: the receiver adds metres of noise to every fix.

#include "geodesy/geodesy.h"

#include <cmath>

namespace {

// Standard datums by index. The shifts are those of common regional datums;
// index 0 is WGS-84, which every fix is computed in.
constexpr DATUM kDatums[] = {
    {0, 0.0, 0.0, 0.0, {6378137.0, 6.69437999014e-3}},
    {1, 0.0, 0.0, 4.5, {6378135.0, 6.694317778e-3}},
    {2, -87.0, -98.0, -121.0, {6378388.0, 6.72267002233e-3}},
    {3, -8.0, 160.0, 176.0, {6378206.4, 6.76865799761e-3}},
    {4, -128.0, 481.0, 664.0, {6377397.155, 6.674372231e-3}},
    {5, 375.0, -111.0, 431.0, {6377563.396, 6.67053999999e-3}},
};

}  // namespace

// Matches the index field, not the array position. An index outside the table gives nullptr;
// otherwise the pointer refers to static storage and must not be freed.
const DATUM* datum_by_index(int16_t index) {
  for (const DATUM& d : kDatums)
    if (d.index == index) return &d;
  return nullptr;
}

// Angles are in radians and the height is above `ell`. The normal radius n equals ell.a on the
// equator, so latitude, longitude and height 0 give (ell.a, 0, 0).
void lla_to_ecef(const LLA& p, const ELLIPSOID& ell, double* xyz) {
  const double s = std::sin(p.lat), c = std::cos(p.lat);
  const double n = ell.a / std::sqrt(1.0 - ell.e2 * s * s);
  xyz[0] = (n + p.alt) * c * std::cos(p.lon);
  xyz[1] = (n + p.alt) * c * std::sin(p.lon);
  xyz[2] = (n * (1.0 - ell.e2) + p.alt) * s;
}

LLA ecef_to_lla(const double* xyz, const ELLIPSOID& ell) {
  LLA p;
  p.lon = std::atan2(xyz[1], xyz[0]);
  const double r = std::hypot(xyz[0], xyz[1]);
  // Fixed-point iteration on the latitude; five rounds reach well below a
  // millimetre for any point near the Earth's surface.
  double lat = std::atan2(xyz[2], r * (1.0 - ell.e2));
  double n = ell.a;
  for (int i = 0; i < 5; ++i) {
    const double s = std::sin(lat);
    n = ell.a / std::sqrt(1.0 - ell.e2 * s * s);
    lat = std::atan2(xyz[2] + ell.e2 * n * s, r);
  }
  p.lat = lat;
  const double c = std::cos(lat);
  // Near a pole both r and c approach zero and r / c loses its meaning, so the height comes from
  // the z axis instead, where n * (1 - e2) is the polar radius.
  p.alt = std::fabs(c) > 1e-9 ? r / c - n : std::fabs(xyz[2]) - n * (1.0 - ell.e2);
  return p;
}

// Takes a WGS-84 position. The datum's shifts lead from it to WGS-84, hence the subtraction; the
// resulting height is above the datum's own ellipsoid.
LLA lla_in_datum(const LLA& p, const DATUM& datum) {
  double xyz[3];
  lla_to_ecef(p, kWgs84, xyz);
  xyz[0] -= datum.dx;
  xyz[1] -= datum.dy;
  xyz[2] -= datum.dz;
  return ecef_to_lla(xyz, datum.ell);
}

// Holds the origin's sines and cosines so that many vectors can be turned without computing them
// again.
ENU_TURN enu_turn(const LLA& origin) {
  return {std::sin(origin.lat), std::cos(origin.lat), std::sin(origin.lon), std::cos(origin.lon)};
}

void ecef_to_enu(const LLA& origin, const double* d, double* enu) { ecef_to_enu(enu_turn(origin), d, enu); }

// `d` is a difference of positions, not a position. At latitude and longitude 0 the result is
// (d[1], d[2], d[0]). The arrays must not overlap, since enu[0] is written before d[0] is last
// read.
void ecef_to_enu(const ENU_TURN& t, const double* d, double* enu) {
  const double sl = t.sin_lat, cl = t.cos_lat, so = t.sin_lon, co = t.cos_lon;
  enu[0] = -so * d[0] + co * d[1];
  enu[1] = -sl * co * d[0] - sl * so * d[1] + cl * d[2];
  enu[2] = cl * co * d[0] + cl * so * d[1] + sl * d[2];
}

// Applies the transpose of the rotation in ecef_to_enu, which is its inverse; again the arrays
// must not overlap.
void enu_to_ecef(const LLA& origin, const double* enu, double* d) {
  const double sl = std::sin(origin.lat), cl = std::cos(origin.lat);
  const double so = std::sin(origin.lon), co = std::cos(origin.lon);
  d[0] = -so * enu[0] - sl * co * enu[1] + cl * co * enu[2];
  d[1] = co * enu[0] - sl * so * enu[1] + cl * so * enu[2];
  d[2] = cl * enu[1] + sl * enu[2];
}

UTM utm_from_lla(const LLA& p, const ELLIPSOID& ell) {
  const double deg = p.lon * 180.0 / kPi;
  UTM u;
  // Longitude 9 degrees gives floor(189 / 6) = 31, so zone 32.
  u.zone = static_cast<int16_t>(std::floor((deg + 180.0) / 6.0)) % 60 + 1;
  const double lat_deg = p.lat * 180.0 / kPi;
  static const char kBands[] = "CDEFGHJKLMNPQRSTUVWXX";
  // Latitude 48 gives 128 / 8 = 16, letter U. The second X covers latitudes from 80 up, and the
  // clamps keep the index inside the string.
  int band = static_cast<int>(std::floor((lat_deg + 80.0) / 8.0));
  if (band < 0) band = 0;
  if (band > 20) band = 20;
  u.letter = kBands[band];

  // Transverse Mercator series with the UTM scale factor and false origin.
  const double k0 = 0.9996;
  // The zone's central meridian in radians: zone 32 gives 31 * 6 - 180 + 3 = 9 degrees.
  const double lon0 = ((u.zone - 1) * 6 - 180 + 3) * kPi / 180.0;
  const double e2 = ell.e2, ep2 = e2 / (1.0 - e2);
  const double s = std::sin(p.lat), c = std::cos(p.lat), t = std::tan(p.lat);
  const double n = ell.a / std::sqrt(1.0 - e2 * s * s);
  const double tt = t * t, cc = ep2 * c * c, a = c * (p.lon - lon0);
  const double e4 = e2 * e2, e6 = e4 * e2;
  // Meridian arc from the equator to the latitude, negative in the south.
  const double m =
      ell.a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * p.lat -
               (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * p.lat) +
               (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * p.lat) - (35 * e6 / 3072) * std::sin(6 * p.lat));
  u.easting = 500000.0 + k0 * n *
                             (a + (1 - tt + cc) * a * a * a / 6 +
                              (5 - 18 * tt + tt * tt + 72 * cc - 58 * ep2) * a * a * a * a * a / 120);
  u.northing = k0 * (m + n * t *
                             (a * a / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * a * a * a * a / 24 +
                              (61 - 58 * tt + tt * tt + 600 * cc - 330 * ep2) * a * a * a * a * a * a / 720));
  // Keeps southern northings positive; the equator itself stays at 0.
  if (p.lat < 0) u.northing += 10000000.0;
  return u;
}
