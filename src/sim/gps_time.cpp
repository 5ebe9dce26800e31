// Time scales of the simulated receiver. The calendar is computed here rather
// than with the C library so that it never depends on the host's time zone.

#include "sim/gps_time.h"

#include <cmath>

double gps_seconds(int64_t unix_ms) { return static_cast<double>(unix_ms - kGpsEpochUnixMs) / 1000.0 + kLeapSeconds; }

int16_t gps_week(double gps_s) { return static_cast<int16_t>(std::floor(gps_s / kSecondsPerWeek)); }

double gps_tow(double gps_s) {
  const double tow = gps_s - std::floor(gps_s / kSecondsPerWeek) * kSecondsPerWeek;
  return tow < kSecondsPerWeek ? tow : 0.0;
}

UTC_CIVIL utc_civil(double gps_s) {
  const double unix_s = gps_s - kLeapSeconds + kGpsEpochUnixMs / 1000.0;
  const double day_s = std::floor(unix_s / 86400.0);
  const double sod = unix_s - day_s * 86400.0;
  UTC_CIVIL c;
  c.hour = static_cast<int>(sod / 3600.0);
  c.minute = static_cast<int>((sod - c.hour * 3600.0) / 60.0);
  c.second = sod - c.hour * 3600.0 - c.minute * 60.0;

  // Days since 1970-01-01 to a proleptic Gregorian date, counted in eras of
  // 400 years that begin on 1 March so that the leap day comes last.
  const int64_t z = static_cast<int64_t>(day_s) + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  return c;
}
