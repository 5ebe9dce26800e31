#include "display/gps_clock.h"

#include <cmath>
#include <cstdio>

#include "protocol/unpack.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
constexpr double kHalfWeek = kWeekSeconds / 2;
// Unix time of the GPS epoch, 6 January 1980 00:00:00 UTC.
constexpr long long kGpsEpochUnix = 315964800;

bool in_week(double tow) { return tow >= 0.0 && tow < kWeekSeconds; }

// "YYYY-MM-DDTHH:MM:SS.mmmZ" and its closing 0.
constexpr size_t kIsoSize = 25;

// Writes `v` (0 or more) as exactly `width` decimal digits; returns the end.
char* put_digits(char* d, int v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    d[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return d + width;
}

// The date of day `z` counted from 1970-01-01 in the proleptic Gregorian
// calendar, in eras of 400 years from 1 March: the count of gps_from_utc
// undone, with the results of gmtime_r for a fraction of its cost (which
// goes mostly to the C library's time zone lock).
void civil_from_days(long long z, long long* year, int* month, int* day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2);
}

}  // namespace

bool gps_time_report(const ROWAPKT* rpt, GPS_TIME_REPORT* t) {
  if (rpt->code != 0x41) return false;
  GPS_TIME_REPORT got;
  if (rpt_0x41(rpt, &got.time_of_week, &got.UTC_offset, &got.week_num) != 0) return false;
  *t = got;
  return true;
}

void gps_clock_update(GPS_CLOCK* clock, const ROWAPKT* rpt) {
  GPS_TIME_REPORT t;
  if (!gps_time_report(rpt, &t)) return;
  // A receiver without time yet sends -1 and no meaningful offset.
  if (!in_week(t.time_of_week) || t.week_num < 0 || !std::isfinite(t.UTC_offset)) return;
  *clock = {true, t.week_num, t.time_of_week, t.UTC_offset};
}

void gps_time_complete(const GPS_CLOCK* clock, double tow, int* week, float* utc_offset) {
  if (!clock || !clock->known) return;
  if (*week < 0 && in_week(tow)) {
    *week = clock->week;
    // Across a week change the fix belongs to the neighbouring week: clock at 604799 in week 2300,
    // fix at 1, difference -604798, so week 2301.
    if (tow - clock->tow < -kHalfWeek) ++*week;
    if (tow - clock->tow > kHalfWeek) --*week;
  }
  if (std::isnan(*utc_offset)) *utc_offset = clock->utc_offset;
}

bool gps_to_iso_utc(int week, double tow, double utc_offset, char* out, size_t n) {
  if (week < 0 || !in_week(tow) || !(std::fabs(utc_offset) < 3600.0)) return false;
  const double unix_s = static_cast<double>(kGpsEpochUnix) + week * kWeekSeconds + tow - utc_offset;
  const long long ms = std::llround(unix_s * 1000.0);
  // The week and offset checked above keep the time after 1970.
  const long long secs = ms / 1000;
  const int sod = static_cast<int>(secs % 86400);
  long long year;
  int month, day;
  civil_from_days(secs / 86400, &year, &month, &day);
  const int hour = sod / 3600, minute = sod / 60 % 60, second = sod % 60;
  if (year > 9999 || n < kIsoSize) {
    snprintf(out, n, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day, hour, minute, second,
             static_cast<int>(ms % 1000));
    return true;
  }
  // Every report with a time of its own gives one, so the digits are put
  // in place rather than formatted.
  char* d = out;
  d = put_digits(d, static_cast<int>(year), 4);
  *d++ = '-';
  d = put_digits(d, month, 2);
  *d++ = '-';
  d = put_digits(d, day, 2);
  *d++ = 'T';
  d = put_digits(d, hour, 2);
  *d++ = ':';
  d = put_digits(d, minute, 2);
  *d++ = ':';
  d = put_digits(d, second, 2);
  *d++ = '.';
  d = put_digits(d, static_cast<int>(ms % 1000), 3);
  *d++ = 'Z';
  *d = '\0';
  return true;
}

double gps_from_utc(int year, int month, int day, double day_s, double utc_offset) {
  // Days from 1970-01-01 to the date in the proleptic Gregorian calendar,
  // counted in eras of 400 years from 1 March.
  const int y = year - (month <= 2);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return static_cast<double>(days) * 86400.0 + day_s - static_cast<double>(kGpsEpochUnix) + utc_offset;
}
