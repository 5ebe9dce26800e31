// The earth, time and sky models behind the simulated receiver: coordinate
// conversions against published values, the calendar, orbits carried to
// other reference times, and a sky with a plausible number of satellites
// that move slowly and keep their channels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geodesy/geodesy.h"
#include "sim/gps_time.h"
#include "sim/orbits.h"
#include "sim/sky.h"

namespace {

constexpr double kDeg = kPi / 180.0;

TEST(SimGeodesy, GeodeticAndEarthCentredCoordinatesRoundTrip) {
  const struct {
    const char* name;
    LLA p;
  } cases[] = {
      {"default antenna", {46.948 * kDeg, 7.4474 * kDeg, 603.0}},
      {"equator, date line", {0.0, kPi, 0.0}},
      {"south, west, below the ellipsoid", {-33.9 * kDeg, -70.6 * kDeg, -30.0}},
      {"near the pole, high up", {89.9 * kDeg, 45.0 * kDeg, 20000.0}},
  };
  for (const auto& c : cases) {
    double xyz[3];
    lla_to_ecef(c.p, kWgs84, xyz);
    const LLA back = ecef_to_lla(xyz, kWgs84);
    EXPECT_NEAR(back.lat, c.p.lat, 1e-10) << c.name;
    EXPECT_NEAR(std::remainder(back.lon - c.p.lon, 2 * kPi), 0.0, 1e-10) << c.name;
    EXPECT_NEAR(back.alt, c.p.alt, 1e-3) << c.name;
  }
  // On the equator at the prime meridian the point lies on the x axis.
  double xyz[3];
  lla_to_ecef(LLA{0, 0, 0}, kWgs84, xyz);
  EXPECT_DOUBLE_EQ(xyz[0], 6378137.0);
}

TEST(SimGeodesy, EastNorthUpRotatesBothWays) {
  const LLA at{46.948 * kDeg, 7.4474 * kDeg, 0};
  double up_ecef[3], enu[3];
  const double up[3] = {0, 0, 1};
  enu_to_ecef(at, up, up_ecef);
  EXPECT_NEAR(up_ecef[2], std::sin(at.lat), 1e-12);
  ecef_to_enu(at, up_ecef, enu);
  EXPECT_NEAR(enu[0], 0, 1e-12);
  EXPECT_NEAR(enu[1], 0, 1e-12);
  EXPECT_NEAR(enu[2], 1, 1e-12);
}

TEST(SimGeodesy, UtmMatchesTheWorkedExample) {
  // The textbook example: 40 deg 30' N, 73 deg 30' W on the Clarke 1866
  // ellipsoid lies 127,106.5 m east of zone 18's central meridian and
  // 4,484,124.4 m north of the equator.
  const ELLIPSOID clarke1866{6378206.4, 0.00676866};
  const UTM u = utm_from_lla(LLA{40.5 * kDeg, -73.5 * kDeg, 0}, clarke1866);
  EXPECT_EQ(u.zone, 18);
  EXPECT_EQ(u.letter, 'T');
  EXPECT_NEAR(u.easting, 500000.0 + 127106.5, 0.5);
  EXPECT_NEAR(u.northing, 4484124.4, 0.5);
  const UTM south = utm_from_lla(LLA{-40.5 * kDeg, -73.5 * kDeg, 0}, clarke1866);
  EXPECT_EQ(south.letter, 'G');
  EXPECT_NEAR(south.northing, 10000000.0 - 4484124.4, 0.5);
}

TEST(SimGeodesy, OnlyKnownDatumsAreFound) {
  ASSERT_NE(datum_by_index(0), nullptr);
  EXPECT_DOUBLE_EQ(datum_by_index(0)->ell.a, kWgs84.a);
  EXPECT_EQ(datum_by_index(-1), nullptr);
  EXPECT_EQ(datum_by_index(6), nullptr);
  // The WGS-84 datum leaves a position as it is.
  const LLA p{0.5, 0.2, 100};
  const LLA q = lla_in_datum(p, *datum_by_index(0));
  EXPECT_NEAR(q.lat, p.lat, 1e-12);
  EXPECT_NEAR(q.alt, p.alt, 1e-6);
}

TEST(SimTimeScales, CalendarAndGpsWeek) {
  const struct {
    const char* name;
    int64_t unix_s;
    UTC_CIVIL want;
  } cases[] = {
      {"GPS epoch", 315964800, {1980, 1, 6, 0, 0, 0}},
      {"leap day", 1709208000, {2024, 2, 29, 12, 0, 0}},
      {"century leap year", 951868800, {2000, 3, 1, 0, 0, 0}},
      {"new year's eve", 1735689599, {2024, 12, 31, 23, 59, 59}},
  };
  for (const auto& c : cases) {
    const UTC_CIVIL u = utc_civil(gps_seconds(c.unix_s * 1000));
    EXPECT_EQ(u.year, c.want.year) << c.name;
    EXPECT_EQ(u.month, c.want.month) << c.name;
    EXPECT_EQ(u.day, c.want.day) << c.name;
    EXPECT_EQ(u.hour, c.want.hour) << c.name;
    EXPECT_EQ(u.minute, c.want.minute) << c.name;
    EXPECT_NEAR(u.second, c.want.second, 1e-6) << c.name;
  }
  EXPECT_DOUBLE_EQ(gps_seconds(315964800000), 18.0);
  const double t = gps_seconds(1735689600000);
  EXPECT_EQ(gps_week(t), 2347);
  EXPECT_DOUBLE_EQ(gps_tow(t), 259218.0);
  EXPECT_DOUBLE_EQ(gps_tow(2347 * 604800.0), 0.0);
}

TEST(SimOrbits, ElementsCarriedToAnotherTimeGiveTheSamePositions) {
  SV_ELEMENTS sv[kNumSv];
  constellation_build(sv);
  const double t = 2347 * 604800.0 + 259218.0;
  for (const SV_ELEMENTS& el : sv) {
    // Across a week boundary and years away from the constellation's reference.
    const SV_ELEMENTS moved = elements_at(el, 2348 * 604800.0 + 3600.0);
    double a[3], b[3];
    sv_position(el, t, a);
    sv_position(moved, t, b);
    const double r = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    EXPECT_NEAR(r, 2.656e7, 0.05e7) << int(el.prn);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-3) << int(el.prn);
  }
}

TEST(SimSky, SatellitesInViewMoveSlowlyAndKeepTheirChannels) {
  SV_ELEMENTS sv[kNumSv];
  constellation_build(sv);
  const LLA rx{46.948 * kDeg, 7.4474 * kDeg, 603};
  SKY sky;
  sky_reset(&sky);
  SIM_RNG rng;
  rng_seed(&rng, 1);
  const double t0 = 2347 * 604800.0 + 259218.0;
  const double mask = 10 * kDeg;
  sky_update(&sky, sv, rx, t0, mask, 2.0, &rng);
  int lowest = 99, highest = 0;
  for (int k = 1; k <= 86400; k += 10) {
    const SKY before = sky;
    sky_update(&sky, sv, rx, t0 + k, mask, 2.0, &rng);
    const int n = sky_tracked(&sky);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    for (int i = 0; i < kNumSv; ++i) {
      const SKY_SV &a = before.sv[i], &b = sky.sv[i];
      ASSERT_LT(std::fabs(b.elev - a.elev), 0.01) << "PRN " << i + 1 << " at " << k;
      if (a.channel && b.channel) {
        ASSERT_EQ(a.channel, b.channel) << "PRN " << i + 1 << " at " << k;
      }
      if (b.channel) {
        ASSERT_GE(b.elev, mask);
        ASSERT_GT(b.dbhz, 30.0f);
        ASSERT_LT(b.dbhz, 52.0f);
      }
    }
    ASSERT_LE(sky.nused, kMaxFixSvs);
  }
  EXPECT_GE(lowest, 6);
  EXPECT_LE(highest, 12);
  EXPECT_GE(highest, 10);
}

// A simulated receiver must fix wherever and whenever a user starts it, as a
// real one does under a full constellation: every ten minutes over two days,
// from the pole regions to the equator, near the test time, in the hour
// where the old sky had no fix, and years later, when satellites of unequal
// periods had bunched up.
TEST(SimSky, EveryPlaceAndHourHasEnoughSatellitesInAGoodGeometry) {
  SV_ELEMENTS sv[kNumSv];
  constellation_build(sv);
  const int64_t starts_unix_s[] = {1735689600, 1798153860, 2222222222};  // 2025-01-01, 2026-12-24 23:11, 2040
  SIM_RNG rng;
  rng_seed(&rng, 3);
  int fixes = 0, three_d = 0;
  for (const int64_t start : starts_unix_s) {
    for (int lat = -80; lat <= 80; lat += 20) {
      for (int lon = -180; lon < 180; lon += 60) {
        const LLA rx{lat * kDeg, (lon + 7.4474) * kDeg, 600};
        SKY sky;
        sky_reset(&sky);
        for (int minute = 0; minute < 48 * 60; minute += 10) {
          const double t = gps_seconds((start + minute * 60) * 1000);
          sky_update(&sky, sv, rx, t, 10 * kDeg, 2.0, &rng);
          ASSERT_GE(sky.nused, 5) << start << " + " << minute << " min at " << lat << ", " << lon;
          ASSERT_LE(sky.nused, kMaxFixSvs);
          // Far below the factory DOP mask of 12 that a 2-D fix must meet.
          ASSERT_LT(sky.hdop, 6.0) << start << " + " << minute << " min at " << lat << ", " << lon;
          ++fixes;
          three_d += sky.pdop <= 6.0;  // the factory switch to 2-D fixes
        }
      }
    }
  }
  // Nearly always a 3-D fix.
  EXPECT_GT(three_d, fixes * 99 / 100);
}

TEST(SimSky, TheFixUsesTheEightSatellitesThatStandBestTogether) {
  // More than eight usable: a fix on the eight highest would leave out the
  // low satellites that steady the solution, and often give a bad PDOP.
  SV_ELEMENTS sv[kNumSv];
  constellation_build(sv);
  SIM_RNG rng;
  rng_seed(&rng, 1);
  const LLA rx{46.948 * kDeg, 7.4474 * kDeg, 603};
  int crowded = 0, picked_lower = 0;
  for (int minute = 0; minute < 24 * 60; minute += 7) {
    SKY sky;
    sky_reset(&sky);
    sky_update(&sky, sv, rx, 2347 * 604800.0 + minute * 60.0, 10 * kDeg, 2.0, &rng);
    int usable = 0;
    double lowest_used = 99.0, highest_left = -99.0;
    for (const SKY_SV& s : sky.sv) {
      if (!s.channel || amu_from_dbhz(s.dbhz) < 2.0f) continue;
      ++usable;
      if (s.used) lowest_used = std::min(lowest_used, s.elev);
      if (!s.used) highest_left = std::max(highest_left, s.elev);
    }
    ASSERT_EQ(sky.nused, std::min(usable, kMaxFixSvs)) << minute;
    // The fix lists its satellites highest first.
    for (int k = 1; k < sky.nused; ++k)
      ASSERT_GE(sky.sv[sky.used[k - 1] - 1].elev, sky.sv[sky.used[k] - 1].elev) << minute;
    if (usable <= kMaxFixSvs) continue;
    ++crowded;
    ASSERT_LT(sky.pdop, 6.0) << minute;
    // Picked for geometry, not height: now and then a lower satellite is in
    // the fix while a higher one is left out.
    picked_lower += lowest_used < highest_left;
  }
  EXPECT_GT(crowded, 10);
  EXPECT_GT(picked_lower, 0);
}

TEST(SimSky, AHighMaskLeavesTooFewSatellitesForDops) {
  SV_ELEMENTS sv[kNumSv];
  constellation_build(sv);
  SKY sky;
  sky_reset(&sky);
  SIM_RNG rng;
  rng_seed(&rng, 1);
  sky_update(&sky, sv, LLA{0.8, 0.13, 0}, 2347 * 604800.0, 80 * kDeg, 2.0, &rng);
  EXPECT_LT(sky.nused, 4);
  EXPECT_EQ(sky.pdop, 99.0);
}

}  // namespace
