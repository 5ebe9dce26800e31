#include "stats/fix_stats.h"

#include <algorithm>
#include <cmath>

#include "geodesy/geodesy.h"

namespace {

// The i-th sample of the window; a comparison rather than a division, as
// every figure walks the whole window.
const STATS_SAMPLE& at(const STATS_WINDOW* w, size_t i) {
  const size_t k = w->head + i;
  return w->ring[k < w->capacity ? k : k - w->capacity];
}

// Nearest rank of percentile `p` among `n` sorted values, 0-based.
size_t rank_of(double p, size_t n) {
  const double r = std::ceil(p / 100.0 * static_cast<double>(n));
  return r < 1.0 ? 0 : static_cast<size_t>(r) - 1;
}

// The spread of the `n` values in `v` (reordered). Only four ranks are
// wanted, so the values are partitioned at them rather than sorted: the
// same values as in sorted order.
STATS_SPREAD spread_of(double* v, size_t n) {
  STATS_SPREAD s{};
  s.n = static_cast<long>(n);
  if (n == 0) return s;
  const auto [low, high] = std::minmax_element(v, v + n);
  s.min = *low;
  s.max = *high;
  const size_t r95 = rank_of(95.0, n), r50 = rank_of(50.0, n);
  std::nth_element(v, v + r95, v + n);
  s.p95 = v[r95];
  // Everything before the 95th is no greater than it, the median among them.
  std::nth_element(v, v + r50, v + r95);
  s.median = v[r50];
  return s;
}

void add_gap(STATS_GAPS* g, double start_s, double end_s, double gap_s) {
  const double len = end_s - start_s;
  if (!(len > gap_s)) return;
  if (g->count < kMaxStatsGaps) g->gap[g->count] = STATS_SPAN{start_s, end_s};
  ++g->count;
  g->total_s += len;
  if (len > g->longest_s) g->longest_s = len;
}

// The median of the positive times between consecutive fixes; 1 s when
// there are none.
double fix_interval(STATS_WINDOW* w) {
  size_t n = 0;
  bool have_last = false;
  double last = 0.0;
  for (size_t i = 0; i < w->len; ++i) {
    const STATS_SAMPLE& s = at(w, i);
    if (s.kind != STATS_FIX) continue;
    if (have_last && s.gps_s > last) w->scratch[n++] = s.gps_s - last;
    last = s.gps_s;
    have_last = true;
  }
  return n ? spread_of(w->scratch, n).median : 1.0;
}

void fix_time(const STATS_WINDOW* w, double gap_s, STATS_RESULT* r) {
  const double step = r->fix_interval_s;
  // Where the window's time stands with no fix known since: its start.
  double free_from = r->first_s;
  long n2 = 0, n3 = 0;
  for (size_t i = 0; i < w->len; ++i) {
    const STATS_SAMPLE& s = at(w, i);
    if (s.kind != STATS_FIX) continue;
    add_gap(&r->fix_gaps, free_from, s.gps_s, gap_s);
    if (s.gps_s + step > free_from) free_from = s.gps_s + step;
    (s.mode == FIX_2D ? n2 : n3) += 1;
  }
  r->span_s = w->len ? r->last_s - r->first_s + step : 0.0;
  add_gap(&r->fix_gaps, free_from, r->first_s + r->span_s, gap_s);
  r->fix3d_s = std::min(static_cast<double>(n3) * step, r->span_s);
  r->fix2d_s = std::min(static_cast<double>(n2) * step, r->span_s - r->fix3d_s);
  r->nofix_s = r->span_s - r->fix3d_s - r->fix2d_s;
}

void satellites(STATS_WINDOW* w, STATS_RESULT* r) {
  size_t n = 0;
  for (size_t i = 0; i < w->len; ++i)
    if (at(w, i).kind == STATS_SELECTION && at(w, i).svs_used >= 0) w->scratch[n++] = at(w, i).svs_used;
  r->svs_used = spread_of(w->scratch, n);
  for (int h = 0; h < 2; ++h) {
    n = 0;
    for (size_t i = 0; i < w->len; ++i) {
      const STATS_SAMPLE& s = at(w, i);
      const double dop = h ? s.hdop : s.pdop;
      if (s.kind == STATS_SELECTION && s.mode != FIX_NONE && std::isfinite(dop)) w->scratch[n++] = dop;
    }
    (h ? r->hdop : r->pdop) = spread_of(w->scratch, n);
  }
}

// East, north and up of a fix from an origin (ECEF `o`, its frame's turn
// `t`), in metres.
void enu_of(const STATS_SAMPLE& s, const ENU_TURN& t, const double* o, double* enu) {
  double x[3];
  lla_to_ecef(LLA{s.lat_rad, s.lon_rad, s.height_m}, kWgs84, x);
  const double d[3] = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
  ecef_to_enu(t, d, enu);
}

// A fix with a place in three dimensions; a fix without a height (NMEA RMC)
// counts for the fix time only.
bool placed(const STATS_SAMPLE& s) {
  return s.kind == STATS_FIX && std::isfinite(s.lat_rad) && std::isfinite(s.lon_rad) && std::isfinite(s.height_m);
}

void wander(STATS_WINDOW* w, STATS_RESULT* r) {
  // Offsets from the first fix are metres, small enough to sum exactly;
  // the mean goes back to a place from there.
  const STATS_SAMPLE* first = nullptr;
  for (size_t i = 0; i < w->len && !first; ++i)
    if (placed(at(w, i))) first = &at(w, i);
  if (!first) return;
  const LLA origin{first->lat_rad, first->lon_rad, first->height_m};
  double o[3];
  lla_to_ecef(origin, kWgs84, o);
  const ENU_TURN turn = enu_turn(origin);
  double sum[3] = {}, sq[3] = {};
  long n = 0;
  for (size_t i = 0; i < w->len; ++i) {
    if (!placed(at(w, i))) continue;
    double e[3];
    enu_of(at(w, i), turn, o, e);
    for (int k = 0; k < 3; ++k) {
      sum[k] += e[k];
      sq[k] += e[k] * e[k];
    }
    ++n;
  }
  r->fixes = n;
  double mean[3], var[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = sum[k] / static_cast<double>(n);
    var[k] = std::max(0.0, sq[k] / static_cast<double>(n) - mean[k] * mean[k]);
  }
  double d[3], x[3];
  enu_to_ecef(origin, mean, d);
  for (int k = 0; k < 3; ++k) x[k] = o[k] + d[k];
  const LLA m = ecef_to_lla(x, kWgs84);
  r->mean_lat_rad = m.lat;
  r->mean_lon_rad = m.lon;
  r->mean_height_m = m.alt;
  r->std_east_m = std::sqrt(var[0]);
  r->std_north_m = std::sqrt(var[1]);
  r->std_up_m = std::sqrt(var[2]);
  r->drms2_m = 2.0 * std::sqrt(var[0] + var[1]);
  size_t k = 0;
  for (size_t i = 0; i < w->len; ++i) {
    if (!placed(at(w, i))) continue;
    double e[3];
    enu_of(at(w, i), turn, o, e);
    w->scratch[k++] = std::hypot(e[0] - mean[0], e[1] - mean[1]);
  }
  const STATS_SPREAD s = spread_of(w->scratch, k);
  r->cep50_m = s.median;
  r->cep95_m = s.p95;
  r->max_dist_m = s.max;
}

}  // namespace

void stats_init(STATS_WINDOW* w, STATS_SAMPLE* ring, double* scratch, size_t capacity, double max_age_s) {
  *w = STATS_WINDOW{ring, scratch, capacity, max_age_s, 0, 0};
}

void stats_add(STATS_WINDOW* w, const STATS_SAMPLE& s) {
  if (w->capacity == 0 || !std::isfinite(s.gps_s)) return;
  if (w->len == w->capacity) {
    w->head = (w->head + 1) % w->capacity;
    --w->len;
  }
  w->ring[(w->head + w->len) % w->capacity] = s;
  ++w->len;
  while (w->max_age_s > 0 && w->len > 1 && at(w, 0).gps_s < s.gps_s - w->max_age_s) {
    w->head = (w->head + 1) % w->capacity;
    --w->len;
  }
}

void stats_compute(STATS_WINDOW* w, double gap_s, STATS_RESULT* r) {
  *r = STATS_RESULT{};
  r->samples = static_cast<long>(w->len);
  r->fix_interval_s = 1.0;
  if (w->len == 0) return;
  r->first_s = r->last_s = at(w, 0).gps_s;
  for (size_t i = 1; i < w->len; ++i) {
    const double t = at(w, i).gps_s;
    r->first_s = std::min(r->first_s, t);
    r->last_s = std::max(r->last_s, t);
    const double before = at(w, i - 1).gps_s;
    add_gap(&r->data_gaps, before, t, gap_s);
  }
  r->fix_interval_s = fix_interval(w);
  fix_time(w, gap_s, r);
  satellites(w, r);
  wander(w, r);
}

size_t stats_offsets(const STATS_WINDOW* w, const STATS_RESULT& r, double (*east_north)[2], size_t max) {
  if (r.fixes == 0) return 0;
  const LLA mean{r.mean_lat_rad, r.mean_lon_rad, r.mean_height_m};
  double o[3];
  lla_to_ecef(mean, kWgs84, o);
  const ENU_TURN turn = enu_turn(mean);
  size_t n = 0;
  for (size_t i = 0; i < w->len && n < max; ++i) {
    if (!placed(at(w, i))) continue;
    double e[3];
    enu_of(at(w, i), turn, o, e);
    east_north[n][0] = e[0];
    east_north[n][1] = e[1];
    ++n;
  }
  return n;
}
