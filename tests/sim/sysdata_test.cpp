// System data of the simulated receiver: a full download as the almanac
// transfer makes it, almanacs and ephemerides that describe the satellites it
// tracks, and loads that replace what it holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geodesy/geodesy.h"
#include "sim/orbits.h"
#include "sim/sim_session.h"

namespace {

// One decoded 0x58 report. The tests below see op 2 with data, 1 for an accepted load and 0 for no
// data or a refused load. `data` holds the unpacked record, and `result` is 0 when the unpacker
// accepted the packet.
struct SYSDATA_REPLY {
  uint8_t op, type, prn, length;
  uint8_t data[kSysDataBufSize];
  int result;
};

SYSDATA_REPLY unpack_58(const ROWAPKT& p) {
  SYSDATA_REPLY r{};
  r.result = rpt_0x58(&p, &r.op, &r.type, &r.prn, &r.length, r.data, kSysDataBufSize);
  return r;
}

// Asks for one block and expects exactly one packet back. An empty answer fails that check without
// ending the test and yields a zeroed reply, which on its own reads like op 0, "no data".
SYSDATA_REPLY request(SimSession& s, uint8_t type, uint8_t prn) {
  const std::vector<ROWAPKT> got = s.ask(command([&](ROWAPKT* c) { cmd_0x38q(c, type, prn); }));
  EXPECT_EQ(got.size(), 1u);
  return got.empty() ? SYSDATA_REPLY{} : unpack_58(got[0]);
}

// The satellite's elevation and azimuth from the default antenna at GPS
// seconds `t`, for orbit elements read back from the receiver.
void look_angles(const SV_ELEMENTS& el, double t, double* elev, double* azim) {
  const SIM_OPTIONS o = test_options();
  const LLA rx{o.lat_deg * kPi / 180, o.lon_deg * kPi / 180, o.alt_m};
  double sat[3], ant[3], enu[3];
  // Satellite and antenna are both earth-centred, so their difference is the line of sight, which
  // is then rotated into east, north and up at the antenna.
  sv_position(el, t, sat);
  lla_to_ecef(rx, kWgs84, ant);
  const double d[3] = {sat[0] - ant[0], sat[1] - ant[1], sat[2] - ant[2]};
  ecef_to_enu(rx, d, enu);
  *elev = std::atan2(enu[2], std::hypot(enu[0], enu[1]));
  *azim = std::atan2(enu[0], enu[1]);
  // atan2 gives -pi to pi, while the result is to lie in 0 to 2 pi: due west comes out as -pi/2
  // and becomes 3 pi/2.
  if (*azim < 0) *azim += 2 * kPi;
}

struct TRACK {
  uint8_t prn;
  float elev, azim;
};

// A single request with argument 0 brings one 0x5C packet per satellite. The unpacker needs
// somewhere to put each field, but only the PRN and the two angles, in radians, are kept.
std::vector<TRACK> tracks(SimSession& s) {
  std::vector<TRACK> out;
  for (const ROWAPKT& t : s.ask(command([](ROWAPKT* c) { cmd_0x3C(c, 0); }))) {
    TRACK k;
    uint8_t slot, chan, acq, eph, f1, f2, f3, f4;
    float level, when;
    EXPECT_EQ(rpt_0x5C(&t, &k.prn, &slot, &chan, &acq, &eph, &level, &when, &k.elev, &k.azim, &f1, &f2, &f3, &f4), 0);
    out.push_back(k);
  }
  return out;
}

TEST(SimSysdata, AFullDownloadGetsEveryBlockInItsLength) {
  SimSession s;
  s.run_to(500);
  struct Want {
    uint8_t type, prn, length;
  };
  // 35 requests in all: the health page, 32 almanacs, then types 4 and 5. PRN 0 goes with the
  // blocks that belong to no single satellite.
  std::vector<Want> want = {{3, 0, 37}};
  for (uint8_t prn = 1; prn <= 32; ++prn) want.push_back({2, prn, 66});
  want.push_back({4, 0, 40});
  want.push_back({5, 0, 39});
  for (const Want& w : want) {
    const SYSDATA_REPLY r = request(s, w.type, w.prn);
    EXPECT_EQ(r.result, 0) << int(w.type) << "/" << int(w.prn);
    EXPECT_EQ(r.op, 2) << int(w.type) << "/" << int(w.prn);
    EXPECT_EQ(r.type, w.type);
    EXPECT_EQ(r.prn, w.prn);
    EXPECT_EQ(r.length, w.length);
  }
}

TEST(SimSysdata, HealthPageAndUtcAgreeWithTheAlmanacAndTheClock) {
  SimSession s;
  s.run_to(500);
  const SYSDATA_REPLY alm = request(s, 2, 1);
  ALM_INFO a;
  std::memcpy(&a, alm.data, sizeof a);
  EXPECT_EQ(a.wn_oa, kStartWeek);
  EXPECT_EQ(a.t_oa_raw * 4096.0f, a.t_oa);
  // With the scale of 4096 s checked above, these two bounds leave one value: 63 * 4096 = 258048,
  // the last multiple not after 259218.
  EXPECT_LE(a.t_oa, kStartTow);
  EXPECT_GT(a.t_oa, kStartTow - 4096);

  const SYSDATA_REPLY h = request(s, 3, 0);
  ALH_PARMS page;
  std::memcpy(&page, h.data, sizeof page);
  EXPECT_EQ(page.t_oa, a.t_oa_raw);
  // The page carries only the low byte of the week: 2347 & 0xFF = 43.
  EXPECT_EQ(page.WN_a, kStartWeek & 0xFF);
  for (uint8_t v : page.SV_health) EXPECT_EQ(v, 0);
  // The full week follows in the last two of the 37 bytes, high byte first: 9 * 256 + 43 = 2347.
  EXPECT_EQ(h.data[35] * 256 + h.data[36], kStartWeek);

  const SYSDATA_REPLY u = request(s, 5, 0);
  UTC_INFO utc;
  std::memcpy(&utc, u.data, sizeof utc);
  EXPECT_EQ(utc.delta_t_LS, 18);
  // Equal present and future leap seconds mean that no change is pending.
  EXPECT_EQ(utc.delta_t_LSF, 18);
  EXPECT_EQ(utc.WN_t, kStartWeek);
}

TEST(SimSysdata, AlmanacAndEphemerisDescribeTheTrackedSatellites) {
  SimSession s;
  s.run_to(500);
  // Absolute GPS seconds, as the orbit functions take them. The clock stands at 500 ms, so the
  // reported angles are still those of second 0.
  const double t = kStartWeek * 604800.0 + kStartTow;  // the fix of 0 ms
  const std::vector<TRACK> tracked = tracks(s);
  // Keeps the loop below from passing with few or no satellites to compare.
  ASSERT_GE(tracked.size(), 6u);
  for (const TRACK& k : tracked) {
    const SYSDATA_REPLY r = request(s, 2, k.prn);
    ALM_INFO a;
    std::memcpy(&a, r.data, sizeof a);
    // The reference time is made absolute from week and t_oa; here it lies 259218 - 258048 = 1170
    // s before `t`.
    const SV_ELEMENTS from_almanac{k.prn,   a.wn_oa * 604800.0 + a.t_oa, a.sqrt_A, a.e, a.i_0, a.omega, a.OMEGA_0,
                                   a.OMEGADOT, a.M_0, a.a_f0, a.a_f1};
    double elev, azim;
    look_angles(from_almanac, t, &elev, &azim);
    // The almanac is the coarser description of an orbit, so it gets about a hundred times the
    // tolerance of the ephemeris below.
    EXPECT_NEAR(elev, k.elev, 0.001) << "almanac of PRN " << int(k.prn);
    EXPECT_NEAR(azim, k.azim, 0.002) << "almanac of PRN " << int(k.prn);

    const SYSDATA_REPLY e = request(s, 6, k.prn);
    ASSERT_EQ(e.result, 0);
    // Must hold before the copy: without data there would be no orbit to compare.
    ASSERT_EQ(e.op, 2) << "ephemeris of tracked PRN " << int(k.prn);
    NAV_INFO nav;
    std::memcpy(&nav, e.data, sizeof nav);
    EXPECT_EQ(nav.sv_number, k.prn);
    // Matching issue numbers show that clock and orbit parts belong to the same data set.
    EXPECT_EQ(nav.ephclk.IODC, nav.ephorb.IODE);
    const EPHEM_ORBIT& o = nav.ephorb;
    // The week comes from the clock part and the time of week from the orbit part; both are needed
    // for the reference time.
    const SV_ELEMENTS from_ephemeris{k.prn,   nav.ephclk.weeknum * 604800.0 + o.t_oe, o.sqrt_A, o.e, o.i_0, o.omega,
                                     o.OMEGA_0, o.OMEGADOT, o.M_0, nav.ephclk.a_f0, nav.ephclk.a_f1};
    look_angles(from_ephemeris, t, &elev, &azim);
    EXPECT_NEAR(elev, k.elev, 1e-5) << "ephemeris of PRN " << int(k.prn);
    EXPECT_NEAR(azim, k.azim, 1e-5) << "ephemeris of PRN " << int(k.prn);
  }
}

TEST(SimSysdata, NoDataIsAnsweredAsSuch) {
  SimSession s;
  s.run_to(500);
  std::vector<uint8_t> up;
  for (const TRACK& k : tracks(s)) up.push_back(k.prn);
  // Ends at the lowest PRN not in `up`: with 1, 2 and 5 tracked it would be 3.
  uint8_t down = 1;
  while (std::find(up.begin(), up.end(), down) != up.end()) ++down;
  const struct {
    const char* name;
    uint8_t type, prn;
  } cases[] = {
      {"ephemeris of a satellite not tracked", 6, down},
      {"almanac of PRN 0", 2, 0},
      {"almanac of PRN 33", 2, 33},
      {"raw almanac", 1, 3},
      {"unknown type", 9, 0},
  };
  for (const auto& c : cases) {
    const SYSDATA_REPLY r = request(s, c.type, c.prn);
    // Having no data is still a well-formed answer: the unpacker accepts it, and it echoes the
    // type and PRN asked for.
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_EQ(r.op, 0) << c.name;
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.prn, c.prn) << c.name;
  }
}

TEST(SimSysdata, LoadsReplaceTheDataAndMalformedBlocksAreRejected) {
  SimSession s;
  s.run_to(500);
  // The block as it travels, which is not the layout of the record.
  const std::vector<ROWAPKT> wire = s.ask(command([](ROWAPKT* c) { cmd_0x38q(c, 2, 7); }));
  // Skips the four header bytes (op, type, PRN, length), so data[1] here is buf[4 + 1] in the
  // checks below.
  std::vector<uint8_t> data(wire[0].buf + 4, wire[0].buf + 4 + 66);
  data[1] = 0x3F;  // unhealthy

  // The accepted load must stay last: the refused ones are recognised by PRN 7 still showing
  // health 0x00, which no longer holds once a load succeeds.
  const struct {
    const char* name;
    uint8_t type, prn;
    int length;
    uint8_t ack;
  } cases[] = {
      {"short almanac", 2, 7, 65, 0},
      {"almanac of PRN 0", 2, 0, 66, 0},
      {"almanac of PRN 33", 2, 33, 66, 0},
      {"raw almanac", 1, 7, 66, 0},
      {"unknown type", 8, 0, 66, 0},
      {"almanac", 2, 7, 66, 1},
  };
  for (const auto& c : cases) {
    const std::vector<ROWAPKT> r = s.ask(command([&](ROWAPKT* p) {
      cmd_0x38s(p, c.type, c.prn, static_cast<uint8_t>(c.length), data.data());
    }));
    ASSERT_EQ(r.size(), 1u) << c.name;
    const SYSDATA_REPLY a = unpack_58(r[0]);
    EXPECT_EQ(a.result, 0) << c.name;
    EXPECT_EQ(a.op, c.ack) << c.name;
    EXPECT_EQ(a.type, c.type) << c.name;
    EXPECT_EQ(a.prn, c.prn) << c.name;
    // Reads PRN 7 back even when another PRN or type was sent, so a refused block that landed
    // there would show.
    const std::vector<ROWAPKT> now = s.ask(command([](ROWAPKT* p) { cmd_0x38q(p, 2, 7); }));
    EXPECT_EQ(now[0].buf[4 + 1], c.ack ? 0x3F : 0x00) << c.name;
  }

  // A length byte that does not match the packet is refused as well.
  ROWAPKT raw{};
  // A load of type 4 that announces 40 data bytes but carries three. It is put together by hand so
  // that the length byte can disagree with the packet.
  const uint8_t header[] = {2, 4, 0, 40, 1, 2, 3};
  cmd_0xxx(&raw, 0x38, header, sizeof header);
  const std::vector<ROWAPKT> r = s.ask(raw);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].buf[0], 0);

  // Clearing the battery RAM forgets the load.
  s.ask(command([](ROWAPKT* p) { cmd_0x1E(p, 'K'); }));
  // Gives the receiver 2.5 simulated seconds after the clear command before it is asked again.
  s.run_to(3000);
  const std::vector<ROWAPKT> after = s.ask(command([](ROWAPKT* p) { cmd_0x38q(p, 2, 7); }));
  EXPECT_EQ(after[0].buf[4 + 1], 0x00);
}

TEST(SimSysdata, ALoadedEphemerisIsKeptForASatelliteNotTracked) {
  SimSession s;
  s.run_to(500);
  // Filler rather than a real orbit, since only storage is tested; the first byte is set to the
  // PRN named in the command.
  std::vector<uint8_t> block(167, 0x11);
  block[0] = 9;
  const std::vector<ROWAPKT> ack =
      s.ask(command([&](ROWAPKT* c) { cmd_0x38s(c, 6, 9, 167, block.data()); }));
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0].buf[0], 1);
  const std::vector<ROWAPKT> r = s.ask(command([](ROWAPKT* c) { cmd_0x38q(c, 6, 9); }));
  ASSERT_EQ(r.size(), 1u);
  // Compares the bytes as sent, not the unpacked record, and runs to the packet's end, so a wrong
  // length fails too.
  EXPECT_EQ(std::vector<uint8_t>(r[0].buf + 4, r[0].buf + r[0].len), block);
}

}  // namespace
