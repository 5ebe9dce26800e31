// The fixes of a stream: reports and NMEA sentences in, points with the
// selection beside them and samples out, in the order they happened.

#include "stats/fix_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/report_stream.h"

namespace {

constexpr double kWeek = 604800.0;
constexpr float kTow = 100000.0f;
constexpr int16_t kWeekNum = 2400;

std::vector<FIX_POINT> points;
std::vector<STATS_SAMPLE> samples;
void on_point(const FIX_POINT& p) { points.push_back(p); }
void on_sample(const STATS_SAMPLE& s) { samples.push_back(s); }
const FIX_SINK kSink = {on_point, on_sample};

void start() {
  points.clear();
  samples.clear();
  fixes_start(&kSink);
}

REPORT time_report(float tow) { return REPORT(0x41).f32(tow).i16(kWeekNum).f32(18.0f); }
REPORT lla(float tow, double lat_deg = 45.0) {
  return REPORT(0x4A)
      .f32(static_cast<float>(lat_deg * M_PI / 180.0))
      .f32(static_cast<float>(7.0 * M_PI / 180.0))
      .f32(300.0f)
      .f32(0.0f)
      .f32(tow);
}
REPORT lla_double(float tow) {
  return REPORT(0x84).f64(45.0 * M_PI / 180.0).f64(7.0 * M_PI / 180.0).f64(300.0).f64(0.0).f32(tow);
}
// A selection of `svs` satellites in `ndim` (3: 2-D, 4: 3-D).
REPORT selection(int svs, int ndim, float pdop, float hdop) {
  REPORT r(0x6D);
  r.u8(static_cast<uint8_t>(svs << 4 | ndim)).f32(pdop).f32(hdop).f32(1.0f).f32(1.0f);
  for (int i = 0; i < svs; ++i) r.u8(static_cast<uint8_t>(i + 1));
  return r;
}

void take(const REPORT& r) { fixes_report(&r.packet()); }

TEST(FixStream, AFixCarriesTheLatestSelectionWhileItIsFresh) {
  start();
  take(time_report(kTow));
  take(selection(7, 4, 1.8f, 0.9f));
  for (int i = 1; i <= 16; ++i) take(lla(kTow + static_cast<float>(i)));
  fixes_finish();
  ASSERT_EQ(points.size(), 16u);
  for (const FIX_POINT& p : points) {
    const double age = p.gps_s - (kWeekNum * kWeek + kTow);
    EXPECT_EQ(p.have_selection, age <= kSelectionFreshSeconds) << "age " << age;
    if (!p.have_selection) continue;
    EXPECT_EQ(p.mode, FIX_3D);
    EXPECT_EQ(p.svs_used, 7);
    EXPECT_FLOAT_EQ(p.pdop, 1.8f);
    EXPECT_FLOAT_EQ(p.hdop, 0.9f);
  }
  // The samples: the time, the selection at its time, the fixes.
  ASSERT_EQ(samples.size(), 18u);
  EXPECT_EQ(samples[0].kind, STATS_TIME);
  EXPECT_EQ(samples[1].kind, STATS_SELECTION);
  EXPECT_EQ(samples[1].gps_s, kWeekNum * kWeek + kTow);
  for (size_t i = 2; i < samples.size(); ++i) EXPECT_EQ(samples[i].kind, STATS_FIX);
}

TEST(FixStream, SelectionsGiveTheFixModes) {
  const struct {
    const char* name;
    int ndim;
    FIX_MODE mode, sample_mode;
  } cases[] = {
      {"3-D", 4, FIX_3D, FIX_3D},
      {"2-D", 3, FIX_2D, FIX_2D},
      // A fix beside a selection of no fix is a fix all the same.
      {"none", 1, FIX_NONE, FIX_3D},
  };
  for (const auto& c : cases) {
    start();
    take(time_report(kTow));
    take(selection(c.ndim > 2 ? 5 : 0, c.ndim, 2.0f, 1.0f));
    take(lla(kTow + 1));
    fixes_finish();
    ASSERT_EQ(points.size(), 1u) << c.name;
    EXPECT_EQ(points[0].mode, c.mode) << c.name;
    EXPECT_EQ(samples.back().mode, c.sample_mode) << c.name;
    EXPECT_EQ(samples[1].mode, c.mode) << c.name;
  }
}

TEST(FixStream, ReportsOfOneFixMakeOnePointFromTheFinest) {
  start();
  take(time_report(kTow));
  take(lla(kTow + 1));
  take(lla_double(kTow + 1));
  take(lla(kTow + 2));
  fixes_finish();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[0].source, "0x84");
  EXPECT_TRUE(points[0].double_precision);
  EXPECT_STREQ(points[1].source, "0x4A");
  EXPECT_FALSE(points[1].double_precision);
}

// The first seconds of a log come before its first time report.
TEST(FixStream, FixesBeforeTheFirstTimeReportAreCompletedByIt) {
  start();
  take(lla(kTow - 2));
  take(lla(kTow - 1));
  take(time_report(kTow));
  take(lla(kTow));
  const FIX_COUNTS c = fixes_finish();
  EXPECT_EQ(c.no_time, 0);
  ASSERT_EQ(points.size(), 3u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].week, kWeekNum) << i;
    EXPECT_EQ(points[i].tow, kTow - 2 + static_cast<double>(i)) << i;
  }
  // In time order among the samples too.
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_LE(samples[i - 1].gps_s, samples[i].gps_s) << i;

  // Without any time report they stay without a time, and are counted.
  start();
  for (int i = 0; i < 40; ++i) take(lla(kTow + static_cast<float>(i)));
  EXPECT_EQ(fixes_finish().no_time, 40);
  EXPECT_TRUE(points.empty());
}

TEST(FixStream, NmeaSentencesBetweenPacketsGiveFixes) {
  start();
  const std::string text =
      "noise\r\n$GPRMC,000000.00,A,4656.8800,N,00726.8442,E,0.02,297.3,010125,,,A*6C\r\n"
      "$GPGSA,A,3,28,23,30,01,21,31,25,06,,,,,1.7,0.9,1.5*30\r\n"
      "$GPGGA,000001.00,4656.8801,N,00726.8439,E,1,08,0.9,554.0,M,49.5,M,,*65\r\n"
      "$GPRMC,000001.00,A,4656.8801,N,00726.8439,E,0.06,327.8,010125,,,A*65\r\n"
      "$GPGGA,000002.00,4656.88,N,00726.84,E,1,08,0.9,554.0,M,49.5,M,,*00\r\n";  // a wrong checksum
  for (char ch : text) fixes_raw(static_cast<uint8_t>(ch));
  fixes_finish();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[0].source, "RMC");
  EXPECT_TRUE(std::isnan(points[0].height_m));
  // The GGA and RMC of one second make one point, the GGA's.
  EXPECT_STREQ(points[1].source, "GGA");
  EXPECT_NEAR(points[1].height_m, 554.0 + 49.5, 1e-9);
  EXPECT_NEAR(points[1].lat_deg, 46 + 56.8801 / 60, 1e-9);
  EXPECT_TRUE(points[1].have_selection);
  EXPECT_EQ(points[1].svs_used, 8);
  // 2025-01-01 00:00:01 UTC, with GPS 18 s ahead.
  EXPECT_DOUBLE_EQ(points[1].gps_s, 1735689601.0 - 315964800.0 + 18.0);
  EXPECT_TRUE(std::isnan(fixes_utc_offset())) << "no receiver's offset in NMEA";
}

// A damaged time report's UTC offset cannot date the NMEA fixes after it:
// they are counted as fixes without a time, as before any time report with
// a date, and the next good offset dates them again.
TEST(FixStream, AnOffsetNoReceiverGivesLeavesNmeaFixesWithoutATime) {
  const std::string rmc = "$GPRMC,000001.00,A,4656.8801,N,00726.8439,E,0.06,327.8,010125,,,A*65\r\n";
  for (const float offset : {3e19f, -3e19f, 1e12f}) {
    start();
    take(REPORT(0x41).f32(kTow).i16(kWeekNum).f32(offset));
    for (char ch : rmc) fixes_raw(static_cast<uint8_t>(ch));
    EXPECT_EQ(fixes_finish().no_time, 1) << offset;
    EXPECT_TRUE(points.empty()) << offset;
  }
  start();
  take(time_report(kTow));
  for (char ch : rmc) fixes_raw(static_cast<uint8_t>(ch));
  EXPECT_EQ(fixes_finish().no_time, 0);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_DOUBLE_EQ(points[0].gps_s, 1735689601.0 - 315964800.0 + 18.0);
}

}  // namespace
