#pragma once
// Angle conversion of the report displays: the receiver reports radians.

// Degrees per radian, in double precision.
constexpr double kDegPerRad = 180.0 / 3.1415926535898;
