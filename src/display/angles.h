#pragma once
// Angle conversion: the receiver reports and takes radians, the displays
// show degrees and minutes.

#include <climits>

// The receiver's pi to 13 decimals, the value its angle scales are built on.
constexpr double kPi = 3.1415926535898;

// Degrees per radian, in double precision.
constexpr double kDegPerRad = 180.0 / kPi;

// Radians per degree, in double precision: the receiver's pi over 180, which
// is not pi/180 rounded to double.
constexpr double kRadPerDeg = kPi / 180.0;

// The single-precision report 0x4A keeps its angles in floats, so it converts
// with 180/pi rounded to single precision and keeps a float product.
constexpr float kRadToDegSingle = 57.29578f;

// Truncates toward zero; a received value out of the range of an int (or
// NaN) would make the plain conversion undefined, so it gives the int limit
// of its sign (NaN the lower one).
inline int whole(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int>(v);
  return v > 0 ? INT_MAX : INT_MIN;
}

// A signed angle in degrees as hemisphere letter, whole degrees and minutes.
// The minutes are computed in the angle's own precision and never carry into
// the degrees.
struct DEG_MIN {
  char hemisphere;
  int deg;
  double min;
};

template <class T>
DEG_MIN deg_min(T angle, char positive, char negative) {
  DEG_MIN r{positive, 0, 0.0};
  if (angle < 0) {
    r.hemisphere = negative;
    angle = -angle;
  }
  r.deg = whole(angle);
  r.min = (angle - static_cast<T>(r.deg)) * 60.0;
  return r;
}
