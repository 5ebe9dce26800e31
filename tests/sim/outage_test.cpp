// Outages asked for in the options: the seconds without a fix are exactly
// the ones asked for, whatever else the receiver does meanwhile.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sim/sim_session.h"

namespace {

// The seconds after the start (0, 1, ...) of the fixes sent in the first
// `seconds`, read from the 0x4A positions, and the satellite counts of the
// 0x6D reports by their second.
struct RUN {
  std::set<int> fix_seconds;
  std::vector<std::pair<int, int>> svs_by_second;
};

bool in_outage(const std::vector<SIM_OUTAGE>& outages, int t) {
  for (const SIM_OUTAGE& g : outages)
    if (t >= static_cast<int>(g.start_s) && t < static_cast<int>(g.start_s + g.seconds)) return true;
  return false;
}

RUN run(const SIM_OPTIONS& o, int seconds) {
  SimSession s(o);
  RUN r;
  for (int t = 0; t < seconds; ++t) {
    for (const ROWAPKT& p : s.run_to(static_cast<uint64_t>(t) * 1000)) {
      float lat, lon, alt, bias, tof;
      if (p.code == 0x4A && rpt_0x4A(&p, &lat, &lon, &alt, &bias, &tof) == 0)
        r.fix_seconds.insert(static_cast<int>(tof - kStartTow + 0.5));
      if (p.code == 0x6D) r.svs_by_second.push_back({t, p.buf[0] >> 4});
    }
  }
  return r;
}

TEST(SimOutage, NoFixDuringTheOutagesAndAFixEveryOtherSecond) {
  const struct {
    const char* name;
    std::vector<SIM_OUTAGE> outages;
  } cases[] = {
      {"none", {}},
      {"one in the middle", {{20, 10}}},
      {"at the start", {{0, 5}}},
      {"two, given late first", {{40, 3}, {10, 1}}},
      {"overlapping", {{15, 10}, {20, 10}}},
  };
  for (const auto& c : cases) {
    SIM_OPTIONS o = test_options();
    for (const SIM_OUTAGE& g : c.outages) o.outage[o.noutages++] = g;
    const RUN r = run(o, 60);
    for (int t = 0; t < 60; ++t)
      EXPECT_EQ(r.fix_seconds.count(t), in_outage(c.outages, t) ? 0u : 1u) << c.name << " at second " << t;
    // The satellite selection tells the same: none used in an outage.
    for (const auto& [t, svs] : r.svs_by_second) {
      if (in_outage(c.outages, t))
        EXPECT_EQ(svs, 0) << c.name << " at second " << t;
      else
        EXPECT_GE(svs, 4) << c.name << " at second " << t;
    }
  }
}

TEST(SimOutage, TheReceiverSaysNoSatellitesAreUsable) {
  SIM_OPTIONS o = test_options();
  o.outage[o.noutages++] = {2, 4};
  SimSession s(o);
  s.run_to(3000);
  const std::vector<ROWAPKT> h = s.ask(command(cmd_0x26));
  uint8_t status, health;
  ASSERT_FALSE(h.empty());
  ASSERT_EQ(rpt_0x46(&h[0], &status, &health), 0);
  EXPECT_EQ(status, 0x08);  // no usable satellites
  s.run_to(6000);
  const std::vector<ROWAPKT> after = s.ask(command(cmd_0x26));
  ASSERT_FALSE(after.empty());
  ASSERT_EQ(rpt_0x46(&after[0], &status, &health), 0);
  EXPECT_EQ(status, 0x00);  // fixing again
}

}  // namespace
