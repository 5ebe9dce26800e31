/*
 * Sums up logged receiver bytes as a text page or one JSON object. summary_start must come first,
 * then summary_new_stream before the bytes of each log. summary_feed cuts the bytes into packets
 * and passes them to the fix stream, which hands positions and samples back through kSink to the
 * counters and the statistics window. Output is written only by summary_finish. All state is
 * static, so one summary can be made at a time.
 */
#include "tools/summary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/gps_clock.h"
#include "display/json_line.h"
#include "display/report_kind.h"
#include "display/report_table.h"
#include "geodesy/geodesy.h"
#include "protocol/unpack.h"
#include "stats/fix_stats.h"
#include "stats/fix_stream.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
// About nine days of one fix a second with its selections and time reports;
// a longer run is summed up over its last samples, and the page says so.
constexpr size_t kWindowSamples = 1 << 20;
// A time this far behind the latest one went backwards; the reports of one
// fix differ by less.
constexpr double kBackwardsSeconds = 0.5;
// Two times of the same kind closer together than this count as a repeat.
constexpr double kSameTimeSeconds = 0.05;
constexpr size_t kPageSize = 1 << 16;
constexpr int kMaxFiles = 8;  // named on the page; more are counted

SUMMARY_OPTIONS options;
void (*write_out)(const char*, size_t);
// The window's storage for samples, with work space of the same length. Both are static because
// arrays of over a million entries would not fit an ordinary stack.
STATS_SAMPLE ring[kWindowSamples];
double scratch[kWindowSamples];
STATS_WINDOW window;
long samples_taken;

ROWAPKT rpt;
long long bytes_in, bytes_outside, bad_lengths;
long packets_by_id[256];
// Only the pointers are kept, so the names given to summary_new_stream must stay valid until
// summary_finish has returned.
const char* files[kMaxFiles];
// Kept apart because the last name is still wanted for the heading when more than kMaxFiles logs
// were read and it has no place in `files`.
const char* last_file;
int nfiles;
// Sources of the positions used.
struct SOURCE {
  char name[8];
  long fixes;
  bool single;
} sources[16];
int nsources;
// The receiver's clock against the order the reports came in.
double latest_s, last_fix_s, last_time_s;
long backwards, repeated;
double largest_step_back_s;

char page[kPageSize];
size_t page_len;

// The start is included and the end is not, so two windows that meet at a time do not both count
// it.
bool in_window(double t) { return t >= options.from_s && t < options.to_s; }

// Before any time the stream is taken to be inside the window only when no
// window was asked for.
bool now_in_window() {
  const double now = fixes_now();
  return std::isnan(now) ? !std::isfinite(options.from_s) && !std::isfinite(options.to_s) : in_window(now);
}

// Looks for repeated times within each kind and for steps back across both. If the latest time is
// 100.0 and a sample says 98.5, that is one step back of 1.5 s. The latest time stays at 100.0, so
// a following 99.0 counts as backwards again.
void check_order(const STATS_SAMPLE& s) {
  if (s.kind == STATS_SELECTION) return;
  // A reference, so the assignment below updates the time of the right kind. Fixes and time
  // reports are kept apart because both may carry the same time without either being repeated.
  double& last = s.kind == STATS_FIX ? last_fix_s : last_time_s;
  // NAN marks a time not seen yet, so the first sample of a kind is not compared with anything.
  if (std::isfinite(last) && std::fabs(s.gps_s - last) < kSameTimeSeconds) ++repeated;
  last = s.gps_s;
  if (std::isfinite(latest_s) && s.gps_s < latest_s - kBackwardsSeconds) {
    ++backwards;
    if (latest_s - s.gps_s > largest_step_back_s) largest_step_back_s = latest_s - s.gps_s;
  }
  if (!std::isfinite(latest_s) || s.gps_s > latest_s) latest_s = s.gps_s;
}

void take_sample(const STATS_SAMPLE& s) {
  if (!in_window(s.gps_s)) return;
  check_order(s);
  stats_add(&window, s);
  ++samples_taken;
}

// Counts the fixes of each source by name. A new name gets an entry and its precision from its
// first point; once the table is full, further names are not listed.
void take_point(const FIX_POINT& p) {
  if (!in_window(p.gps_s)) return;
  for (int i = 0; i < nsources; ++i) {
    if (std::strcmp(sources[i].name, p.source) == 0) {
      ++sources[i].fixes;
      return;
    }
  }
  if (nsources == static_cast<int>(sizeof sources / sizeof sources[0])) return;
  SOURCE& s = sources[nsources++];
  std::snprintf(s.name, sizeof s.name, "%s", p.source);
  s.fixes = 1;
  // Only a point that is not in double precision and whose source name begins with the digit 0 is
  // marked; the page calls all others double precision.
  s.single = !p.double_precision && p.source[0] == '0';
}

const FIX_SINK kSink = {take_point, take_sample};

__attribute__((format(printf, 1, 2))) void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf returns the length it wanted, which can exceed the room left. With 10 bytes left and
  // 30 wanted, page_len grows by 9 and rests on the terminator, so later calls add nothing and
  // summary_finish writes no stray bytes.
  const int n = std::vsnprintf(page + page_len, kPageSize - page_len, fmt, ap);
  va_end(ap);
  if (n > 0)
    page_len += static_cast<size_t>(n) < kPageSize - page_len ? static_cast<size_t>(n) : kPageSize - page_len - 1;
}

// "2 h 05 min 03 s", "4.5 s".
void duration_text(double s, char* out, size_t n) {
  // Written this way round so that NaN becomes 0 as well as negative values.
  if (!(s >= 0)) s = 0;
  if (s < 60.0) {
    std::snprintf(out, n, "%.*f s", s == std::floor(s) ? 0 : 1, s);
    return;
  }
  // Rounded once before it is split, so the parts agree: 7503.4 becomes 7503, which gives 2 h, 125
  // % 60 = 5 min and 3 s.
  const long long t = std::llround(s);
  if (t < 3600)
    std::snprintf(out, n, "%lld min %02lld s", t / 60, t % 60);
  else
    std::snprintf(out, n, "%lld h %02lld min %02lld s", t / 3600, t / 60 % 60, t % 60);
}

// The UTC of GPS seconds `s`, with the receiver's offset (or the one since
// 2017 when it gave none).
void utc_text(double s, char* out, size_t n) {
  float offset = fixes_utc_offset();
  if (std::isnan(offset)) offset = kUtcOffsetSince2017;
  // Splits running GPS seconds into a week and the seconds within it: 1209605.25 is week 2 and
  // 5.25 s.
  const int week = static_cast<int>(std::floor(s / kWeekSeconds));
  if (!gps_to_iso_utc(week, s - week * kWeekSeconds, offset, out, n)) std::snprintf(out, n, "?");
}

void gps_text(double s, char* out, size_t n) {
  const int week = static_cast<int>(std::floor(s / kWeekSeconds));
  std::snprintf(out, n, "week %d %.3f s", week, s - week * kWeekSeconds);
}

// An empty span gives 0 instead of a division by zero.
double percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

void gaps_text(const char* what, const STATS_GAPS& g) {
  char len[40];
  if (g.count == 0) {
    say("  %s for more than %g s: none\n", what, options.gap_s);
    return;
  }
  duration_text(g.total_s, len, sizeof len);
  say("  %s for more than %g s: %ld, %s in all\n", what, options.gap_s, g.count, len);
  // `count` can be larger than the number of gaps stored, so the loop needs both limits; the line
  // after it tells how many were left out.
  for (long i = 0; i < g.count && i < kMaxStatsGaps; ++i) {
    char a[40], b[40];
    utc_text(g.gap[i].start_s, a, sizeof a);
    utc_text(g.gap[i].end_s, b, sizeof b);
    duration_text(g.gap[i].end_s - g.gap[i].start_s, len, sizeof len);
    say("    %s to %s  %s\n", a, b, len);
  }
  if (g.count > kMaxStatsGaps) say("    ... and %ld more\n", g.count - kMaxStatsGaps);
}

void spread_text(const char* what, const STATS_SPREAD& s, const char* fmt) {
  if (s.n == 0) {
    say("%-16s none reported\n", what);
    return;
  }
  char line[200];
  // The format is made in two steps. With "%.2f" as `fmt`, this gives "%-16s min %.2f  median
  // %.2f" and so on, ending in "(%ld reports)". `fmt` must take exactly one double, which the
  // compiler cannot check for the second step.
  std::snprintf(line, sizeof line, "%%-16s min %s  median %s  p95 %s  max %s  (%%ld reports)\n", fmt, fmt, fmt, fmt);
  say(line, what, s.min, s.median, s.p95, s.max, s.n);
}

bool any_single() {
  for (int i = 0; i < nsources; ++i)
    if (sources[i].single) return true;
  return false;
}

void write_text(const STATS_RESULT& r) {
  char a[64], b[64];
  if (nfiles == 1)
    say("Summary of %s\n", files[0]);
  else
    say("Summary of %d logs, %s to %s\n", nfiles, files[0], last_file);
  say("Span\n");
  if (r.samples == 0) {
    say("  no GPS time in the log%s\n", std::isfinite(options.from_s) || std::isfinite(options.to_s) ? " window" : "");
  } else {
    gps_text(r.first_s, a, sizeof a);
    utc_text(r.first_s, b, sizeof b);
    say("  first     GPS %s  %s\n", a, b);
    gps_text(r.last_s, a, sizeof a);
    utc_text(r.last_s, b, sizeof b);
    say("  last      GPS %s  %s\n", a, b);
    duration_text(r.span_s, a, sizeof a);
    say("  duration  %s\n", a);
  }
  say("  bytes     %lld, %lld outside packets\n", bytes_in, bytes_outside);
  long total = 0;
  for (long n : packets_by_id) total += n;
  say("  packets   %ld, %lld of a length their report does not have\n", total, bad_lengths);
  int shown = 0;
  for (int id = 0; id < 256; ++id) {
    if (!packets_by_id[id]) continue;
    // Starts a new indented line before every sixth entry: entry 0 gets the indent alone, entry 6
    // a line break and the indent, and those between them two spaces.
    say("%s0x%02X %ld", shown % 6 == 0 ? (shown ? "\n            " : "            ") : "  ", id, packets_by_id[id]);
    ++shown;
  }
  if (shown) say("\n");

  say("Fix\n");
  duration_text(r.fix3d_s, a, sizeof a);
  say("  3-D fix   %-18s %5.1f %%\n", a, percent(r.fix3d_s, r.span_s));
  duration_text(r.fix2d_s, a, sizeof a);
  say("  2-D fix   %-18s %5.1f %%\n", a, percent(r.fix2d_s, r.span_s));
  duration_text(r.nofix_s, a, sizeof a);
  say("  no fix    %-18s %5.1f %%\n", a, percent(r.nofix_s, r.span_s));
  gaps_text("without a fix", r.fix_gaps);
  gaps_text("no data", r.data_gaps);

  spread_text("Satellites used", r.svs_used, "%.0f");
  spread_text("PDOP", r.pdop, "%.2f");
  spread_text("HDOP", r.hdop, "%.2f");

  if (r.fixes == 0) {
    say("Position\n  no position fixes\n");
  } else {
    say("Position  %ld fixes from", r.fixes);
    for (int i = 0; i < nsources; ++i)
      say("%s %s (%s)", i ? "," : "", sources[i].name, sources[i].single ? "single precision" : "double precision");
    say("\n");
    // The means are in radians. The sign goes into the letter, so -33.5 degrees of latitude is
    // shown as 33.5 S.
    const double lat = r.mean_lat_rad * 180.0 / kPi, lon = r.mean_lon_rad * 180.0 / kPi;
    say("  mean      %.7f %c  %.7f %c  %.2f m\n", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon),
        lon < 0 ? 'W' : 'E', r.mean_height_m);
    say("  std       east %.2f m  north %.2f m  up %.2f m\n", r.std_east_m, r.std_north_m, r.std_up_m);
    say("  2DRMS %.2f m  CEP50 %.2f m  CEP95 %.2f m  largest %.2f m from the mean\n", r.drms2_m, r.cep50_m, r.cep95_m,
        r.max_dist_m);
    if (any_single())
      say("  Single precision rounds the position to about 0.4 m; O switches the receiver to double.\n");
  }
  say("Time\n");
  const float offset = fixes_utc_offset();
  if (std::isnan(offset))
    say("  UTC offset  not reported\n");
  else
    say("  UTC offset  %g s\n", offset);
  say("  times going backwards %ld (largest step back %.3f s), repeated %ld\n", backwards, largest_step_back_s,
      repeated);
  // samples_taken counts everything that entered the window, while r.samples is what the
  // statistics covered, so a difference means that the oldest samples were pushed out.
  if (samples_taken > r.samples) say("Only the last %ld of %ld samples are summed up.\n", r.samples, samples_taken);
}

// The object lists no files and at most this many spans of each kind when
// all of them would not fit its line (very long file names, say).
constexpr int kFewerSpans = 2;

// Writes the count and total in full and lists up to `most` spans. `most` alone guards the array
// index, so it must not exceed kMaxStatsGaps.
void json_gaps(JSON_LINE* j, const char* key, const STATS_GAPS& g, int most) {
  json_object(j, key);
  json_int(j, "count", g.count);
  json_double(j, "total_s", g.total_s);
  json_array(j, "spans");
  for (long i = 0; i < g.count && i < most; ++i) {
    char a[64];
    json_object(j, nullptr);
    utc_text(g.gap[i].start_s, a, sizeof a);
    json_str(j, "start_utc", a);
    utc_text(g.gap[i].end_s, a, sizeof a);
    json_str(j, "end_utc", a);
    json_double(j, "seconds", g.gap[i].end_s - g.gap[i].start_s);
    json_close(j);
  }
  json_close(j);
  json_close(j);
}

void json_spread(JSON_LINE* j, const char* key, const STATS_SPREAD& s) {
  json_object(j, key);
  json_int(j, "reports", s.n);
  // Without reports the four values are left out, so a reader should look at "reports" first.
  if (s.n) {
    json_double(j, "min", s.min);
    json_double(j, "median", s.median);
    json_double(j, "p95", s.p95);
    json_double(j, "max", s.max);
  }
  json_close(j);
}

// Builds the object into `j`, listing the files or not and at most `most`
// spans of each kind.
void build_json(const STATS_RESULT& r, bool files_listed, int most, JSON_LINE& j) {
  // Starting afresh here lets write_json build a second time into the same line. What is opened
  // below is closed again before the end, and json_end does the rest.
  json_begin(&j);
  json_array(&j, "files");
  // With files_listed false the array is still there but empty; "file_count" at the end gives the
  // true number in either case.
  for (int i = 0; files_listed && i < nfiles && i < kMaxFiles; ++i) json_utf8(&j, nullptr, files[i]);
  json_close(&j);
  json_object(&j, "span");
  char a[64];
  if (r.samples) {
    utc_text(r.first_s, a, sizeof a);
    json_str(&j, "first_utc", a);
    utc_text(r.last_s, a, sizeof a);
    json_str(&j, "last_utc", a);
    json_double(&j, "first_gps_s", r.first_s);
    json_double(&j, "last_gps_s", r.last_s);
    json_double(&j, "duration_s", r.span_s);
  }
  json_int(&j, "bytes", bytes_in);
  json_int(&j, "bytes_outside_packets", bytes_outside);
  json_int(&j, "bad_lengths", bad_lengths);
  json_object(&j, "packets");
  for (int id = 0; id < 256; ++id) {
    if (!packets_by_id[id]) continue;
    char key[8];
    std::snprintf(key, sizeof key, "0x%02X", id);
    json_int(&j, key, packets_by_id[id]);
  }
  json_close(&j);
  json_close(&j);
  json_object(&j, "fix");
  json_double(&j, "fix3d_s", r.fix3d_s);
  json_double(&j, "fix2d_s", r.fix2d_s);
  json_double(&j, "nofix_s", r.nofix_s);
  json_double(&j, "gap_threshold_s", options.gap_s);
  json_gaps(&j, "without_fix", r.fix_gaps, most);
  json_gaps(&j, "without_data", r.data_gaps, most);
  json_close(&j);
  json_spread(&j, "svs_used", r.svs_used);
  json_spread(&j, "pdop", r.pdop);
  json_spread(&j, "hdop", r.hdop);
  json_object(&j, "position");
  json_int(&j, "fixes", r.fixes);
  json_array(&j, "sources");
  for (int i = 0; i < nsources; ++i) {
    json_object(&j, nullptr);
    json_str(&j, "id", sources[i].name);
    json_int(&j, "fixes", sources[i].fixes);
    json_bool(&j, "single_precision", sources[i].single);
    json_close(&j);
  }
  json_close(&j);
  // Pairs each key with a member of the result and a factor, which turns the two angles from
  // radians into degrees and leaves the metres alone. The whole group is left out when there are
  // no fixes.
  static const struct {
    const char* key;
    double STATS_RESULT::*value;
    double scale;
  } kWander[] = {
      {"mean_lat_deg", &STATS_RESULT::mean_lat_rad, 180.0 / kPi},
      {"mean_lon_deg", &STATS_RESULT::mean_lon_rad, 180.0 / kPi},
      {"mean_height_m", &STATS_RESULT::mean_height_m, 1.0},
      {"std_east_m", &STATS_RESULT::std_east_m, 1.0},
      {"std_north_m", &STATS_RESULT::std_north_m, 1.0},
      {"std_up_m", &STATS_RESULT::std_up_m, 1.0},
      {"drms2_m", &STATS_RESULT::drms2_m, 1.0},
      {"cep50_m", &STATS_RESULT::cep50_m, 1.0},
      {"cep95_m", &STATS_RESULT::cep95_m, 1.0},
      {"max_dist_m", &STATS_RESULT::max_dist_m, 1.0},
  };
  if (r.fixes)
    for (const auto& w : kWander) json_double(&j, w.key, r.*w.value * w.scale);
  json_close(&j);
  json_object(&j, "time");
  const float offset = fixes_utc_offset();
  // JSON has no NaN, so an offset that was not reported is written as null.
  if (std::isnan(offset))
    json_null(&j, "utc_offset_s");
  else
    json_double(&j, "utc_offset_s", offset);
  json_int(&j, "backwards", backwards);
  json_double(&j, "largest_step_back_s", largest_step_back_s);
  json_int(&j, "repeated", repeated);
  json_close(&j);
  json_int(&j, "samples", r.samples);
  json_int(&j, "samples_taken", samples_taken);
  json_int(&j, "file_count", nfiles);
}

void write_json(const STATS_RESULT& r) {
  static JSON_LINE j;
  build_json(r, true, kMaxStatsGaps, j);
  // The full object is tried first; only if it does not fit is it built again without file names
  // and with fewer spans.
  if (j.overflow) build_json(r, false, kFewerSpans, j);
  const size_t n = json_end(&j, 0);
  write_out(j.buf, n);
}

}  // namespace

void summary_start(const SUMMARY_OPTIONS& opt, void (*write)(const char*, size_t)) {
  options = opt;
  write_out = write;
  stats_init(&window, ring, scratch, kWindowSamples, 0.0);
  samples_taken = 0;
  bytes_in = bytes_outside = bad_lengths = 0;
  std::memset(packets_by_id, 0, sizeof packets_by_id);
  nfiles = nsources = 0;
  latest_s = last_fix_s = last_time_s = NAN;
  backwards = repeated = 0;
  largest_step_back_s = 0;
  page_len = 0;
  // The counters are cleared before the fix stream starts, as its sink adds to them.
  fixes_start(&kSink);
  // A null name clears the framing and the stream state without counting a log.
  summary_new_stream(nullptr);
  nfiles = 0;
}

void summary_new_stream(const char* file) {
  // Drops a packet cut off at the end of the previous log, so its start cannot join the next log's
  // bytes. The counters and latest_s carry on, so a log older than the one before it shows up as
  // time going backwards.
  std::memset(&rpt, 0, sizeof rpt);
  fixes_new_stream();
  if (!file) return;
  if (std::strcmp(file, "-") == 0) file = "standard input";
  if (nfiles < kMaxFiles) files[nfiles] = file;
  last_file = file;
  ++nfiles;
}

void summary_feed(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n;) {
    // Each call takes bytes up to a change of state or the end of the buffer and returns how many.
    // The packet is static, so one split between two calls of summary_feed goes on where it
    // stopped.
    const size_t took = rowa_input_run(&rpt, bytes + i, n - i);
    i += took;
    if (rpt.status == PS_COMPLETE) {
      // Passed on before the window is asked about, so a time carried by this report already
      // decides whether the report itself counts.
      fixes_report(&rpt);
      if (now_in_window()) {
        bytes_in += static_cast<long long>(took);
        ++packets_by_id[rpt.code];
        const RPT_KIND* kind = find_rpt_kind(&rpt);
        RPT_RECORD rec;
        // Unpacked only for the result, where nonzero counts as a wrong length; the record is
        // thrown away.
        if (kind && kind->unpack(&rpt, rec.bytes)) ++bad_lengths;
      }
      // Marks the finished packet as dealt with, so the next byte begins outside a packet.
      rpt.status = PS_OUTSIDE;
    } else if (rpt.status == PS_OUTSIDE) {
      fixes_raw(bytes[i - 1]);
      if (now_in_window()) {
        bytes_in += static_cast<long long>(took);
        ++bytes_outside;
      }
    } else if (now_in_window()) {
      // The input ended inside a packet. Its bytes so far are counted now, by the time known at
      // this point; the call that completes it adds only the rest.
      bytes_in += static_cast<long long>(took);
    }
  }
}

void summary_flush() {}

long summary_finish() {
  // Comes before the statistics are computed, so samples the fix stream still hands over at the
  // end are included.
  fixes_finish();
  STATS_RESULT r;
  stats_compute(&window, options.gap_s, &r);
  if (options.json) {
    write_json(r);
  } else {
    write_text(r);
    write_out(page, page_len);
  }
  return r.fixes;
}
