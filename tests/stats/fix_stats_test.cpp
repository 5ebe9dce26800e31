// The statistics of fixes against the same figures worked out here another
// way: positions made from known east, north and up offsets with the local
// radii of curvature, moments and nearest-rank percentiles by sorting.

#include "stats/fix_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kDeg = M_PI / 180.0;
// The WGS-84 ellipsoid: semi-major axis in metres and first eccentricity squared. kA also serves
// below to turn a tolerance in metres into one in radians.
constexpr double kA = 6378137.0, kE2 = 6.69437999014e-3;

// Metres east, north and up of a reference place.
struct OFFSET {
  double e, n, u;
};

// A fix `o` metres from the place (lat, lon, h), through the meridian and
// prime vertical radii there: exact enough for offsets of metres.
STATS_SAMPLE fix_at(double lat_deg, double lon_deg, double h, const OFFSET& o, double t, FIX_MODE mode = FIX_3D) {
  const double lat = lat_deg * kDeg, s = std::sin(lat);
  const double w = std::sqrt(1 - kE2 * s * s);
  // The meridian radius m turns metres north into latitude, and the prime vertical radius n,
  // shrunk by cos(lat), turns metres east into longitude. At the equator and height 0, w is 1, so
  // m is about 6335439 m and n is 6378137 m.
  const double m = kA * (1 - kE2) / (w * w * w) + h, n = kA / w + h;
  STATS_SAMPLE f{};
  f.kind = STATS_FIX;
  f.mode = mode;
  f.gps_s = t;
  f.lat_rad = lat + o.n / m;
  // The longitude isn't wrapped: a fix more than about 1.1 m east of 179.99999 degrees at latitude
  // 10 goes past 180, which is what the date line case feeds in.
  f.lon_rad = lon_deg * kDeg + o.e / (n * std::cos(lat));
  f.height_m = h + o.u;
  return f;
}

// Offsets with a spread of `sigma` metres east and north, twice that up.
std::vector<OFFSET> offsets(int count, double sigma, uint32_t seed) {
  std::vector<OFFSET> v;
  uint32_t x = seed;
  // A small generator of its own makes the offsets repeat for a given seed. The state wraps modulo
  // 2^32, and its upper 24 bits divided by 2^24 give a value from 0 up to but not including 1. The
  // callers take the logarithm of 1 minus that, so it never sees 0.
  auto uniform = [&] {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) / 16777216.0;
  };
  for (int i = 0; i < count; ++i) {
    // Box-Muller, two normals a draw.
    const double r = std::sqrt(-2 * std::log(1 - uniform())), a = 2 * M_PI * uniform();
    // The first draw gives both east and north, from its cosine and sine. Up takes a second draw
    // and uses the cosine alone.
    const double r2 = std::sqrt(-2 * std::log(1 - uniform())), a2 = 2 * M_PI * uniform();
    v.push_back({sigma * r * std::cos(a), sigma * r * std::sin(a), 2 * sigma * r2 * std::cos(a2)});
  }
  return v;
}

// The rank counts from 1 and is rounded up: for 20 values the 50th percentile is the 10th and the
// 95th is the 19th. A rank of 0 falls back to the smallest value. The vector must not be empty;
// it's taken by value because it gets sorted.
double nearest_rank(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[rank ? rank - 1 : 0];
}

// Bundles a statistics window with the storage it works on. stats_init is handed the two vectors'
// buffers, so neither vector may be resized while the window is in use.
struct WINDOW {
  std::vector<STATS_SAMPLE> ring;
  std::vector<double> scratch;
  STATS_WINDOW w;
  explicit WINDOW(size_t capacity, double max_age = 0) : ring(capacity), scratch(capacity) {
    stats_init(&w, ring.data(), scratch.data(), capacity, max_age);
  }
  STATS_RESULT result(double gap_s = 10.0) {
    STATS_RESULT r;
    stats_compute(&w, gap_s, &r);
    return r;
  }
};

TEST(FixStats, WanderAgreesWithTheOffsetsItWasMadeOf) {
  const struct {
    const char* name;
    double lat, lon, h;
    double sigma;
    int count;
  } cases[] = {
      {"mid latitude", 46.948, 7.4474, 603.0, 1.5, 3600},
      {"south, west", -33.86, -151.21, 20.0, 0.3, 500},
      {"across the date line", 10.0, 179.99999, 0.0, 4.0, 1000},
      {"near the pole", 89.5, 40.0, 2800.0, 2.0, 800},
      {"one fix", 0.0, 0.0, 0.0, 1.0, 1},
  };
  for (const auto& c : cases) {
    const std::vector<OFFSET> off = offsets(c.count, c.sigma, 99);
    // Ten places more than there are fixes, so no sample is pushed out and the figures cover all
    // the offsets.
    WINDOW win(static_cast<size_t>(c.count) + 10);
    for (int i = 0; i < c.count; ++i) stats_add(&win.w, fix_at(c.lat, c.lon, c.h, off[i], 1e9 + i));
    const STATS_RESULT r = win.result();

    double me = 0, mn = 0, mu = 0;
    for (const OFFSET& o : off) {
      me += o.e;
      mn += o.n;
      mu += o.u;
    }
    me /= c.count;
    mn /= c.count;
    mu /= c.count;
    // The variances divide by the count, not by the count less one, so the single-fix case gives 0
    // instead of 0 / 0. Distances are taken from the mean offset, not from the place the fixes
    // were made around.
    double ve = 0, vn = 0, vu = 0;
    std::vector<double> dist;
    for (const OFFSET& o : off) {
      ve += (o.e - me) * (o.e - me);
      vn += (o.n - mn) * (o.n - mn);
      vu += (o.u - mu) * (o.u - mu);
      dist.push_back(std::hypot(o.e - me, o.n - mn));
    }
    ve /= c.count;
    vn /= c.count;
    vu /= c.count;
    const STATS_SAMPLE mean = fix_at(c.lat, c.lon, c.h, {me, mn, mu}, 0);
    // Two millimetres plus 0.2 % of the spread: 5 mm for a sigma of 1.5 m, 10 mm for 4 m.
    const double tol = 0.002 + 0.002 * c.sigma;  // metres
    EXPECT_EQ(r.fixes, c.count) << c.name;
    EXPECT_NEAR(r.mean_lat_rad, mean.lat_rad, tol / kA) << c.name;
    // remainder removes whole turns, so a mean given as just over -180 degrees agrees with one
    // just under 180. The cosine scales the difference to distance on the ground, without which
    // the case near the pole would be held to far too tight a limit.
    EXPECT_NEAR(std::remainder(r.mean_lon_rad - mean.lon_rad, 2 * M_PI) * std::cos(c.lat * kDeg), 0.0, tol / kA)
        << c.name;
    EXPECT_NEAR(r.mean_height_m, mean.height_m, tol) << c.name;
    EXPECT_NEAR(r.std_east_m, std::sqrt(ve), tol) << c.name;
    EXPECT_NEAR(r.std_north_m, std::sqrt(vn), tol) << c.name;
    EXPECT_NEAR(r.std_up_m, std::sqrt(vu), tol) << c.name;
    EXPECT_NEAR(r.drms2_m, 2 * std::sqrt(ve + vn), tol) << c.name;
    EXPECT_NEAR(r.cep50_m, nearest_rank(dist, 50), tol) << c.name;
    EXPECT_NEAR(r.cep95_m, nearest_rank(dist, 95), tol) << c.name;
    EXPECT_NEAR(r.max_dist_m, *std::max_element(dist.begin(), dist.end()), tol) << c.name;

    // Each fix's offset from the mean, in the order the fixes came, and no
    // more than there is room for.
    const size_t room = static_cast<size_t>(c.count);
    std::unique_ptr<double[][2]> en(new double[room][2]);
    ASSERT_EQ(stats_offsets(&win.w, r, en.get(), room), room) << c.name;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(en[i][0], off[i].e - me, tol) << c.name << " fix " << i;
      EXPECT_NEAR(en[i][1], off[i].n - mn, tol) << c.name << " fix " << i;
    }
    // With too little room the count returned is the room, not the number of fixes. For the single
    // fix this asks for 1 / 2 = 0 entries.
    EXPECT_EQ(stats_offsets(&win.w, r, en.get(), room / 2), room / 2) << c.name;
  }
}

// Fix patterns of one fix a second (times from 0) and what they give.
TEST(FixStats, FixTimeAndGapsFollowTheFixes) {
  struct GAP {
    double start, end;
  };
  const struct {
    const char* name;
    // The range is half open: 20 to 50 loses seconds 20 to 49, leaving 30 fixes, and 0 to 0 loses
    // none.
    int lost_from, lost_to;    // no fix in these seconds of the minute
    std::vector<double> times;  // times only (time reports)
    double gap_s;
    // A fix gap starts one fix interval after the last fix, a data gap at the last sample itself.
    // With the last fix at 19 and the next at 30, the fix gap is 20 to 30, which isn't over 10 s,
    // while the data gap is 19 to 30, which is. In the case lost to the end, the gap closes one
    // interval after the last report, at 81.
    std::vector<GAP> fix_gaps, data_gaps;
    double fix3d_s, nofix_s;
  } cases[] = {
      {"a minute of fixes", 0, 0, {}, 10, {}, {}, 60, 0},
      {"30 s lost in the middle", 20, 50, {}, 10, {{20, 50}}, {{19, 50}}, 30, 30},
      {"30 s lost, time reports meanwhile", 20, 50, {25, 30, 35, 40, 45}, 10, {{20, 50}}, {}, 30, 30},
      {"10 s lost is no fix gap over 10 s, but 11 s unheard", 20, 30, {}, 10, {}, {{19, 30}}, 50, 10},
      {"lost at the start, heard from", 0, 15, {0, 5, 10}, 10, {{0, 15}}, {}, 45, 15},
      {"lost to the end, heard from", 60, 60, {60, 65, 70, 75, 80}, 10, {{60, 81}}, {}, 60, 21},
      {"a threshold of 1.5 s lists a loss of 2 s", 30, 32, {}, 1.5, {{30, 32}}, {{29, 32}}, 58, 2},
  };
  for (const auto& c : cases) {
    std::vector<double> fixes;
    for (int t = 0; t < 60; ++t)
      if (t < c.lost_from || t >= c.lost_to) fixes.push_back(t);
    WINDOW win(1000);
    // In the order they would come: each second's fix, then its time report.
    size_t ti = 0;
    for (double t : fixes) {
      // Only reports strictly earlier than the fix go in first, so a report of the same second
      // would follow its fix.
      while (ti < c.times.size() && c.times[ti] < t) {
        STATS_SAMPLE s{};
        s.kind = STATS_TIME;
        s.gps_s = c.times[ti++];
        stats_add(&win.w, s);
      }
      stats_add(&win.w, fix_at(10, 10, 0, {0, 0, 0}, t));
    }
    // Reports later than the last fix are still to be added; in the case lost to the end that is
    // all five.
    for (; ti < c.times.size(); ++ti) {
      STATS_SAMPLE s{};
      s.kind = STATS_TIME;
      s.gps_s = c.times[ti];
      stats_add(&win.w, s);
    }
    const STATS_RESULT r = win.result(c.gap_s);
    EXPECT_DOUBLE_EQ(r.fix_interval_s, 1.0) << c.name;
    EXPECT_DOUBLE_EQ(r.fix3d_s, c.fix3d_s) << c.name;
    EXPECT_DOUBLE_EQ(r.nofix_s, c.nofix_s) << c.name;
    EXPECT_DOUBLE_EQ(r.fix2d_s, 0.0) << c.name;
    // Each fix stands for a whole interval, so 60 fixes from 0 to 59 span 60 s, not 59.
    EXPECT_DOUBLE_EQ(r.span_s, c.fix3d_s + c.nofix_s) << c.name;
    ASSERT_EQ(r.fix_gaps.count, static_cast<long>(c.fix_gaps.size())) << c.name;
    for (size_t i = 0; i < c.fix_gaps.size(); ++i) {
      EXPECT_DOUBLE_EQ(r.fix_gaps.gap[i].start_s, c.fix_gaps[i].start) << c.name;
      EXPECT_DOUBLE_EQ(r.fix_gaps.gap[i].end_s, c.fix_gaps[i].end) << c.name;
    }
    ASSERT_EQ(r.data_gaps.count, static_cast<long>(c.data_gaps.size())) << c.name;
    for (size_t i = 0; i < c.data_gaps.size(); ++i) {
      EXPECT_DOUBLE_EQ(r.data_gaps.gap[i].start_s, c.data_gaps[i].start) << c.name;
      EXPECT_DOUBLE_EQ(r.data_gaps.gap[i].end_s, c.data_gaps[i].end) << c.name;
    }
  }
}

TEST(FixStats, TwoDimensionalFixesAreCountedApart) {
  WINDOW win(100);
  // Five 2D fixes, then fifteen 3D ones, a second apart: each counts one second for its own mode,
  // the last one included.
  for (int t = 0; t < 20; ++t) stats_add(&win.w, fix_at(0, 0, 0, {0, 0, 0}, t, t < 5 ? FIX_2D : FIX_3D));
  const STATS_RESULT r = win.result();
  EXPECT_DOUBLE_EQ(r.fix2d_s, 5);
  EXPECT_DOUBLE_EQ(r.fix3d_s, 15);
  EXPECT_DOUBLE_EQ(r.nofix_s, 0);
}

TEST(FixStats, SatellitesAndDopsAreNearestRankSpreads) {
  const struct {
    const char* name;
    std::vector<int> svs;
    std::vector<float> pdop;
  } cases[] = {
      {"one", {7}, {1.5f}},
      {"two", {4, 9}, {2.5f, 1.25f}},
      {"twenty", {8, 8, 7, 6, 8, 5, 4, 8, 8, 7, 6, 5, 8, 8, 8, 7, 6, 8, 8, 3},
       {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f, 2.6f, 2.7f, 2.8f,
        2.9f, 9.5f}},
  };
  for (const auto& c : cases) {
    WINDOW win(100);
    std::vector<double> svs, pdop;
    for (size_t i = 0; i < c.svs.size(); ++i) {
      STATS_SAMPLE s{};
      s.kind = STATS_SELECTION;
      s.mode = FIX_3D;
      s.svs_used = static_cast<int16_t>(c.svs[i]);
      s.pdop = c.pdop[i];
      // Halving a float here is exact, so the smallest HDOP can be compared for equality below.
      s.hdop = c.pdop[i] / 2;
      s.gps_s = static_cast<double>(i);
      stats_add(&win.w, s);
      svs.push_back(c.svs[i]);
      pdop.push_back(c.pdop[i]);
    }
    // A selection without a fix: its satellites count, its DOPs do not.
    STATS_SAMPLE none{};
    // The DOP of 99 would show up as the maximum if it were counted, and the 0 satellites must
    // show up as the minimum. In the case of twenty, the satellites then have 21 values with a
    // median of 7, while PDOP keeps 20 with a median of 2.0 and a 95th percentile of 2.9.
    none.kind = STATS_SELECTION;
    none.mode = FIX_NONE;
    none.svs_used = 0;
    none.pdop = none.hdop = 99.0f;
    none.gps_s = 100;
    stats_add(&win.w, none);
    svs.push_back(0);
    const STATS_RESULT r = win.result();
    EXPECT_EQ(r.svs_used.n, static_cast<long>(svs.size())) << c.name;
    EXPECT_EQ(r.svs_used.min, 0) << c.name;
    EXPECT_EQ(r.svs_used.median, nearest_rank(svs, 50)) << c.name;
    EXPECT_EQ(r.svs_used.p95, nearest_rank(svs, 95)) << c.name;
    EXPECT_EQ(r.svs_used.max, *std::max_element(svs.begin(), svs.end())) << c.name;
    EXPECT_EQ(r.pdop.n, static_cast<long>(pdop.size())) << c.name;
    EXPECT_EQ(r.pdop.median, nearest_rank(pdop, 50)) << c.name;
    EXPECT_EQ(r.pdop.p95, nearest_rank(pdop, 95)) << c.name;
    EXPECT_EQ(r.pdop.max, *std::max_element(pdop.begin(), pdop.end())) << c.name;
    EXPECT_EQ(r.hdop.min, static_cast<float>(*std::min_element(pdop.begin(), pdop.end()) / 2)) << c.name;
  }
}

TEST(FixStats, TheWindowKeepsItsLastSamplesAndItsAgeLimit) {
  const std::vector<OFFSET> off = offsets(100, 1.0, 5);
  const struct {
    const char* name;
    size_t capacity;
    double max_age;
    // The age limit includes its edge: with the newest fix at 99 s and a limit of 30 s, the fixes
    // from 69 to 99 stay, which makes 31. When capacity and age both apply, the tighter one
    // decides.
    int kept;  // the last this many of 100 fixes a second
  } cases[] = {
      {"room for all", 200, 0, 100},
      {"room for ten", 10, 0, 10},
      {"the last 30 seconds", 200, 30, 31},
      {"ten, though the age allows more", 10, 30, 10},
  };
  for (const auto& c : cases) {
    WINDOW win(c.capacity, c.max_age);
    // The reference window has room to spare and no age limit, and receives only the fixes that
    // should survive. Equal figures show that dropped samples leave nothing behind in the results.
    WINDOW last(200);
    for (int i = 0; i < 100; ++i) {
      const STATS_SAMPLE f = fix_at(20, 20, 100, off[i], i);
      stats_add(&win.w, f);
      if (i >= 100 - c.kept) stats_add(&last.w, f);
    }
    const STATS_RESULT a = win.result(), b = last.result();
    EXPECT_EQ(a.fixes, c.kept) << c.name;
    // Fix i has time i, so the oldest one kept is at 100 less the number kept, for example 69 when
    // 31 remain.
    EXPECT_DOUBLE_EQ(a.first_s, 100 - c.kept) << c.name;
    EXPECT_DOUBLE_EQ(a.std_east_m, b.std_east_m) << c.name;
    EXPECT_DOUBLE_EQ(a.cep95_m, b.cep95_m) << c.name;
  }
}

TEST(FixStats, AnEmptyWindowGivesNothingAndNoFault) {
  WINDOW win(4);
  const STATS_RESULT r = win.result();
  EXPECT_EQ(r.samples, 0);
  EXPECT_EQ(r.fixes, 0);
  EXPECT_EQ(r.span_s, 0);
  EXPECT_EQ(r.svs_used.n, 0);
  // With no capacity at all, adding a sample must leave the window empty.
  WINDOW none(0);
  stats_add(&none.w, fix_at(0, 0, 0, {0, 0, 0}, 1));
  EXPECT_EQ(none.result().samples, 0);
}

}  // namespace
