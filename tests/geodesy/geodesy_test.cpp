// The turn into a place's east-north-up frame: the Earth's axes where they
// belong there, whether the turn is worked out for each vector or once for
// many.

#include "geodesy/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kDeg = kPi / 180.0;

TEST(Geodesy, EastNorthUpOfTheEarthsAxesAtAPlace) {
  const double bern = 46.948 * kDeg;
  const struct {
    const char* name;
    LLA at;
    double d[3];
    double enu[3];
  } cases[] = {
      {"up at the equator and Greenwich", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {"east at the equator and Greenwich", {0, 0, 0}, {0, 2, 0}, {2, 0, 0}},
      {"north at the equator and Greenwich", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"up at the north pole", {90 * kDeg, 0, 0}, {0, 0, 3}, {0, 0, 3}},
      {"east at 90 degrees east", {0, 90 * kDeg, 0}, {-1, 0, 0}, {1, 0, 0}},
      {"west at 90 degrees west", {0, -90 * kDeg, 0}, {-1, 0, 0}, {-1, 0, 0}},
      // Down the Earth's axis is south and down at Bern's latitude.
      {"the axis southwards at Bern", {bern, 7.4474 * kDeg, 603}, {0, 0, -1}, {0, -std::cos(bern), -std::sin(bern)}},
  };
  for (const auto& c : cases) {
    double each[3], once[3];
    ecef_to_enu(c.at, c.d, each);
    ecef_to_enu(enu_turn(c.at), c.d, once);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(each[k], c.enu[k], 1e-12) << c.name << " " << k;
      EXPECT_NEAR(once[k], c.enu[k], 1e-12) << c.name << " " << k;
    }
  }
}

}  // namespace
