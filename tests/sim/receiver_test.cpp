// The simulated receiver's answers: each command of the keystroke tables is
// answered with the reports the PC awaits for it, in layouts the PC's own
// unpackers accept; sets change what it reports afterwards; what it cannot
// read it ignores.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/sim_session.h"

namespace {

// A session that has made its first fix (at 0 ms) and stands between two
// seconds, so that what comes out next is the answer alone.
SimSession started(const SIM_OPTIONS& o = test_options()) {
  SimSession s(o);
  // Times given to run_to count from the start of the session, so a test that goes on with
  // run_to(1000) gets the output of second 1 alone, not another 1000 ms.
  s.run_to(500);
  return s;
}

// Reads the satellite count from the first byte of the signal level report. Anything but exactly
// one report gives -1, which no valid count can equal.
int tracked_count(SimSession& s) {
  const std::vector<ROWAPKT> r = s.ask(command(cmd_0x27));
  return r.size() == 1 ? r[0].buf[0] : -1;
}

// One row of the command table: how to build the command and which reports must come back, in
// order.
struct ReplyCase {
  const char* name;
  // A plain function pointer, so a lambda in the table cannot capture and has to hold its
  // arguments itself.
  void (*build)(ROWAPKT*);
  // Report keys as report_key() gives them; a superpacket counts as 0x100 plus its subcode, so
  // 0x8F-20 is 0x120. An empty list means that the command must stay without an answer.
  std::vector<int> reply;
  bool per_tracked;  // one report per tracked satellite
};

// For 0x3C and 0x65 an argument of 0 asks for all tracked satellites, another value for that PRN
// alone. The 0x37 row expects 0x57 followed by the reports of the factory I/O options, 0x4A and
// 0x56.
const ReplyCase kReplyCases[] = {
    {"0x1F version", cmd_0x1F, {0x45}, false},
    {"0x21 time", cmd_0x21, {0x41}, false},
    {"0x23 ECEF position", [](ROWAPKT* c) { const float p[3] = {4.3e6f, 0.56e6f, 4.64e6f}; cmd_0x23(c, p); }, {}, false},
    {"0x24 selection", cmd_0x24, {0x6D}, false},
    {"0x26 health", cmd_0x26, {0x46, 0x4B}, false},
    {"0x27 signal levels", cmd_0x27, {0x47}, false},
    {"0x2A query", cmd_0x2Aq, {0x4A}, false},
    {"0x2A set", [](ROWAPKT* c) { cmd_0x2As(c, 250.0f); }, {0x4A}, false},
    {"0x2A disable", cmd_0x2Ad, {0x4A}, false},
    {"0x2B LLA position", [](ROWAPKT* c) { cmd_0x2B(c, 0.8f, 0.13f, 500.0f); }, {}, false},
    {"0x2D oscillator", cmd_0x2D, {0x4D}, false},
    {"0x2E time set", [](ROWAPKT* c) { cmd_0x2E(c, 259300.0f, kStartWeek); }, {0x4E}, false},
    {"0x31 accurate ECEF", [](ROWAPKT* c) { const float p[3] = {4.3e6f, 0.56e6f, 4.64e6f}; cmd_0x31(c, p); }, {}, false},
    {"0x32 accurate LLA", [](ROWAPKT* c) { cmd_0x32(c, 0.8f, 0.13f, 500.0f); }, {}, false},
    {"0x35 query", cmd_0x35q, {0x55}, false},
    {"0x35 set", [](ROWAPKT* c) { cmd_0x35s(c, 0x13, 0x03, 0, 0); }, {0x55}, false},
    {"0x37 last fix", cmd_0x37, {0x57, 0x4A, 0x56}, false},
    {"0x38 almanac", [](ROWAPKT* c) { cmd_0x38q(c, 2, 17); }, {0x58}, false},
    {"0x38 health page", [](ROWAPKT* c) { cmd_0x38q(c, 3, 0); }, {0x58}, false},
    {"0x38 ionosphere", [](ROWAPKT* c) { cmd_0x38q(c, 4, 0); }, {0x58}, false},
    {"0x38 UTC", [](ROWAPKT* c) { cmd_0x38q(c, 5, 0); }, {0x58}, false},
    {"0x3C all", [](ROWAPKT* c) { cmd_0x3C(c, 0); }, {0x5C}, true},
    {"0x3C one", [](ROWAPKT* c) { cmd_0x3C(c, 5); }, {0x5C}, false},
    {"0x62 query", cmd_0x62q, {0x82}, false},
    {"0x62 set", [](ROWAPKT* c) { cmd_0x62s(c, 0); }, {0x82}, false},
    {"0x65 all", [](ROWAPKT* c) { cmd_0x65(c, 0); }, {0x85}, true},
    {"0x65 one", [](ROWAPKT* c) { cmd_0x65(c, 30); }, {0x85}, false},
    {"0x70 query", cmd_0x70q, {0x70}, false},
    {"0x70 set", [](ROWAPKT* c) { cmd_0x70s(c, 1, 0, 1, 0); }, {0x70}, false},
    {"0x7A query", cmd_0x7A_0q, {0x7B}, false},
    {"0x7A set", [](ROWAPKT* c) { cmd_0x7A_0s(c, 5, 0x105); }, {0x7B}, false},
    {"0xBB query 0", [](ROWAPKT* c) { cmd_0xBBq(c, 0); }, {0xBB}, false},
    {"0xBB query 3", [](ROWAPKT* c) { cmd_0xBBq(c, 3); }, {0xBB}, false},
    {"0xBC query", [](ROWAPKT* c) { cmd_0xBCq(c, 0); }, {0xBC}, false},
    {"0x8E-15 query", cmd_0x8E15q, {0x115}, false},
    {"0x8E-15 set", [](ROWAPKT* c) { cmd_0x8E15s(c, 3); }, {0x115}, false},
    {"0x8E-19 query", cmd_0x8E19q, {0x119}, false},
    {"0x8E-19 enable", cmd_0x8E19e, {0x119}, false},
    {"0x8E-19 disable", cmd_0x8E19d, {0x119}, false},
    {"0x8E-20 query", [](ROWAPKT* c) { const uint8_t b[] = {0x20}; cmd_0x8E(c, b, 1); }, {0x120}, false},
    {"0x8E-20 switch", [](ROWAPKT* c) { const uint8_t b[] = {0x20, 1}; cmd_0x8E(c, b, 2); }, {}, false},
    {"0x8E-26 save", cmd_0x8E26s, {0x126}, false},
};

TEST(SimReplies, EveryCommandGetsTheReportsItsKeyAwaitsInAcceptedLayouts) {
  for (const ReplyCase& c : kReplyCases) {
    // Each row needs a session of its own, because sets last. The 0x35 set row, for instance,
    // selects double precision and would change the reports that the 0x37 row after it expects.
    SimSession s = started();
    std::vector<int> want = c.reply;
    // Repeats the one key for every satellite this same session tracks: with nine tracked, {0x5C}
    // becomes nine times 0x5C.
    if (c.per_tracked) want.assign(tracked_count(s), c.reply[0]);
    const std::vector<ROWAPKT> got = s.ask(command(c.build));
    EXPECT_EQ(keys_of(got), want) << c.name;
    // Matching keys say nothing about the contents, so each report also goes through the PC's
    // unpacker, where 0 means that it was accepted.
    for (const ROWAPKT& p : got) EXPECT_EQ(unpack_result(p), 0) << c.name << ": report " << std::hex << report_key(p);
  }
}

// Takes the count from the signal level report and holds the tracking reports and the satellite
// selection against it, so the three answers cannot drift apart.
TEST(SimReplies, TrackedSatellitesAgreeAcrossTheirReports) {
  SimSession s = started();
  const int n = tracked_count(s);
  EXPECT_GE(n, 6);
  EXPECT_LE(n, 12);
  const std::vector<ROWAPKT> tracks = s.ask(command([](ROWAPKT* c) { cmd_0x3C(c, 0); }));
  ASSERT_EQ(static_cast<int>(tracks.size()), n);
  for (const ROWAPKT& t : tracks) {
    uint8_t prn, slot, chan, acq, eph, f1, f2, f3, f4;
    float level, when, elev, azim;
    ASSERT_EQ(rpt_0x5C(&t, &prn, &slot, &chan, &acq, &eph, &level, &when, &elev, &azim, &f1, &f2, &f3, &f4), 0);
    EXPECT_EQ(acq, 1) << int(prn);
    // The unpacker gives radians, so the mask of 10 degrees is about 0.1745; the small allowance
    // covers rounding to float.
    EXPECT_GE(elev, 10.0 * M_PI / 180 - 1e-6) << int(prn);  // the factory elevation mask
    EXPECT_GE(chan, 1);
    EXPECT_LE(chan, 12);
    // The session stands at 500 ms, but the time tag is that of the measurement at 0 ms.
    EXPECT_FLOAT_EQ(when, static_cast<float>(kStartTow));
  }
  // A fix uses at most eight of them, all tracked.
  const std::vector<ROWAPKT> sel = s.ask(command(cmd_0x24));
  uint8_t manual, nsvs, ndim, prns[8];
  float pdop, hdop, vdop, tdop;
  ASSERT_EQ(rpt_0x6D(&sel[0], &manual, &nsvs, &ndim, prns, &pdop, &hdop, &vdop, &tdop), 0);
  // With seven tracked all seven are used, with eleven only eight, which is also the size of prns.
  EXPECT_EQ(nsvs, n < 8 ? n : 8);
  EXPECT_EQ(ndim, 4);
  EXPECT_GT(pdop, 1.0f);
  EXPECT_LT(pdop, 6.0f);
  // PDOP squared is HDOP squared plus VDOP squared, so the horizontal part has to be the smaller
  // one.
  EXPECT_LT(hdop, pdop);
}

TEST(SimReplies, ARestartIsAnsweredWithTheVersionsOnceItIsOver) {
  const struct {
    const char* name;
    void (*build)(ROWAPKT*);
  } cases[] = {
      {"0x25", cmd_0x25},
      {"0x1E K", [](ROWAPKT* c) { cmd_0x1E(c, 'K'); }},
      {"0x1E F", [](ROWAPKT* c) { cmd_0x1E(c, 'F'); }},
  };
  for (const auto& c : cases) {
    SimSession s;
    // The restart is commanded at 300 ms and expected to last 1500 ms. Checking silence at 1799
    // and the version report at 1800 pins its end to the millisecond, so a change of this start
    // time moves both numbers below.
    s.run_to(300);
    EXPECT_TRUE(s.ask(command(c.build)).empty()) << c.name;
    // Deaf and mute while restarting: not even a time request is answered,
    // and the fix of 1000 ms is not made.
    EXPECT_TRUE(s.ask(command(cmd_0x21)).empty()) << c.name;
    EXPECT_TRUE(s.run_to(1799).empty()) << c.name;
    EXPECT_EQ(keys_of(s.run_to(1800)), std::vector<int>{0x45}) << c.name;
    // Shows that the receiver listens again, and that the time request sent during the restart was
    // dropped rather than kept for later: only one 0x41 comes.
    EXPECT_EQ(keys_of(s.ask(command(cmd_0x21))), std::vector<int>{0x41}) << c.name;
  }
}

// ---- Sets change later reports ----

std::vector<uint8_t> io_options(SimSession& s) {
  // Asks the receiver itself for its four option bytes. If the answer is not a single report the
  // result is empty, which fails a comparison with any four-byte list.
  const std::vector<ROWAPKT> r = s.ask(command(cmd_0x35q));
  return r.size() == 1 ? std::vector<uint8_t>(r[0].buf, r[0].buf + 4) : std::vector<uint8_t>{};
}

// The position byte combines bits: 0x01 selects ECEF, 0x02 LLA, 0x10 double precision and 0x20
// superpackets. So 0x13 gives both positions in double precision, 0x83 and 0x84, in place of 0x42
// and 0x4A. In the velocity byte 0x01 gives 0x43 and 0x02 gives 0x56; 0x04 in the time byte holds
// back the automatic output.
TEST(SimSettings, IoOptionsChooseTheFixReports) {
  const struct {
    const char* name;
    uint8_t pos, vel, time;
    std::vector<int> fix;
  } cases[] = {
      {"factory LLA, ENU", 0x02, 0x02, 0, {0x4A, 0x56}},
      {"ECEF single", 0x01, 0x01, 0, {0x42, 0x43}},
      {"both double", 0x13, 0x03, 0, {0x83, 0x84, 0x43, 0x56}},
      {"superpackets only", 0x20, 0x00, 0, {0x120}},
      {"on request only", 0x13, 0x03, 0x04, {}},
  };
  for (const auto& c : cases) {
    SimSession s = started();
    // ask() takes the 0x55 answer out of the way, so that run_to() below returns the fix reports
    // alone.
    s.ask(command([&](ROWAPKT* p) { cmd_0x35s(p, c.pos, c.vel, c.time, 0); }));
    // Second 1 of the week's fives carries no periodic report.
    EXPECT_EQ(keys_of(s.run_to(1000)), c.fix) << c.name;
    EXPECT_EQ(io_options(s), (std::vector<uint8_t>{c.pos, c.vel, c.time, 0})) << c.name;
  }
}

TEST(SimSettings, FixesOnRequestStillAnswerTheLastFixRequest) {
  SimSession s = started();
  // 0x23 selects ECEF, LLA and superpackets in single precision, 0x01 the ECEF velocity, and 0x04
  // keeps them all back until asked for.
  s.ask(command([](ROWAPKT* p) { cmd_0x35s(p, 0x23, 0x01, 0x04, 0); }));
  EXPECT_TRUE(s.run_to(1500).empty());
  // The selected reports follow 0x57 in a fixed order: positions, velocity, superpacket.
  EXPECT_EQ(keys_of(s.ask(command(cmd_0x37))), (std::vector<int>{0x57, 0x42, 0x4A, 0x43, 0x120}));
}

TEST(SimSettings, SuperpacketAndUtmSwitchesShapeTheSuperpacketOutput) {
  SimSession s = started();
  s.ask(command([](ROWAPKT* p) { cmd_0x35s(p, 0x20, 0, 0, 0); }));
  // Enabling 0x8E-19 adds the UTM superpacket 0x117 behind 0x120; it does not replace it.
  s.ask(command(cmd_0x8E19e));
  EXPECT_EQ(keys_of(s.run_to(1000)), (std::vector<int>{0x120, 0x117}));
  // The second byte, 0, switches the 0x8F-20 output off, which leaves the UTM report as the only
  // superpacket.
  s.ask(command([](ROWAPKT* p) { const uint8_t b[] = {0x20, 0}; cmd_0x8E(p, b, 2); }));
  // 0x30 is superpackets plus double precision, which turns the UTM report from 0x117 into 0x118.
  s.ask(command([](ROWAPKT* p) { cmd_0x35s(p, 0x30, 0, 0, 0); }));
  // Second 2 also carries the periodic time report 0x41, so its output is thrown away and second 3
  // is examined.
  s.run_to(2500);
  const std::vector<ROWAPKT> r = s.run_to(3000);
  ASSERT_EQ(keys_of(r), (std::vector<int>{0x118}));
  uint8_t letter;
  int16_t zone;
  double north, east, alt, bias;
  float when;
  ASSERT_EQ(rpt_0x8F18(&r[0], &letter, &zone, &north, &east, &alt, &bias, &when), 0);
  // The default antenna lies in zone 32T, some 5,200 km north of the equator.
  EXPECT_EQ(zone, 32);
  EXPECT_EQ(letter, 'T');
  EXPECT_NEAR(north, 5.2e6, 0.1e6);
  // Zone 32 runs from 6 to 12 degrees east and counts its middle meridian, 9 degrees, as 500 km.
  // The antenna at 7.4474 degrees lies some 118 km west of that, hence about 381 km.
  EXPECT_NEAR(east, 381e3, 10e3);
}

TEST(SimSettings, ReferenceAltitudeIsSetAndDisabled) {
  SimSession s = started();
  float alt, dummy;
  uint8_t flag;
  std::vector<ROWAPKT> r = s.ask(command([](ROWAPKT* c) { cmd_0x2As(c, 321.5f); }));
  // The id 0x4A is shared with the LLA fix report; the reference altitude has a layout of its own
  // and needs this separate unpacker.
  ASSERT_EQ(rpt_0x4A_2(&r[0], &alt, &dummy, &flag), 0);
  EXPECT_FLOAT_EQ(alt, 321.5f);
  EXPECT_NE(flag, 0);
  r = s.ask(command(cmd_0x2Ad));
  ASSERT_EQ(rpt_0x4A_2(&r[0], &alt, &dummy, &flag), 0);
  // Disabling clears only the flag; the altitude stays stored.
  EXPECT_FLOAT_EQ(alt, 321.5f);
  EXPECT_EQ(flag, 0);
}

TEST(SimSettings, ForcedTwoDimensionalFixHoldsTheReferenceAltitude) {
  SimSession s = started();
  ROWA_RCVR_CFG cfg{};
  cfg.bSubcode = 3;
  cfg.operating_mode = 3;  // 2-D
  cfg.dgps_mode = 2;
  cfg.dyn_code = 0;  // unchanged
  cfg.trackmode = 5;
  cfg.elev_mask = static_cast<float>(15.0 * M_PI / 180);
  cfg.cno_mask = -1;
  cfg.dop_mask = -1;
  cfg.dop_switch = 4.5f;
  cfg.dgps_age_limit = 60;
  std::vector<ROWAPKT> r = s.ask(command([&](ROWAPKT* c) { cmd_0xBBs(c, &cfg); }));
  ROWA_RCVR_CFG got{};
  // Checked before r[0] is touched, since indexing an empty vector is undefined.
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(rpt_0xBB(&r[0], &got), 0);
  EXPECT_EQ(got.bSubcode, 3);
  EXPECT_EQ(got.operating_mode, 3);
  EXPECT_EQ(got.dyn_code, 1);  // Land, as it was
  EXPECT_EQ(got.trackmode, 5);
  EXPECT_FLOAT_EQ(got.elev_mask, cfg.elev_mask);
  EXPECT_FLOAT_EQ(got.cno_mask, 2.0f);  // -1: no change
  EXPECT_FLOAT_EQ(got.dop_mask, 12.0f);
  EXPECT_FLOAT_EQ(got.dop_switch, 4.5f);
  EXPECT_EQ(got.dgps_age_limit, 60);

  // A 2-D fix does not solve for height but takes it from the reference altitude, so 777 m has to
  // reappear in the fix below.
  s.ask(command([](ROWAPKT* c) { cmd_0x2As(c, 777.0f); }));
  // With superpackets alone selected, second 1 yields exactly one report, which carries position,
  // time and the fix flags together.
  s.ask(command([](ROWAPKT* c) { cmd_0x35s(c, 0x20, 0, 0, 0); }));
  r = s.run_to(1000);
  ASSERT_EQ(r.size(), 1u);
  uint8_t id, info, nsvs, prns[8];
  double lat, lon, alt, vel[3], tof;
  int16_t week, iodc[8], datum;
  ASSERT_EQ(rpt_0x8F20(&r[0], &id, &info, &lat, &lon, &alt, vel, &tof, &week, &nsvs, prns, iodc, &datum), 0);
  // Masks out the other information bits, so that only the two of interest are compared.
  EXPECT_EQ(info & 0x0C, 0x0C);  // 2-D, altitude set
  EXPECT_NEAR(alt, 777.0, 0.01);
  EXPECT_EQ(week, kStartWeek);
  EXPECT_DOUBLE_EQ(tof, kStartTow + 1);
  EXPECT_EQ(datum, 0);
}

TEST(SimSettings, SubcodeZeroSetLeavesTheTrackModeAlone) {
  SimSession s = started();
  ROWA_RCVR_CFG cfg{};
  cfg.bSubcode = 3;
  cfg.trackmode = 2;
  // In these four fields -1 means no change, so neither set disturbs the masks.
  cfg.elev_mask = cfg.cno_mask = cfg.dop_mask = cfg.dop_switch = -1;
  s.ask(command([&](ROWAPKT* c) { cmd_0xBBs(c, &cfg); }));
  cfg.bSubcode = 0;
  s.ask(command([&](ROWAPKT* c) { cmd_0xBBs(c, &cfg); }));
  const std::vector<ROWAPKT> r = s.ask(command([](ROWAPKT* c) { cmd_0xBBq(c, 3); }));
  ROWA_RCVR_CFG got{};
  ASSERT_EQ(rpt_0xBB(&r[0], &got), 0);
  EXPECT_EQ(got.trackmode, 2);
}

TEST(SimSettings, ReflectingSetsReportWhatWasSet) {
  SimSession s = started();
  uint8_t b[10];
  uint32_t mask;
  std::vector<ROWAPKT> r = s.ask(command([](ROWAPKT* c) { cmd_0x70s(c, 0, 1, 0, 9); }));
  ASSERT_EQ(rpt_0x70(&r[0], b, b + 1, b + 2, b + 3), 0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0, 1, 0, 9}));
  // The query shows that the values were stored and not merely echoed. The pointer into the
  // temporary vector is valid only until the end of this full expression, so the unpacking has to
  // happen within it.
  EXPECT_EQ(rpt_0x70(&s.ask(command(cmd_0x70q))[0], b, b + 1, b + 2, b + 3), 0);
  EXPECT_EQ(b[1], 1);

  r = s.ask(command([](ROWAPKT* c) { cmd_0x7A_0s(c, 5, 0x13F); }));
  ASSERT_EQ(rpt_0x7B(&r[0], b, b + 1, &mask), 0);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(mask, 0x13Fu);

  r = s.ask(command([](ROWAPKT* c) { cmd_0x62s(c, 0); }));
  ASSERT_EQ(rpt_0x82(&r[0], b), 0);
  EXPECT_EQ(b[0], 0);  // manual, not corrected
  r = s.ask(command([](ROWAPKT* c) { cmd_0x62s(c, 2); }));
  ASSERT_EQ(rpt_0x82(&r[0], b), 0);
  EXPECT_EQ(b[0], 2);  // automatic

  r = s.ask(command([](ROWAPKT* c) { cmd_0xBCs(c, 1, 9, 9, 3, 0, 1, 0, 2, 2, 0); }));
  // Ten values come back, which is what sets the size of b.
  ASSERT_EQ(rpt_0xBC(&r[0], b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9), 0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 10), (std::vector<uint8_t>{1, 9, 9, 3, 0, 1, 0, 2, 2, 0}));
  // Port 1 kept its own settings.
  r = s.ask(command([](ROWAPKT* c) { cmd_0xBCq(c, 0); }));
  ASSERT_EQ(rpt_0xBC(&r[0], b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9), 0);
  // The command counts ports from 0, so this is the port the session talks on, still at speed code
  // 7 after index 1 was set to 9.
  EXPECT_EQ(b[1], 7);

  int16_t enabled;
  ASSERT_EQ(rpt_0x8F19(&s.ask(command(cmd_0x8E19e))[0], &enabled), 0);
  EXPECT_EQ(enabled, 1);
  ASSERT_EQ(rpt_0x8F19(&s.ask(command(cmd_0x8E19q))[0], &enabled), 0);
  EXPECT_EQ(enabled, 1);
}

TEST(SimSettings, DatumSetKeepsOnlyKnownDatumsAndShiftsTheSuperpacketPosition) {
  SimSession s = started();
  int16_t index;
  double coeffs[5];
  ASSERT_EQ(rpt_0x8F15(&s.ask(command(cmd_0x8E15q))[0], &index, coeffs), 0);
  EXPECT_EQ(index, 0);
  // The semi-major axis of the WGS-84 ellipsoid in metres.
  EXPECT_DOUBLE_EQ(coeffs[3], 6378137.0);
  ASSERT_EQ(rpt_0x8F15(&s.ask(command([](ROWAPKT* c) { cmd_0x8E15s(c, 2); }))[0], &index, coeffs), 0);
  EXPECT_EQ(index, 2);
  EXPECT_DOUBLE_EQ(coeffs[0], -87.0);
  ASSERT_EQ(rpt_0x8F15(&s.ask(command([](ROWAPKT* c) { cmd_0x8E15s(c, 200); }))[0], &index, coeffs), 0);
  EXPECT_EQ(index, 2) << "an unknown datum must leave the one in use";

  // The subcode alone is a query; a second byte would make it the switch for the automatic output.
  const uint8_t q[] = {0x20};
  const std::vector<ROWAPKT> r = s.ask(command([&](ROWAPKT* c) { cmd_0x8E(c, q, 1); }));
  uint8_t id, info, nsvs, prns[8];
  double lat, lon, alt, vel[3], tof;
  int16_t week, iodc[8], datum;
  ASSERT_EQ(rpt_0x8F20(&r[0], &id, &info, &lat, &lon, &alt, vel, &tof, &week, &nsvs, prns, iodc, &datum), 0);
  EXPECT_EQ(datum, 2);
  // A shift of about 150 m from the WGS-84 position.
  const double north_m = (lat - 46.9480 * M_PI / 180) * 6.37e6;
  // A radian of longitude shrinks with the cosine of the latitude, here to about 0.68 of a radian
  // of latitude. The bounds below are wide because only the presence and rough size of the shift
  // matter.
  const double east_m = (lon - 7.4474 * M_PI / 180) * 6.37e6 * std::cos(lat);
  EXPECT_GT(std::hypot(north_m, east_m), 50.0);
  EXPECT_LT(std::hypot(north_m, east_m), 300.0);
}

TEST(SimSettings, DgpsRequiredWithoutCorrectionsStopsTheFixes) {
  SimSession s = started();
  // Mode 1 demands corrections, and nothing in this session supplies any, so the fix due at second
  // 1 must not come.
  s.ask(command([](ROWAPKT* c) { cmd_0x62s(c, 1); }));
  EXPECT_TRUE(s.run_to(1000).empty());
  const std::vector<ROWAPKT> h = s.ask(command(cmd_0x26));
  uint8_t status, health;
  ASSERT_EQ(rpt_0x46(&h[0], &status, &health), 0);
  EXPECT_EQ(status, 0x08);  // no satellites usable
  // The 0x37 answer keeps two things apart: whether there is a fix now, and the stored last one
  // with its own time.
  const std::vector<ROWAPKT> last = s.ask(command(cmd_0x37));
  uint8_t source, diag;
  int16_t week;
  float when;
  ASSERT_EQ(rpt_0x57(&last[0], &source, &diag, &week, &when), 0);
  EXPECT_EQ(source, 0);                              // no current fix
  EXPECT_FLOAT_EQ(when, static_cast<float>(kStartTow));  // the last good one, at 0 ms
  EXPECT_EQ(last.size(), 3u);                         // still followed by it
}

TEST(SimFix, AReceiverStartedAtAnyHourAnywhereFixesAtOnce) {
  // Every 3 h 10 min over two days from the hour where the old sky had no
  // fix, at the default antenna, in the far north and south, on the equator.
  const struct {
    double lat, lon;
  } places[] = {{46.948, 7.4474}, {78.2, 15.6}, {-77.8, 166.7}, {0.0, -60.0}, {40.0, 2.5}};
  for (const auto& at : places) {
    // Gives 16 start times for each place. Steps of 190 minutes do not divide a day evenly, so the
    // second day is sampled at other hours than the first.
    for (int64_t start = 1798153860; start < 1798153860 + 48 * 3600; start += 190 * 60) {
      SIM_OPTIONS o = test_options();
      o.lat_deg = at.lat;
      o.lon_deg = at.lon;
      // The same instant is given twice, here in seconds and to the session in milliseconds; the
      // two have to agree.
      o.fixed_time = start;
      SimSession s(o, start * 1000);
      s.run_to(500);
      uint8_t status, health;
      const std::vector<ROWAPKT> h = s.ask(command(cmd_0x26));
      ASSERT_EQ(h.size(), 2u);
      ASSERT_EQ(rpt_0x46(&h[0], &status, &health), 0);
      EXPECT_EQ(status, 0) << start << " at " << at.lat << ", " << at.lon;  // doing fixes
    }
  }
}

TEST(SimSettings, AnInitialPositionMovesTheAntenna) {
  const struct {
    const char* name;
    void (*build)(ROWAPKT*);
    bool moves;
  } cases[] = {
      {"0x2B", [](ROWAPKT* c) { cmd_0x2B(c, -0.6f, 2.6f, 40.0f); }, true},
      {"0x32", [](ROWAPKT* c) { cmd_0x32(c, -0.6f, 2.6f, 40.0f); }, true},
      {"0x23", [](ROWAPKT* c) {
         // The same point as latitude -0.6 and longitude 2.6 rad at 40 m, in ECEF metres, so that
         // all moving rows share one expected position.
         const float p[3] = {-4515600.9f, 2716570.2f, -3581104.3f};
         cmd_0x23(c, p);
       }, true},
      {"0x2B latitude beyond the pole", [](ROWAPKT* c) { cmd_0x2B(c, 2.0f, 2.6f, 40.0f); }, false},
      {"0x31 centre of the Earth", [](ROWAPKT* c) { const float p[3] = {0, 0, 0}; cmd_0x31(c, p); }, false},
      {"0x32 not a number", [](ROWAPKT* c) { cmd_0x32(c, NAN, 2.6f, 40.0f); }, false},
  };
  for (const auto& c : cases) {
    SimSession s = started();
    s.ask(command(c.build));
    // These commands have no answer of their own, so the next fix is the only sign of whether the
    // position was taken.
    const std::vector<ROWAPKT> r = s.run_to(1000);
    ASSERT_EQ(r.size(), 2u) << c.name;
    float lat, lon, alt, bias, when;
    ASSERT_EQ(rpt_0x4A(&r[0], &lat, &lon, &alt, &bias, &when), 0) << c.name;
    // A refused position must leave the antenna at its default place, not at zero or at half of
    // the new values.
    const double want_lat = c.moves ? -0.6 : 46.9480 * M_PI / 180;
    const double want_lon = c.moves ? 2.6 : 7.4474 * M_PI / 180;
    EXPECT_NEAR(lat, want_lat, 2e-5) << c.name;  // about 100 m
    EXPECT_NEAR(lon, want_lon, 2e-5) << c.name;
  }
}

TEST(SimSettings, ResetsKeepRestoreOrForgetTheSettings) {
  const struct {
    const char* name;
    void (*reset)(ROWAPKT*);
    std::vector<uint8_t> io;
    // Expected second byte of the 0x46 report: 0x01 after the resets that clear memory, 0 after a
    // plain restart.
    uint8_t health;
  } cases[] = {
      {"restart keeps the settings", cmd_0x25, {0x13, 0, 0, 0}, 0x00},
      {"RAM clear brings back the saved ones", [](ROWAPKT* c) { cmd_0x1E(c, 'K'); }, {0x01, 0, 0, 0}, 0x01},
      {"factory reset", [](ROWAPKT* c) { cmd_0x1E(c, 'F'); }, {0x02, 0x02, 0, 0}, 0x01},
  };
  for (const auto& c : cases) {
    SimSession s = started();
    // Three different values tell the resets apart: 0x01 is set and saved, 0x13 is set afterwards
    // without saving, and 0x02 is the factory value. Whichever is read back names its source.
    s.ask(command([](ROWAPKT* p) { cmd_0x35s(p, 0x01, 0, 0, 0); }));
    EXPECT_EQ(keys_of(s.ask(command(cmd_0x8E26s))), std::vector<int>{0x126}) << c.name;
    s.ask(command([](ROWAPKT* p) { cmd_0x35s(p, 0x13, 0, 0, 0); }));
    s.ask(command(c.reset));
    // The reset comes at 500 ms, so this leaves time for the restart to end and for fixes to
    // resume, which the status of 0 below requires.
    s.run_to(3000);
    EXPECT_EQ(io_options(s), c.io) << c.name;
    uint8_t status, health;
    const std::vector<ROWAPKT> h = s.ask(command(cmd_0x26));
    ASSERT_EQ(rpt_0x46(&h[0], &status, &health), 0) << c.name;
    EXPECT_EQ(health, c.health) << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
}

TEST(SimCommands, WhatTheReceiverCannotReadIsIgnored) {
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    uint8_t id;
  } cases[] = {
      {"unknown id", {}, 0x99},
      {"time request with data", {1}, 0x21},
      {"I/O options of three bytes", {2, 2, 0}, 0x35},
      {"reset type X", {'X'}, 0x1E},
      {"tracking of PRN 33", {33}, 0x3C},
      {"DGPS mode 7", {7}, 0x62},
      {"NMEA subcode 1", {1}, 0x7A},
      {"configuration subcode 1", {1}, 0xBB},
      {"port 2", {2}, 0xBC},
      {"superpacket 0x8E-77", {0x77}, 0x8E},
      {"empty superpacket", {}, 0x8E},
      {"system data operation 3", {3, 2, 1}, 0x38},
      {"reference altitude of two bytes", {1, 2}, 0x2A},
  };
  for (const auto& c : cases) {
    SimSession s = started();
    ROWAPKT cmd{};
    // Builds the packet from a bare id and bytes, which allows wrong lengths and unknown ids.
    cmd_0xxx(&cmd, c.id, c.data.data(), static_cast<uint8_t>(c.data.size()));
    EXPECT_TRUE(s.ask(cmd).empty()) << c.name;
    // Silence alone would not show that a command was ignored; the options must also still be the
    // factory ones, and the next valid command must be answered.
    EXPECT_EQ(io_options(s), (std::vector<uint8_t>{0x02, 0x02, 0, 0})) << c.name;
    EXPECT_EQ(keys_of(s.ask(command(cmd_0x21))), std::vector<int>{0x41}) << c.name << ": the next command";
  }
}

TEST(SimCommands, AStuffedCommandIsRead) {
  // PRN 16 is 0x10 on the wire, doubled by the framing.
  SimSession s = started();
  const std::vector<ROWAPKT> r = s.ask(command([](ROWAPKT* c) { cmd_0x3C(c, 16); }));
  ASSERT_EQ(r.size(), 1u);
  // A doubled byte taken literally would shift the data; exactly one report for PRN 16 shows that
  // the pair was read as one.
  EXPECT_EQ(r[0].buf[0], 16);
}

TEST(SimTime, GpsTimeFollowsTheClockWithTheLeapSeconds) {
  SimSession s = started();
  const std::vector<ROWAPKT> r = s.ask(command(cmd_0x21));
  float tow, utc;
  int16_t week;
  ASSERT_EQ(rpt_0x41(&r[0], &tow, &utc, &week), 0);
  EXPECT_EQ(week, kStartWeek);
  // The session stands at 500 ms, hence the half second. A float near 259218 has steps of 1/64, so
  // it holds this value exactly.
  EXPECT_FLOAT_EQ(tow, static_cast<float>(kStartTow + 0.5));
  EXPECT_FLOAT_EQ(utc, 18.0f);
  // UTC time tags run 18 s behind.
  s.ask(command([](ROWAPKT* c) { cmd_0x35s(c, 0x02, 0, 0x01, 0); }));
  const std::vector<ROWAPKT> fix = s.run_to(1000);
  float lat, lon, alt, bias, when;
  ASSERT_EQ(rpt_0x4A(&fix[0], &lat, &lon, &alt, &bias, &when), 0);
  // The fix of second 1 is at 259219 in GPS time and is tagged 259201 in UTC.
  EXPECT_FLOAT_EQ(when, static_cast<float>(kStartTow + 1 - 18));
}

TEST(SimTime, PeriodicReportsComeAtTheirSeconds) {
  SimSession s;
  std::vector<int> seconds_41, seconds_6D, seconds_46;
  // Going one second at a time gives each report the second in which it came; a single long run
  // would lose that.
  for (int t = 0; t < 60; ++t) {
    for (const ROWAPKT& p : s.run_to(t * 1000u)) {
      if (p.code == 0x41) seconds_41.push_back(t);
      if (p.code == 0x6D) seconds_6D.push_back(t);
      if (p.code == 0x46) seconds_46.push_back(t);
    }
  }
  // The week's second at 0 ms ends in 8 (259218).
  EXPECT_EQ(seconds_41, (std::vector<int>{2, 7, 12, 17, 22, 27, 32, 37, 42, 47, 52, 57}));
  // 259218 + 5 = 259223: this report comes whenever the second of the week ends in 3, while 0x41
  // comes at multiples of five.
  EXPECT_EQ(seconds_6D, (std::vector<int>{5, 15, 25, 35, 45, 55}));
  // 259218 + 19 = 259237, which leaves 7 when divided by 30, as does 259267 half a minute later.
  EXPECT_EQ(seconds_46, (std::vector<int>{19, 49}));
}

}  // namespace
