// The sky view's state as reports are noted: who is tracked, who is in the
// fix, and when each kind of report came.

#include "display/sky_state.h"

#include <gtest/gtest.h>

#include "display/angles.h"

namespace {

// One state is shared by the tests in this file, so each of them starts with sky_clear and does
// not depend on the order in which they run.
SKY_STATE s;

TEST(SkyState, TrackingStatusPlacesASatellite) {
  sky_clear(&s);
  const uint32_t v = s.version;
  // Angles are passed in radians and kept in degrees, so 270 degrees must survive the trip there
  // and back, within the float tolerance used below.
  sky_note_tracking(&s, 1234, 7, 1, 42.5f, static_cast<float>(30 * kRadPerDeg), static_cast<float>(270 * kRadPerDeg));
  EXPECT_TRUE(s.sat[7].tracked);
  EXPECT_TRUE(s.sat[7].has_look);
  EXPECT_NEAR(s.sat[7].elev_deg, 30.0f, 1e-4);
  EXPECT_NEAR(s.sat[7].azim_deg, 270.0f, 1e-4);
  EXPECT_FLOAT_EQ(s.sat[7].level, 42.5f);
  EXPECT_TRUE(s.heard[kSkyTracking]);
  EXPECT_EQ(s.heard_ms[kSkyTracking], 1234u);
  EXPECT_NE(s.version, v);

  // Not acquired: known place, but not tracked, so not drawn.
  sky_note_tracking(&s, 2000, 7, 0, 0.0f, 0.5f, 0.5f);
  EXPECT_FALSE(s.sat[7].tracked);
  EXPECT_TRUE(s.sat[7].has_look);

  // PRN 0 names no satellite; the report still counts as heard.
  sky_note_tracking(&s, 3000, 0, 1, 1.0f, 0.1f, 0.1f);
  EXPECT_FALSE(s.sat[0].has_look);
}

TEST(SkyState, SignalLevelsListEveryTrackedSatellite) {
  sky_clear(&s);
  sky_note_tracking(&s, 100, 3, 1, 10.0f, 0.2f, 0.2f);
  sky_note_tracking(&s, 100, 9, 1, 11.0f, 0.3f, 0.3f);
  const uint8_t prns[] = {9, 0, 200};
  const float levels[] = {12.0f, 99.0f, 5.0f};
  // The list is taken as complete: satellite 3 is missing from it and loses its tracked mark, but
  // keeps its known place. PRN 0 is skipped together with its level of 99.
  sky_note_signals(&s, 200, 3, prns, levels);
  EXPECT_FALSE(s.sat[3].tracked) << "left out of the list: lost since its tracking status";
  EXPECT_TRUE(s.sat[3].has_look);
  EXPECT_TRUE(s.sat[9].tracked);
  EXPECT_FLOAT_EQ(s.sat[9].level, 12.0f);
  EXPECT_TRUE(s.sat[200].tracked);
  EXPECT_FALSE(s.sat[200].has_look) << "a level says nothing about the place";
  EXPECT_FALSE(s.sat[0].tracked);
  EXPECT_EQ(s.heard_ms[kSkySignals], 200u);
}

TEST(SkyState, SelectionKeepsTheSatellitesInTheFix) {
  sky_clear(&s);
  const uint8_t prns[] = {4, 0, 17, 22};
  // Four entries are passed, but the zero is dropped, so nused is 3.
  sky_note_selection(&s, 500, true, 4, 4, prns, 1.5f, 2.5f, 3.5f, 4.5f);
  EXPECT_EQ(s.nused, 3) << "zero entries are no satellite";
  EXPECT_TRUE(sky_used(&s, 4));
  EXPECT_TRUE(sky_used(&s, 22));
  EXPECT_FALSE(sky_used(&s, 0));
  EXPECT_FALSE(sky_used(&s, 5));
  EXPECT_TRUE(s.manual_mode);
  EXPECT_EQ(s.ndim, 4);
  EXPECT_FLOAT_EQ(s.tdop, 4.5f);

  const uint8_t next[] = {5};
  // A shorter list follows a longer one, so entries left over from the first selection would be
  // found here.
  sky_note_selection(&s, 600, false, 1, 3, next, 1, 1, 1, 1);
  EXPECT_FALSE(sky_used(&s, 4)) << "the newest selection replaces the last";
  EXPECT_TRUE(sky_used(&s, 5));
}

TEST(SkyState, PositionAndTimeAndClear) {
  sky_clear(&s);
  // Latitude and longitude are also converted from radians, so -kPi / 4 becomes -45 degrees;
  // altitude is stored as given.
  sky_note_position(&s, 700, 0x84, -kPi / 4, kPi / 2, 123.5);
  EXPECT_EQ(s.position_code, 0x84);
  EXPECT_NEAR(s.lat_deg, -45.0, 1e-9);
  EXPECT_NEAR(s.lon_deg, 90.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.alt_m, 123.5);
  sky_note_time(&s, 800, 3600.5f, 2200);
  EXPECT_FLOAT_EQ(s.time_of_week, 3600.5f);
  EXPECT_EQ(s.week_num, 2200);
  EXPECT_TRUE(s.heard[kSkyPosition] && s.heard[kSkyTime]);

  // The version is read just before the clear, which must change it rather than leave it alone, or
  // a viewer comparing versions would keep the old picture.
  const uint32_t v = s.version;
  sky_clear(&s);
  EXPECT_FALSE(s.heard[kSkyPosition]);
  EXPECT_FALSE(s.heard[kSkyTime]);
  EXPECT_NE(s.version, v) << "a cleared state must be drawn afresh";
}

}  // namespace
