#include "tools/track.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/report_kind.h"
#include "display/report_table.h"
#include "display/gps_clock.h"
#include "protocol/unpack.h"
#include "geodesy/geodesy.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
// Reports of one fix carry its time in floats of differing precision; fixes
// themselves come at most ten a second.
constexpr double kSameFixSeconds = 0.05;
constexpr size_t kOutSize = 1 << 16;
constexpr size_t kPointSize = 256;
// Heights no receiver has: deeper than any place on Earth (the centre of the
// Earth lies some 6,400 km down), or higher than the Moon.
constexpr double kLowestHeight_m = -100e3;
constexpr double kHighestHeight_m = 1e9;
// Longitudes are written with nine decimals, and one that would round up to
// 180 there is written as -180 (less than the last decimal away), since GPX
// allows 180 only as -180.
constexpr double kLonRoundsTo180 = 180.0 - 0.5e-9;

struct POINT {
  double gps_s;  // seconds since the GPS epoch
  double lat_deg, lon_deg, height_m;
  char utc[40];
  char source[8];
  int precision;
};

TRACK_FORMAT format;
void (*write_out)(const char*, size_t);
char out[kOutSize];
size_t out_len;
ROWAPKT rpt;
GPS_CLOCK clock_now;
POINT pending;
bool have_pending;
TRACK_COUNTS counts;

void put(const char* s, size_t n) {
  if (out_len + n > kOutSize) track_flush();
  std::memcpy(out + out_len, s, n);
  out_len += n;
}

void put_str(const char* s) { put(s, std::strlen(s)); }

void write_point(const POINT& p) {
  char line[kPointSize];
  int n;
  if (format == TRACK_GPX) {
    n = snprintf(line, sizeof line,
                 "      <trkpt lat=\"%.9f\" lon=\"%.9f\"><ele>%.3f</ele><time>%s</time><src>%s</src></trkpt>\n",
                 p.lat_deg, p.lon_deg, p.height_m, p.utc, p.source);
  } else {
    n = snprintf(line, sizeof line, "%s,%.9f,%.9f,%.3f,%s\n", p.utc, p.lat_deg, p.lon_deg, p.height_m, p.source);
  }
  // A point that does not fit its line is left out and counted so, never
  // counted as written.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof line) {
    ++counts.bad_position;
    return;
  }
  put(line, static_cast<size_t>(n));
  ++counts.points;
}

// The report's id as the track names its source: "0x4A", "0x8F-20".
void source_name(const ROWAPKT* p, char* s, size_t n) {
  if (p->code == 0x8F) {
    snprintf(s, n, "0x8F-%02X", p->buf[0]);
  } else {
    snprintf(s, n, "0x%02X", p->code);
  }
}

void take_report(const ROWAPKT* p) {
  gps_clock_update(&clock_now, p);
  const RPT_KIND* kind = find_rpt_kind(p);
  if (!kind || !kind->fix) return;
  RPT_RECORD rec;
  if (kind->unpack(p, rec.bytes)) return;
  RPT_FIX f;
  kind->fix(rec.bytes, &f);

  POINT pt;
  int week = f.week;
  float utc_offset = f.utc_offset;
  gps_time_complete(&clock_now, f.tow, &week, &utc_offset);
  if (std::isnan(utc_offset) || !gps_to_iso_utc(week, f.tow, utc_offset, pt.utc, sizeof pt.utc)) {
    ++counts.no_time;
    return;
  }
  const LLA lla = f.ecef ? ecef_to_lla(f.pos, kWgs84) : LLA{f.pos[0], f.pos[1], f.pos[2]};
  pt.lat_deg = lla.lat * 180.0 / kPi;
  // GPX wants longitudes from -180 up to but not including 180.
  pt.lon_deg = std::remainder(lla.lon * 180.0 / kPi, 360.0);
  if (pt.lon_deg >= kLonRoundsTo180) pt.lon_deg = -180.0;
  pt.height_m = lla.alt;
  if (!std::isfinite(pt.lat_deg) || !std::isfinite(pt.lon_deg) || std::fabs(pt.lat_deg) > 90.0 ||
      !(pt.height_m >= kLowestHeight_m && pt.height_m <= kHighestHeight_m)) {
    ++counts.bad_position;
    return;
  }
  pt.gps_s = week * kWeekSeconds + f.tow;
  pt.precision = f.precision;
  source_name(p, pt.source, sizeof pt.source);

  // Several reports of one fix make one point, from the finest of them.
  if (have_pending && std::fabs(pt.gps_s - pending.gps_s) < kSameFixSeconds) {
    if (pt.precision > pending.precision) pending = pt;
    return;
  }
  if (have_pending) write_point(pending);
  pending = pt;
  have_pending = true;
}

}  // namespace

void track_start(TRACK_FORMAT fmt, void (*write)(const char*, size_t)) {
  format = fmt;
  write_out = write;
  out_len = 0;
  clock_now = {};
  have_pending = false;
  counts = {};
  track_new_stream(nullptr);
  if (format == TRACK_GPX) {
    put_str("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"rowadump\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "  <trk>\n"
            "    <trkseg>\n");
  } else {
    put_str("utc,lat_deg,lon_deg,height_m,source_id\n");
  }
}

void track_new_stream(const char*) { std::memset(&rpt, 0, sizeof rpt); }

void track_feed(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    rowa_input_proc(&rpt, bytes[i]);
    if (rpt.status == PS_COMPLETE) {
      take_report(&rpt);
      rpt.status = PS_OUTSIDE;
    }
  }
}

void track_flush() {
  if (out_len) write_out(out, out_len);
  out_len = 0;
}

TRACK_COUNTS track_finish() {
  if (have_pending) write_point(pending);
  have_pending = false;
  if (format == TRACK_GPX) put_str("    </trkseg>\n  </trk>\n</gpx>\n");
  track_flush();
  return counts;
}
