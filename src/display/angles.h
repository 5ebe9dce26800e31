#pragma once
// Angle conversion: the receiver reports and takes radians.

// The receiver's pi to 13 decimals, the value its angle scales are built on.
constexpr double kPi = 3.1415926535898;

// Degrees per radian, in double precision.
constexpr double kDegPerRad = 180.0 / kPi;

// Radians per degree, in double precision: the receiver's pi over 180, which
// is not pi/180 rounded to double.
constexpr double kRadPerDeg = kPi / 180.0;
