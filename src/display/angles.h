#pragma once
// Angle conversion of the report displays: the receiver reports radians.

// The receiver's pi to 13 decimals, the value its angle scales are built on.
constexpr double kPi = 3.1415926535898;

// Degrees per radian, in double precision.
constexpr double kDegPerRad = 180.0 / kPi;
