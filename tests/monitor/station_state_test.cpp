/*
 * Checks how received reports and the station's own facts turn into the state a reader sees. What
 * the mon_note_ calls take in shows after mon_flush(), and mon_snapshot() copies it out; tracking
 * reports are held back longer, until their round is whole. The state is shared by the process, so
 * the fixture resets it before each test, and snap() does flush and snapshot in one step.
 */
#include "monitor/station_state.h"

#include <gtest/gtest.h>

#include "monitor/packets.h"

namespace {

class StationState : public ::testing::Test {
 protected:
  void SetUp() override { mon_reset("/dev/ttyS0"); }
  // What a reader sees once the station has noted everything received.
  static MON_STATE snap() {
    // Returned by value, so a snapshot the caller keeps is not changed by a later call.
    static MON_STATE s;
    mon_flush();
    mon_snapshot(&s);
    return s;
  }
};

// A reader between the reports of one round of tracking status sees the
// round before it whole, never part of the new one.
TEST_F(StationState, ARoundOfTrackingReportsIsShownOnlyWhenWhole) {
  mon_note_report(tracking(3, 40, 10, 20).get(), 1000);
  mon_note_report(tracking(7, 45, 30, 40).get(), 1001);
  // snap() has flushed, and still the round is hidden: nothing received so far shows that PRN 7
  // was its last satellite.
  EXPECT_FALSE(snap().sat[3].look.heard) << "half a round published";
  EXPECT_FALSE(snap().sat[7].look.heard);
  // The list of levels closes the round, so both satellites appear together.
  mon_note_report(signals({{3, 40}, {7, 45}}).get(), 1002);
  MON_STATE s = snap();
  EXPECT_TRUE(s.sat[3].look.heard);
  EXPECT_TRUE(s.sat[7].look.heard);
  EXPECT_FLOAT_EQ(s.sat[7].elev_deg, 30);
  EXPECT_FLOAT_EQ(s.sat[7].azim_deg, 40);

  // The next round begins with a satellite the last one gave: the last one
  // is whole, the new one is not shown yet.
  mon_note_report(tracking(3, 41, 11, 21).get(), 2000);
  mon_note_report(tracking(7, 46, 31, 41).get(), 2001);
  // PRN 3 comes again, which completes the round of 2000. This report already belongs to the third
  // round, so elevation 11 is shown and 12 is not.
  mon_note_report(tracking(3, 42, 12, 22).get(), 3000);
  s = snap();
  EXPECT_FLOAT_EQ(s.sat[3].elev_deg, 11) << "the second round, whole";
  EXPECT_FLOAT_EQ(s.sat[7].elev_deg, 31);
}

// Nothing is shown before the station has noted everything received.
TEST_F(StationState, NewsIsShownAtTheFlush) {
  mon_note_report(health(0, 0).get(), 10);
  // The snapshots are taken directly because snap() would flush first.
  MON_STATE s;
  mon_snapshot(&s);
  EXPECT_FALSE(s.health.heard);
  mon_flush();
  mon_snapshot(&s);
  EXPECT_TRUE(s.health.heard);
}

TEST_F(StationState, SignalLevelsListEveryTrackedSatellite) {
  mon_note_report(signals({{3, 40}, {7, 45}, {9, 33}}).get(), 1000);
  mon_note_report(signals({{3, 41}, {9, 34}}).get(), 2000);
  const MON_STATE s = snap();
  EXPECT_TRUE(s.sat[3].tracked);
  // Being left out of a list is news too: tracked turns false, and its time becomes 2000, that of
  // the list without PRN 7.
  EXPECT_FALSE(s.sat[7].tracked) << "left out of the newest list";
  EXPECT_TRUE(s.sat[9].tracked);
  EXPECT_FLOAT_EQ(s.sat[9].level_amu, 34);
  EXPECT_EQ(s.sat[7].tracked_at.ms, 2000u);
}

TEST_F(StationState, CountsReportsByIdAndBadLengths) {
  PACKET short_selection(0x6D);
  // The high half of 0x24 is the count, 2, and the low half is the dimensions plus one. A whole
  // report would have 1 + 16 + 2 = 19 bytes.
  short_selection.u8(0x24);  // claims two satellites, carries nothing
  PACKET odd_position(0x4A);
  // Three bytes, where a position has five floats, 20 bytes.
  odd_position.u8(1).u8(2).u8(3);
  PACKET unknown(0xEE);
  unknown.u8(1);
  mon_note_report(short_selection.get(), 10);
  mon_note_report(odd_position.get(), 11);
  mon_note_report(unknown.get(), 12);
  mon_note_report(health(0, 0).get(), 13);
  mon_note_report(health(0, 0).get(), 14);
  const MON_STATE s = snap();
  EXPECT_EQ(s.bad_length, 2u) << "a report of an unknown id has no length to be wrong";
  EXPECT_EQ(s.packets[0x46], 2u);
  EXPECT_EQ(s.packets[0xEE], 1u);
  EXPECT_EQ(s.last_report[0x46].ms, 14u);
  // The report with the wrong length was counted, but nothing was taken from it.
  EXPECT_FALSE(s.selection.heard);
}

TEST_F(StationState, PositionFromTheReportThatGaveIt) {
  mon_note_report(position(52.5, -1.25, 101.5f).get(), 500);
  const MON_STATE s = snap();
  ASSERT_TRUE(s.position.heard);
  EXPECT_NEAR(s.lat_deg, 52.5, 1e-5);
  EXPECT_NEAR(s.lon_deg, -1.25, 1e-5);
  EXPECT_FLOAT_EQ(static_cast<float>(s.height_m), 101.5f);
}

TEST_F(StationState, NoTimeYetIsNoTime) {
  mon_note_report(gps_time(-1.0f, 2300, 18).get(), 10);
  EXPECT_FALSE(snap().time.heard);
  mon_note_report(gps_time(3600.5f, 2300, 18).get(), 20);
  EXPECT_TRUE(snap().time.heard);
  EXPECT_EQ(snap().week_num, 2300);
}

TEST_F(StationState, FixDimensionsFromFreshReportsOnly) {
  struct Case {
    const char* name;
    int dims;           // of the 0x6D
    int health_status;  // -1: no 0x46
    uint32_t now_ms;    // the reports came at 1000
    int expected;
  };
  // The limit of 10 s is inclusive: reports from 1000 still count at 11000 and no longer at 11001.
  // Health status 0x08 overrides a fresh 3-D selection, while a health report that never came does
  // not.
  const Case cases[] = {
      {"3-D, fresh", 3, -1, 1500, 3},
      {"2-D, fresh", 2, -1, 1500, 2},
      {"clock only", 0, -1, 1500, 0},
      {"3-D, receiver says no usable satellites", 3, 0x08, 1500, 0},
      {"3-D, receiver says fixing", 3, 0x00, 1500, 3},
      {"3-D at the limit", 3, -1, 11000, 3},
      {"3-D past the limit", 3, -1, 11001, 0},
  };
  for (const Case& c : cases) {
    // Without a reset in each pass, the health report of one row would still be there for a later
    // row that sends none.
    mon_reset("dev");
    mon_note_report(selection({1, 2, 3, 4}, c.dims).get(), 1000);
    mon_note_report(position(10, 20, 30).get(), 1000);
    if (c.health_status >= 0) mon_note_report(health(static_cast<uint8_t>(c.health_status), 0).get(), 1000);
    const MON_STATE s = snap();
    EXPECT_EQ(mon_fix_dimensions(&s, c.now_ms, 10.0), c.expected) << c.name;
  }
}

TEST_F(StationState, StationFactsArePublishedAtOnce) {
  MON_LINE line = {true, 2, 1, 5, 6, 7};
  mon_note_line(line);
  MON_LOG log = {12345, 1, "T300-012.ROW"};
  mon_note_log(log);
  mon_note_consoles(3, 4);
  mon_note_sent();
  mon_note_bytes(100, 77);
  mon_note_report(health(0, 0).get(), 78);
  const MON_STATE s = snap();
  EXPECT_TRUE(s.line.connected);
  EXPECT_EQ(s.line.losses, 2u);
  EXPECT_EQ(s.line.parity, 7u);
  EXPECT_EQ(s.log.bytes_written, 12345u);
  EXPECT_STREQ(s.log.current, "T300-012.ROW");
  EXPECT_EQ(s.consoles, 3u);
  EXPECT_EQ(s.consoles_dropped, 4u);
  EXPECT_EQ(s.packets_sent, 1u);
  EXPECT_EQ(s.bytes, 100u);
  // The time of the last byte comes from mon_note_bytes(); the report noted at 78 does not move
  // it.
  EXPECT_EQ(s.last_byte.ms, 77u);
  EXPECT_STREQ(s.device, "/dev/ttyS0");
}

}  // namespace
