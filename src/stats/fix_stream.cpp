#include "stats/fix_stream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/gps_clock.h"
#include "display/report_kind.h"
#include "display/report_table.h"
#include "geodesy/geodesy.h"
#include "protocol/unpack.h"
#include "stats/nmea_fix.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
// The weeks a report's 16-bit week number can name.
constexpr double kWeeksMax = 32768.0;
// Reports of one fix carry its time in floats of differing precision; fixes
// themselves come at most ten a second.
constexpr double kSameFixSeconds = 0.05;
// NMEA sentences are at most 82 characters; longer lines are noise.
constexpr size_t kMaxSentence = 100;
// Heights no receiver has: deeper than any place on Earth (the centre of the
// Earth lies some 6,400 km down), or higher than the Moon.
constexpr double kLowestHeight_m = -100e3;
constexpr double kHighestHeight_m = 1e9;
// Longitudes are written with nine decimals, and one that would round up to
// 180 there is written as -180 (less than the last decimal away), since GPX
// allows 180 only as -180.
constexpr double kLonRoundsTo180 = 180.0 - 0.5e-9;
// NMEA sources rank below every report: a log with both keeps the reports.
constexpr int kNmeaPrecision = -2;

const FIX_SINK* sink;
GPS_CLOCK clock_now;
double now_s;
FIX_POINT pending;
bool have_pending;
FIX_COUNTS counts;
// The latest selection and the GPS seconds it came at.
struct SELECTION {
  bool known;
  double at_s;
  FIX_MODE mode;
  int svs_used;
  float pdop, hdop;
} selection;
// NMEA: the sentence being collected, and the date of the last RMC.
char sentence[kMaxSentence];
size_t sentence_len;
bool in_sentence;
int nmea_year, nmea_month, nmea_day;

void emit_sample(const STATS_SAMPLE& s) {
  if (sink->sample) sink->sample(s);
}

void note_time(double gps_s) {
  if (std::isfinite(gps_s)) now_s = gps_s;
}

// The receiver was heard from at GPS seconds `gps_s`, with or without a fix.
void heard_at(double gps_s) {
  note_time(gps_s);
  STATS_SAMPLE t{};
  t.kind = STATS_TIME;
  t.gps_s = now_s;
  emit_sample(t);
}

void hand_on_pending() {
  if (!have_pending) return;
  have_pending = false;
  if (sink->point) sink->point(pending);
  STATS_SAMPLE s{};
  s.kind = STATS_FIX;
  s.mode = pending.have_selection && pending.mode == FIX_2D ? FIX_2D : FIX_3D;
  s.svs_used = -1;
  s.pdop = s.hdop = NAN;
  s.gps_s = pending.gps_s;
  s.lat_rad = pending.lat_deg * kPi / 180.0;
  s.lon_rad = pending.lon_deg * kPi / 180.0;
  s.height_m = pending.height_m;
  emit_sample(s);
}

// Takes a fix at GPS week `week`, second `tow`: the point of its time, or
// the finer of two reports of one fix.
void take_point(int week, double tow, float utc_offset, const LLA& lla, const char* source, int precision, bool dbl,
                bool height_may_lack = false) {
  FIX_POINT pt{};
  pt.week = week;
  pt.tow = tow;
  pt.utc_offset = utc_offset;
  pt.lat_deg = lla.lat * 180.0 / kPi;
  // GPX wants longitudes from -180 up to but not including 180.
  pt.lon_deg = std::remainder(lla.lon * 180.0 / kPi, 360.0);
  if (pt.lon_deg >= kLonRoundsTo180) pt.lon_deg = -180.0;
  pt.height_m = lla.alt;
  // An RMC gives no height (NaN); any other height must be one a receiver
  // can have.
  const bool height_ok = (height_may_lack && std::isnan(pt.height_m)) ||
                         (pt.height_m >= kLowestHeight_m && pt.height_m <= kHighestHeight_m);
  if (!std::isfinite(pt.lat_deg) || !std::isfinite(pt.lon_deg) || std::fabs(pt.lat_deg) > 90.0 || !height_ok) {
    ++counts.bad_position;
    return;
  }
  pt.gps_s = week * kWeekSeconds + tow;
  note_time(pt.gps_s);
  pt.precision = precision;
  pt.double_precision = dbl;
  std::snprintf(pt.source, sizeof pt.source, "%s", source);
  if (selection.known && pt.gps_s - selection.at_s <= kSelectionFreshSeconds &&
      pt.gps_s - selection.at_s >= -kSelectionFreshSeconds) {
    pt.have_selection = true;
    pt.mode = selection.mode;
    pt.svs_used = selection.svs_used;
    pt.pdop = selection.pdop;
    pt.hdop = selection.hdop;
  } else {
    pt.svs_used = -1;
    pt.pdop = pt.hdop = NAN;
  }
  if (have_pending && std::fabs(pt.gps_s - pending.gps_s) < kSameFixSeconds) {
    if (pt.precision > pending.precision) pending = pt;
    return;
  }
  hand_on_pending();
  pending = pt;
  have_pending = true;
}

void take_selection(FIX_MODE mode, int svs, float pdop, float hdop) {
  // A selection before any time cannot be placed; it is no fix, so it is
  // not counted with them.
  if (!std::isfinite(now_s)) return;
  selection = SELECTION{true, now_s, mode, svs, pdop, hdop};
  STATS_SAMPLE s{};
  s.kind = STATS_SELECTION;
  s.mode = mode;
  s.svs_used = static_cast<int16_t>(svs);
  s.pdop = pdop;
  s.hdop = hdop;
  s.gps_s = now_s;
  emit_sample(s);
}

// The report's id as the track names its source: "0x4A", "0x8F-20".
void source_name(const ROWAPKT* p, char* s, size_t n) {
  if (p->code == 0x8F) {
    std::snprintf(s, n, "0x8F-%02X", p->buf[0]);
  } else {
    std::snprintf(s, n, "0x%02X", p->code);
  }
}

// Takes the fix `f` of report `p`, its time completed from `clock`.
void take_fix(const ROWAPKT* p, const RPT_FIX& f, const GPS_CLOCK* clock) {
  int week = f.week;
  float utc_offset = f.utc_offset;
  gps_time_complete(clock, f.tow, &week, &utc_offset);
  char utc[40];
  if (std::isnan(utc_offset) || !gps_to_iso_utc(week, f.tow, utc_offset, utc, sizeof utc)) {
    ++counts.no_time;
    return;
  }
  const LLA lla = f.ecef ? ecef_to_lla(f.pos, kWgs84) : LLA{f.pos[0], f.pos[1], f.pos[2]};
  char source[8];
  source_name(p, source, sizeof source);
  // Only the single-precision reports (precision 1) round the position to
  // a float's resolution.
  take_point(week, f.tow, utc_offset, lla, source, f.precision, f.precision > 1);
}

// The fixes of a log's first seconds, which come before its first time
// report and so lack their week: held, a few, until that report comes.
constexpr int kMaxEarlyFixes = 16;
struct EARLY_FIX {
  ROWAPKT report;
  RPT_FIX fix;
} early[kMaxEarlyFixes];
int nearly;

// Takes the held fixes, their times completed from `clock`: the first time
// report's, or that of a fix that carries its own week and offset.
void take_early_fixes(const GPS_CLOCK* clock) {
  for (int i = 0; i < nearly; ++i) take_fix(&early[i].report, early[i].fix, clock);
  nearly = 0;
}

void take_position(const ROWAPKT* p, const RPT_KIND* kind) {
  RPT_RECORD rec;
  if (kind->unpack(p, rec.bytes)) return;
  RPT_FIX f;
  kind->fix(rec.bytes, &f);
  const bool own_time = f.week >= 0 && !std::isnan(f.utc_offset);
  if (!clock_now.known && !own_time) {
    if (nearly == kMaxEarlyFixes) {
      ++counts.no_time;
      return;
    }
    early[nearly++] = EARLY_FIX{*p, f};
    return;
  }
  if (nearly) {
    const GPS_CLOCK own = {true, static_cast<int16_t>(f.week), static_cast<float>(f.tow), f.utc_offset};
    take_early_fixes(clock_now.known ? &clock_now : &own);
  }
  take_fix(p, f, &clock_now);
}

FIX_MODE mode_of_dims(int dims) { return dims == 2 ? FIX_2D : dims == 3 ? FIX_3D : FIX_NONE; }

// The GPS week and second of an NMEA time of day, on the date of the last
// RMC; false before any date.
bool nmea_time(double day_s, float offset, int* week, double* tow) {
  if (nmea_year == 0 || std::isnan(day_s)) return false;
  const double gps_s = gps_from_utc(nmea_year, nmea_month, nmea_day, day_s, offset);
  // A UTC offset no receiver gives (a damaged time report) can put the
  // time beyond every week a report can name, and beyond an int's weeks.
  if (!(gps_s >= 0 && gps_s < kWeeksMax * kWeekSeconds)) return false;
  *week = static_cast<int>(std::floor(gps_s / kWeekSeconds));
  *tow = gps_s - *week * kWeekSeconds;
  return true;
}

void take_sentence(const char* s, size_t n) {
  NMEA_FIX f;
  if (!nmea_read(s, n, &f)) return;
  if (f.kind == NMEA_GSA) {
    take_selection(mode_of_dims(f.dims), f.svs_used, f.pdop, f.hdop);
    return;
  }
  if (f.kind == NMEA_RMC && f.year) {
    nmea_year = f.year;
    nmea_month = f.month;
    nmea_day = f.day;
  }
  const float offset = clock_now.known ? clock_now.utc_offset : kUtcOffsetSince2017;
  int week;
  double tow;
  if (!nmea_time(f.utc_day_s, offset, &week, &tow)) {
    if (f.valid) ++counts.no_time;
    return;
  }
  if (!f.valid) {
    heard_at(week * kWeekSeconds + tow);
    return;
  }
  take_point(week, tow, offset, LLA{f.lat_rad, f.lon_rad, f.height_m}, f.kind == NMEA_GGA ? "GGA" : "RMC",
             kNmeaPrecision + (f.kind == NMEA_GGA), false, f.kind == NMEA_RMC);
}

}  // namespace

void fixes_start(const FIX_SINK* s) {
  sink = s;
  clock_now = {};
  now_s = NAN;
  have_pending = false;
  counts = {};
  selection = {};
  nearly = 0;
  nmea_year = nmea_month = nmea_day = 0;
  fixes_new_stream();
}

void fixes_new_stream() {
  sentence_len = 0;
  in_sentence = false;
}

void fixes_report(const ROWAPKT* p) {
  // The reports of one fix come together; a time report or a selection
  // comes after them, so the fix is complete and goes first, in order.
  if (p->code == 0x41 || p->code == 0x6D) hand_on_pending();
  const bool known_before = clock_now.known;
  gps_clock_update(&clock_now, p);
  if (!known_before && clock_now.known) {
    take_early_fixes(&clock_now);
    // They all came before the time report that completes them.
    hand_on_pending();
  }
  if (p->code == 0x41 && clock_now.known) {
    float tow, offset;
    int16_t week;
    if (rpt_0x41(p, &tow, &offset, &week) == 0 && clock_now.tow == tow && clock_now.week == week)
      heard_at(week * kWeekSeconds + tow);
    return;
  }
  if (p->code == 0x6D) {
    uint8_t manual, nsvs, ndim, prn[8];
    float pdop, hdop, vdop, tdop;
    // The dimension byte counts the clock: 3 is a 2-D fix, 4 a 3-D one.
    if (rpt_0x6D(p, &manual, &nsvs, &ndim, prn, &pdop, &hdop, &vdop, &tdop) == 0)
      take_selection(mode_of_dims(ndim - 1), nsvs, pdop, hdop);
    return;
  }
  const RPT_KIND* kind = find_rpt_kind(p);
  if (kind && kind->fix) take_position(p, kind);
}

void fixes_raw(uint8_t b) {
  if (b == '$') {
    in_sentence = true;
    sentence_len = 0;
  }
  if (!in_sentence) return;
  if (b == '\r' || b == '\n') {
    take_sentence(sentence, sentence_len);
    in_sentence = false;
    return;
  }
  if (sentence_len == sizeof sentence) {
    in_sentence = false;
    return;
  }
  sentence[sentence_len++] = static_cast<char>(b);
}

void fixes_bytes(ROWAPKT* framing, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n;) {
    i += rowa_input_run(framing, bytes + i, n - i);
    if (framing->status == PS_COMPLETE) {
      fixes_report(framing);
      framing->status = PS_OUTSIDE;
    } else if (framing->status == PS_OUTSIDE) {
      fixes_raw(bytes[i - 1]);
    }
  }
}

FIX_COUNTS fixes_finish() {
  // Fixes still waiting for a time never had one.
  counts.no_time += nearly;
  nearly = 0;
  hand_on_pending();
  return counts;
}

double fixes_now() { return now_s; }

float fixes_utc_offset() { return clock_now.known ? clock_now.utc_offset : NAN; }
