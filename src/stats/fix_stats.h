#pragma once
// The statistics of a receiver's fixes over a window of them: how long it
// had a 3-D, a 2-D or no fix and where the fix was lost; how many
// satellites it used and with what DOPs; how far the position wandered
// (the mean, the spread east, north and up in metres, 2DRMS, CEP50, CEP95,
// the largest distance). The same figures for `rowadump --summary` over
// whole logs and for the station's page over the last hour.
//
// The records are plain: what the receiver said, with a GPS time. Samples
// go in one at a time (cheap), the figures are worked out from the window
// when asked (a sort of the window's values). The window is the caller's
// storage: its last `capacity` samples, and of those only the ones at most
// `max_age_s` older than the newest.
//
// Percentiles are nearest-rank: the p-th of n sorted values is the one at
// rank ceil(p / 100 * n), so every figure is a value that occurred; the
// median is the 50th. Standard deviations are of the whole window (divided
// by n).

#include <cstddef>
#include <cstdint>

enum FIX_MODE : uint8_t {
  FIX_NONE,  // the receiver says it has no fix
  FIX_2D,
  FIX_3D,
};

enum STATS_KIND : uint8_t {
  STATS_TIME,       // only a time: the receiver was heard from then
  STATS_FIX,        // a position fix: `mode` (2-D or 3-D) and the position
  STATS_SELECTION,  // its satellite selection: `mode`, `svs_used`, the DOPs
};

struct STATS_SAMPLE {
  STATS_KIND kind;
  FIX_MODE mode;
  int16_t svs_used;                   // STATS_SELECTION
  float pdop, hdop;                   // STATS_SELECTION
  double gps_s;                       // seconds since the GPS epoch
  double lat_rad, lon_rad, height_m;  // STATS_FIX, WGS-84
};

// A span of time, in GPS seconds since the epoch.
struct STATS_SPAN {
  double start_s, end_s;
};

// Spans longer than the threshold: the first kMaxStatsGaps of them, and how
// many and how long all of them were.
constexpr int kMaxStatsGaps = 16;
struct STATS_GAPS {
  STATS_SPAN gap[kMaxStatsGaps];
  long count;
  double total_s;
  double longest_s;
};

// Minimum, median, 95th percentile and maximum of `n` values (all 0 when
// n is 0).
struct STATS_SPREAD {
  long n;
  double min, median, p95, max;
};

struct STATS_RESULT {
  long samples;
  double first_s, last_s;  // the window's earliest and latest time (0 when empty)
  double fix_interval_s;   // the usual time between two fixes (median), 1 when unknown
  // How long the receiver had each kind of fix: every fix stands for one
  // fix interval; the rest of the window's span, first to last time plus one
  // interval, had none.
  double span_s, fix3d_s, fix2d_s, nofix_s;
  // Spans without a fix: from one interval after a fix (or the window's
  // start) to the next fix (or the window's end plus one interval).
  STATS_GAPS fix_gaps;
  // Spans in which nothing at all was heard: between two samples in the
  // order they came.
  STATS_GAPS data_gaps;
  // Satellites used, from every selection; DOPs from the selections of a
  // 2-D or 3-D fix (a receiver without one reports placeholder DOPs).
  STATS_SPREAD svs_used, pdop, hdop;
  // The wander of the positions, of the fixes with a height.
  long fixes;
  double mean_lat_rad, mean_lon_rad, mean_height_m;
  double std_east_m, std_north_m, std_up_m;
  double drms2_m;           // twice the root of the horizontal variance
  double cep50_m, cep95_m;  // horizontal distance from the mean that half, 95 % of the fixes keep within
  double max_dist_m;        // the largest horizontal distance from the mean
};

struct STATS_WINDOW {
  STATS_SAMPLE* ring;  // `capacity` samples, oldest first from `head`
  double* scratch;     // `capacity` values for sorting
  size_t capacity;
  double max_age_s;
  size_t head, len;
};

// Makes `w` an empty window over the caller's `ring` and `scratch`, both of
// `capacity` entries, keeping samples at most `max_age_s` older than the
// newest (0: any age).
void stats_init(STATS_WINDOW* w, STATS_SAMPLE* ring, double* scratch, size_t capacity, double max_age_s);

// Adds `s` to the window; the oldest sample goes when the window is full,
// and samples older than the age limit go. Samples should come in time
// order; one that does not is kept where it came.
void stats_add(STATS_WINDOW* w, const STATS_SAMPLE& s);

// Works out the figures of the window into `r`, with spans longer than
// `gap_s` seconds counted as gaps. Changes only the window's scratch.
void stats_compute(STATS_WINDOW* w, double gap_s, STATS_RESULT* r);

// Writes the east and north metres from the mean of `r` (stats_compute of
// `w`) of each fix that counts for the wander, in the window's order, into
// `east_north` (pairs, room for `max` of them); returns how many pairs.
size_t stats_offsets(const STATS_WINDOW* w, const STATS_RESULT& r, double (*east_north)[2], size_t max);
