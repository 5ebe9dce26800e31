// The station's wander against the statistics unit run here over the same
// reports and the window worked out here: the page gets the figures the
// summary of a log would give for that window, and its points.

#include "monitor/wander.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "monitor/http_routes.h"
#include "monitor/packets.h"
#include "stats/fix_stats.h"
#include "stats/fix_stream.h"

namespace {

constexpr int16_t kWeek = 2400;
constexpr double kTow0 = 100000;
constexpr double kWeekSeconds = 604800;

// A fix a second from kTow0 for `count` seconds around a place in Bern,
// moving on a small pattern, with a time report before each and a
// selection every ten seconds.
std::vector<PACKET> a_run(int count) {
  std::vector<PACKET> v;
  for (int i = 0; i < count; ++i) {
    const float tow = static_cast<float>(kTow0 + i);
    v.push_back(gps_time(tow, kWeek, 18.0f));
    if (i % 10 == 0) v.push_back(selection({3, 9, 12, 17}, 3, 1.9f, 1.1f));
    const double e = 4.0 * std::sin(i * 0.37), n = 3.0 * std::cos(i * 0.11);
    v.push_back(position(46.948 + n / 111200.0, 7.4474 + e / 76000.0, 600.0f + static_cast<float>(i % 7), tow));
  }
  return v;
}

std::vector<STATS_SAMPLE> expected_samples;
void keep(const STATS_SAMPLE& s) { expected_samples.push_back(s); }

// What the statistics unit gives for the samples of [from_s, to_s) of `run`.
struct EXPECTED {
  STATS_RESULT r;
  std::vector<std::array<double, 2>> points;
};
EXPECTED expected_of(const std::vector<PACKET>& run, double from_s, double to_s) {
  expected_samples.clear();
  static const FIX_SINK sink = {nullptr, keep};
  fixes_start(&sink);
  for (const PACKET& p : run) fixes_report(p.get());
  std::vector<STATS_SAMPLE> ring(expected_samples.size() + 1);
  std::vector<double> scratch(ring.size());
  STATS_WINDOW w;
  stats_init(&w, ring.data(), scratch.data(), ring.size(), 0);
  for (const STATS_SAMPLE& s : expected_samples)
    if (s.gps_s >= from_s && s.gps_s < to_s) stats_add(&w, s);
  EXPECTED x;
  stats_compute(&w, 10, &x.r);
  std::unique_ptr<double[][2]> en(new double[ring.size()][2]);
  const size_t n = stats_offsets(&w, x.r, en.get(), ring.size());
  for (size_t i = 0; i < n; ++i) x.points.push_back({en[i][0], en[i][1]});
  return x;
}

nlohmann::json wander_of(const std::vector<PACKET>& run, double window_s) {
  wander_reset();
  for (const PACKET& p : run) wander_note_report(p.get());
  static char buf[1 << 20];
  TEXT_OUT out = text_out(buf, sizeof buf);
  EXPECT_TRUE(wander_json(window_s, &out));
  EXPECT_FALSE(out.overflow);
  return nlohmann::json::parse(std::string(buf, out.len));
}

std::string gps_text(double gps_s) {
  const long long s = std::llround(gps_s);
  return std::to_string(s / 604800) + ":" + std::to_string(s % 604800);
}

TEST(Wander, TheFiguresOfTheWindowAreTheStatisticsUnits) {
  const struct {
    const char* name;
    int seconds;  // of fixes
    double window_s;
    long fixes;  // in the window: the last whole second is its end, not in it
  } cases[] = {
      {"ten minutes of more than an hour", 4000, 600, 600},
      {"the whole hour", 4000, 3600, 3600},
      {"less than the window", 100, 600, 99},
      {"a window of one second", 50, 1, 1},
  };
  for (const auto& c : cases) {
    const std::vector<PACKET> run = a_run(c.seconds);
    const nlohmann::json w = wander_of(run, c.window_s);
    // The window ends at the newest time heard (the last time report); the
    // fix of that second is still pending, as another report of it may come.
    const double to_s = kWeek * kWeekSeconds + kTow0 + c.seconds - 1, from_s = to_s - c.window_s;
    EXPECT_EQ(w["window_s"], c.window_s) << c.name;
    EXPECT_EQ(w["from"], gps_text(from_s)) << c.name;
    EXPECT_EQ(w["to"], gps_text(to_s)) << c.name;
    const EXPECTED x = expected_of(run, from_s, to_s);
    EXPECT_EQ(w["fixes"].get<long>(), c.fixes) << c.name;
    EXPECT_EQ(x.r.fixes, c.fixes) << c.name;
    EXPECT_EQ(w["samples"].get<long>(), x.r.samples) << c.name;
    const struct {
      const char* key;
      double want;
    } figures[] = {
        {"mean_lat_deg", x.r.mean_lat_rad * 180 / M_PI},
        {"mean_lon_deg", x.r.mean_lon_rad * 180 / M_PI},
        {"mean_height_m", x.r.mean_height_m},
        {"std_east_m", x.r.std_east_m},
        {"std_north_m", x.r.std_north_m},
        {"std_up_m", x.r.std_up_m},
        {"drms2_m", x.r.drms2_m},
        {"cep50_m", x.r.cep50_m},
        {"cep95_m", x.r.cep95_m},
        {"max_dist_m", x.r.max_dist_m},
    };
    for (const auto& f : figures) EXPECT_DOUBLE_EQ(w[f.key].get<double>(), f.want) << c.name << " " << f.key;
    // The pattern's spread shows through the single-precision positions
    // once the window holds enough of it.
    if (c.fixes >= 60) {
      EXPECT_GT(w["std_east_m"].get<double>(), 1.0) << c.name;
      EXPECT_LT(w["std_east_m"].get<double>(), 4.0) << c.name;
    }

    // Every n-th fix's offset, no more than the page draws.
    const size_t every = w["points_every"].get<size_t>();
    const nlohmann::json& pts = w["points"];
    EXPECT_LE(pts.size(), kWanderPointsMax) << c.name;
    EXPECT_EQ(every, (x.points.size() + kWanderPointsMax - 1) / kWanderPointsMax) << c.name;
    ASSERT_EQ(pts.size(), (x.points.size() + every - 1) / every) << c.name;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i][0].get<double>(), x.points[i * every][0], 0.0005) << c.name << " point " << i;
      EXPECT_NEAR(pts[i][1].get<double>(), x.points[i * every][1], 0.0005) << c.name << " point " << i;
    }
  }
}

TEST(Wander, NothingHeardGivesNoFiguresAndNoWindow) {
  const nlohmann::json w = wander_of({}, 600);
  EXPECT_EQ(w["fixes"], 0);
  EXPECT_EQ(w["samples"], 0);
  EXPECT_FALSE(w.contains("from"));
  EXPECT_FALSE(w.contains("mean_lat_deg"));
  EXPECT_TRUE(w["points"].empty());
}

TEST(Wander, TheRouteTakesWholeWindowsWithinTheHour) {
  wander_reset();
  const struct {
    const char* window;  // null: none given
    int status;
    double window_s;
  } cases[] = {
      {"600", 200, 600}, {"3600", 200, 3600}, {nullptr, 200, 3600}, {"1", 200, 1},   {"0", 400, 0},   {"-600", 400, 0},
      {"3601", 400, 0},  {"600x", 400, 0},    {"", 400, 0},         {"nan", 400, 0}, {"1e9", 400, 0}, {"inf", 400, 0},
  };
  for (const auto& c : cases) {
    HTTP_REPLY r;
    http_route({"GET", "/api/wander", nullptr, nullptr, c.window, nullptr}, &r);
    EXPECT_EQ(r.status, c.status) << (c.window ? c.window : "none");
    if (c.status != 200) continue;
    const nlohmann::json w = nlohmann::json::parse(std::string(r.text, r.text_len));
    EXPECT_EQ(w["window_s"], c.window_s) << c.window;
  }
}

}  // namespace
