#pragma once
// Earth models shared by the simulated receiver and the tools: ellipsoids and
// datums, geodetic and Earth-centred coordinates, local east-north-up frames
// and UTM grid positions.

#include <cstdint>

constexpr double kPi = 3.14159265358979323846;
constexpr double kSpeedOfLight = 299792458.0;  // m/s

struct ELLIPSOID {
  double a;   // semi-major axis, metres
  double e2;  // first eccentricity squared
};

constexpr ELLIPSOID kWgs84 = {6378137.0, 6.69437999014e-3};

// A geodetic position: latitude and longitude in radians, height in metres
// above the ellipsoid.
struct LLA {
  double lat;
  double lon;
  double alt;
};

// A horizontal datum: the shift of its centre from the WGS-84 centre and its
// ellipsoid. Index 0 is WGS-84 itself.
struct DATUM {
  int16_t index;
  double dx;
  double dy;
  double dz;
  ELLIPSOID ell;
};

// Returns the datum with `index`, or nullptr when the receiver knows none.
const DATUM* datum_by_index(int16_t index);

// Writes the Earth-centred coordinates of `p` on `ell` to `xyz`[3].
void lla_to_ecef(const LLA& p, const ELLIPSOID& ell, double* xyz);

// Returns the geodetic position on `ell` of the Earth-centred point `xyz`[3].
LLA ecef_to_lla(const double* xyz, const ELLIPSOID& ell);

// Returns the WGS-84 position `p` expressed in `datum` (shifted centre, own
// ellipsoid).
LLA lla_in_datum(const LLA& p, const DATUM& datum);

// Rotates the Earth-centred vector `d`[3] into the east-north-up frame at
// `origin`, writing `enu`[3].
void ecef_to_enu(const LLA& origin, const double* d, double* enu);

// The sines and cosines of a place's latitude and longitude: the turn into
// its east-north-up frame, worked out once for many vectors.
struct ENU_TURN {
  double sin_lat, cos_lat, sin_lon, cos_lon;
};

// Returns the turn into the east-north-up frame at `origin`.
ENU_TURN enu_turn(const LLA& origin);

// As ecef_to_enu, with the turn `t` of the origin; the same result.
void ecef_to_enu(const ENU_TURN& t, const double* d, double* enu);

// Rotates the east-north-up vector `enu`[3] at `origin` into an Earth-centred
// vector `d`[3].
void enu_to_ecef(const LLA& origin, const double* enu, double* d);

// A UTM grid position.
struct UTM {
  int16_t zone;  // 1 to 60
  char letter;   // latitude band, 'C' to 'X'
  double northing;
  double easting;
};

// Returns the UTM grid position of `p` (latitude within +-84 degrees) on `ell`.
UTM utm_from_lla(const LLA& p, const ELLIPSOID& ell);
