/*
 * Checks that gps_time_report accepts a report by its id and exact length, and only then fills in
 * the three values. A table of reports built with REPORT covers accepted and refused shapes, and
 * one more report is read back value by value.
 */
#include "display/gps_clock.h"

#include <gtest/gtest.h>

#include "report_stream.h"

namespace {

TEST(GpsTimeReport, OnlyATimeReportOfItsLengthGivesATime) {
  const struct {
    const char* name;
    REPORT report;
    bool taken;
  } cases[] = {
      // Time of week, week, UTC offset.
      {"a time report", REPORT(0x41).f32(90061.5f).i16(2000).f32(18.0f), true},
      {"no time yet", REPORT(0x41).f32(-1.0f).i16(0).f32(0.0f), true},
      {"one byte short", REPORT(0x41).f32(90061.5f).i16(2000).fill(3, 0), false},
      {"one byte too many", REPORT(0x41).f32(90061.5f).i16(2000).f32(18.0f).u8(0), false},
      {"another report of ten bytes", REPORT(0x4E).f32(90061.5f).i16(2000).f32(18.0f), false},
  };
  for (const auto& c : cases) {
    // Values no report holds, so a field left unwritten or written on a
    // refusal shows.
    GPS_TIME_REPORT t = {-7.0f, -7.0f, -7};
    // A time report holds 4 + 2 + 4 = 10 bytes, so 9 and 11 are refused, while a time of week of
    // -1 is still taken.
    EXPECT_EQ(gps_time_report(&c.report.packet(), &t), c.taken) << c.name;
    if (!c.taken) {
      EXPECT_EQ(t.time_of_week, -7.0f) << c.name;
      EXPECT_EQ(t.week_num, -7) << c.name;
      EXPECT_EQ(t.UTC_offset, -7.0f) << c.name;
    }
  }
  GPS_TIME_REPORT t = {};
  ASSERT_TRUE(gps_time_report(&REPORT(0x41).f32(90061.5f).i16(2000).f32(18.0f).packet(), &t));
  EXPECT_EQ(t.time_of_week, 90061.5f);
  EXPECT_EQ(t.week_num, 2000);
  EXPECT_EQ(t.UTC_offset, 18.0f);
}

}  // namespace
