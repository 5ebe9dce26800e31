/*
 * Turns one NMEA sentence into an NMEA_FIX. nmea_read sets every output to its unknown value,
 * split checks the sentence and cuts it into fields that point into the caller's bytes, and the
 * type in the first field picks the reader. The readers take fields by position through helpers
 * that give NaN or '\0' for a missing or malformed one, so one bad field does not stop the others
 * from being read. Nothing is kept between calls.
 */
#include "stats/nmea_fix.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geodesy/geodesy.h"

namespace {

constexpr int kMaxFields = 24;

struct FIELDS {
  const char* f[kMaxFields];
  size_t len[kMaxFields];
  int n;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits the body between '$' and '*' at its commas, after checking the
// checksum (the XOR of the body's bytes); a sentence without one is taken.
bool split(const char* s, size_t n, FIELDS* out) {
  // The fields are not terminated and stay usable only as long as the caller's bytes do.
  if (n < 7 || s[0] != '$') return false;
  const char* star = static_cast<const char*>(std::memchr(s, '*', n));
  size_t end = n;
  if (star) {
    end = static_cast<size_t>(star - s);
    if (n - end < 3) return false;
    const int hi = hex_digit(star[1]), lo = hex_digit(star[2]);
    if (hi < 0 || lo < 0) return false;
    uint8_t sum = 0;
    for (size_t i = 1; i < end; ++i) sum ^= static_cast<uint8_t>(s[i]);
    if (sum != (hi << 4 | lo)) return false;
  }
  out->n = 0;
  size_t start = 1;
  // Running up to i == end closes the last field, which no comma follows. Empty fields keep their
  // place: "$GPGGA,,1" gives "GPGGA", "" and "1". Fields past kMaxFields are dropped.
  for (size_t i = 1; i <= end && out->n < kMaxFields; ++i) {
    if (i == end || s[i] == ',') {
      out->f[out->n] = s + start;
      out->len[out->n] = i - start;
      ++out->n;
      start = i + 1;
    }
  }
  return true;
}

// A number of the field, or NaN when it is empty or not all a number.
double number(const FIELDS& fs, int i) {
  // The limit of 30 leaves room in buf for the terminator strtod needs.
  if (i >= fs.n || fs.len[i] == 0 || fs.len[i] > 30) return NAN;
  char buf[32];
  std::memcpy(buf, fs.f[i], fs.len[i]);
  buf[fs.len[i]] = '\0';
  char* end;
  const double v = std::strtod(buf, &end);
  return *end == '\0' && std::isfinite(v) ? v : NAN;
}

char letter(const FIELDS& fs, int i) { return i < fs.n && fs.len[i] == 1 ? fs.f[i][0] : '\0'; }

// "ddmm.mmmm" (or "dddmm.mmmm") and a hemisphere letter as radians.
double angle(const FIELDS& fs, int i, char pos, char neg) {
  const double v = number(fs, i);
  const char h = letter(fs, i + 1);
  if (std::isnan(v) || v < 0 || (h != pos && h != neg)) return NAN;
  // 4807.038 gives 48 degrees and 7.038 minutes, or 48.1173 degrees.
  const double deg = std::floor(v / 100.0), min = v - deg * 100.0;
  if (min >= 60.0) return NAN;
  const double a = (deg + min / 60.0) * kPi / 180.0;
  return h == neg ? -a : a;
}

// "hhmmss.ss" as seconds of the day.
double day_seconds(const FIELDS& fs, int i) {
  const double v = number(fs, i);
  if (std::isnan(v) || v < 0) return NAN;
  const double h = std::floor(v / 10000.0), m = std::floor((v - h * 10000.0) / 100.0), s = v - h * 10000.0 - m * 100.0;
  // Seconds may reach 60.99, which lets a leap second through. 123519 gives 12 h 35 min 19 s, or
  // 45319.
  if (h > 23 || m > 59 || s >= 61.0) return NAN;
  return h * 3600.0 + m * 60.0 + s;
}

bool type_is(const FIELDS& fs, const char* type) {
  // Skips the two talker letters, so GPGGA and GNGGA both match "GGA".
  return fs.n > 0 && fs.len[0] == 5 && std::memcmp(fs.f[0] + 2, type, 3) == 0;
}

void read_gga(const FIELDS& fs, NMEA_FIX* out) {
  out->kind = NMEA_GGA;
  out->utc_day_s = day_seconds(fs, 1);
  out->lat_rad = angle(fs, 2, 'N', 'S');
  out->lon_rad = angle(fs, 4, 'E', 'W');
  const double quality = number(fs, 6), svs = number(fs, 7), hdop = number(fs, 8);
  const double msl = number(fs, 9), sep = number(fs, 11);
  out->height_m = msl + (std::isnan(sep) ? 0.0 : sep);
  // NaN and out-of-range counts are ruled out before the cast, which is undefined for them.
  out->svs_used = std::isnan(svs) || svs < 0 || svs > 99 ? -1 : static_cast<int>(svs);
  out->hdop = static_cast<float>(hdop);
  out->valid = quality > 0 && !std::isnan(out->utc_day_s) && !std::isnan(out->lat_rad) && !std::isnan(out->lon_rad);
}

void read_rmc(const FIELDS& fs, NMEA_FIX* out) {
  out->kind = NMEA_RMC;
  out->utc_day_s = day_seconds(fs, 1);
  out->lat_rad = angle(fs, 3, 'N', 'S');
  out->lon_rad = angle(fs, 5, 'E', 'W');
  const double date = number(fs, 9);
  // As a number 010100 is 10100, its leading zero lost, so the length check on the text makes sure
  // of six digits. 230394 gives day 23, month 3, year 1994.
  if (!std::isnan(date) && date >= 10100 && date < 320000 && fs.len[9] == 6) {
    const int d = static_cast<int>(date);
    out->day = d / 10000;
    out->month = d / 100 % 100;
    // Two-digit years: 1980 (the GPS epoch) to 2079.
    out->year = d % 100 + (d % 100 < 80 ? 2000 : 1900);
    if (out->month < 1 || out->month > 12 || out->day < 1) out->year = out->month = out->day = 0;
  }
  // The date has no part in this: a valid fix may come with year 0.
  out->valid =
      letter(fs, 2) == 'A' && !std::isnan(out->utc_day_s) && !std::isnan(out->lat_rad) && !std::isnan(out->lon_rad);
}

void read_gsa(const FIELDS& fs, NMEA_FIX* out) {
  out->kind = NMEA_GSA;
  const double mode = number(fs, 2);
  out->dims = mode == 2 ? 2 : mode == 3 ? 3 : 0;
  int svs = 0;
  // Fields 3 to 14 are the twelve satellite slots; an empty one is not counted.
  for (int i = 3; i < 15 && i < fs.n; ++i) svs += fs.len[i] > 0;
  out->svs_used = svs;
  out->pdop = static_cast<float>(number(fs, 15));
  out->hdop = static_cast<float>(number(fs, 16));
  out->valid = out->dims != 0;
}

}  // namespace

bool nmea_read(const char* s, size_t n, NMEA_FIX* out) {
  *out = NMEA_FIX{};
  out->kind = NMEA_NONE;
  out->utc_day_s = out->lat_rad = out->lon_rad = out->height_m = NAN;
  out->pdop = out->hdop = NAN;
  out->svs_used = -1;
  // Left unset: entries from fs.n on hold garbage, so the helpers compare the index with fs.n
  // first.
  FIELDS fs;
  if (!split(s, n, &fs)) return false;
  if (type_is(fs, "GGA") && fs.n >= 10)
    read_gga(fs, out);
  else if (type_is(fs, "RMC") && fs.n >= 10)
    read_rmc(fs, out);
  else if (type_is(fs, "GSA") && fs.n >= 17)
    read_gsa(fs, out);
  // True means a known sentence, not a fix; the caller must still look at valid.
  return out->kind != NMEA_NONE;
}
