#include "display/gps_clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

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
    if (tow - clock->tow < -kHalfWeek) ++*week;
    if (tow - clock->tow > kHalfWeek) --*week;
  }
  if (std::isnan(*utc_offset)) *utc_offset = clock->utc_offset;
}

bool gps_to_iso_utc(int week, double tow, double utc_offset, char* out, size_t n) {
  if (week < 0 || !in_week(tow) || !(std::fabs(utc_offset) < 3600.0)) return false;
  const double unix_s = static_cast<double>(kGpsEpochUnix) + week * kWeekSeconds + tow - utc_offset;
  const long long ms = std::llround(unix_s * 1000.0);
  const time_t secs = static_cast<time_t>(ms / 1000);
  tm t;
  if (!gmtime_r(&secs, &t)) return false;
  const int year = t.tm_year + 1900;
  if (year < 0 || year > 9999 || n < kIsoSize) {
    snprintf(out, n, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
             t.tm_sec, static_cast<int>(ms % 1000));
    return true;
  }
  // Every report with a time of its own gives one, so the digits are put
  // in place rather than formatted.
  char* d = out;
  d = put_digits(d, year, 4);
  *d++ = '-';
  d = put_digits(d, t.tm_mon + 1, 2);
  *d++ = '-';
  d = put_digits(d, t.tm_mday, 2);
  *d++ = 'T';
  d = put_digits(d, t.tm_hour, 2);
  *d++ = ':';
  d = put_digits(d, t.tm_min, 2);
  *d++ = ':';
  d = put_digits(d, t.tm_sec, 2);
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
