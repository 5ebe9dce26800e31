#pragma once
// GPS time and UTC calendar time of the simulated receiver, both derived from
// one Unix time in milliseconds.

#include <cstdint>

// Unix time of the GPS epoch, 6 January 1980 00:00:00 UTC.
constexpr int64_t kGpsEpochUnixMs = 315964800000;
// GPS time runs ahead of UTC by the leap seconds inserted since the epoch.
constexpr int kLeapSeconds = 18;
constexpr double kSecondsPerWeek = 604800.0;

// Returns the GPS seconds since the GPS epoch at Unix time `unix_ms`.
double gps_seconds(int64_t unix_ms);

// Returns the GPS week of `gps_s` (GPS seconds since the epoch).
int16_t gps_week(double gps_s);

// Returns the seconds of the GPS week of `gps_s`, 0 to 604800 exclusive.
double gps_tow(double gps_s);

// A UTC calendar date and time of day.
struct UTC_CIVIL {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;
  int minute;
  double second;
};

// Returns the UTC calendar date and time at GPS seconds `gps_s`.
UTC_CIVIL utc_civil(double gps_s);
