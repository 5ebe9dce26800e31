// Fault injection and determinism of the simulated receiver: stray bytes and
// lost packet ends that the PC must survive, late and missing answers, and
// the same bytes for the same seed and clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "sim/sim_session.h"

namespace {

// A minute of output with a few commands on the way.
SimSession minute(const SIM_OPTIONS& o) {
  // The clock moves in 250 ms steps and the 0x3C request goes out at 250, 10250 and so on up to
  // 50250, six times in all. Everything but `o` is fixed, so two runs can be compared and a
  // difference comes from the options alone.
  SimSession s(o);
  s.run_to(0);
  s.send(command([](ROWAPKT* c) { cmd_0x35s(c, 0x33, 0x03, 0, 0x01); }));  // everything, raw measurements too
  for (uint32_t t = 250; t <= 60000; t += 250) {
    if (t % 10000 == 250) s.send(command([](ROWAPKT* c) { cmd_0x3C(c, 0); }));
    s.run_to(t);
  }
  return s;
}

// One parser state is carried across the whole stream, so a packet may be damaged without the loop
// having to find the next start itself. `outside`, when given, collects the bytes that left the
// parser outside any packet.
std::vector<ROWAPKT> all_packets(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* outside = nullptr) {
  std::vector<ROWAPKT> got;
  ROWAPKT rx{};
  for (uint8_t b : bytes) {
    rowa_input_proc(&rx, b);
    if (rx.status == PS_COMPLETE) {
      got.push_back(rx);
      // The finished packet was copied first; the state then goes back to outside by hand. As this
      // is the first branch, the byte that ends a packet is not counted as a stray one.
      rx.status = PS_OUTSIDE;
    } else if (rx.status == PS_OUTSIDE && outside) {
      outside->push_back(b);
    }
  }
  return got;
}

TEST(SimFaults, GarbageBetweenPacketsLeavesEveryPacketDecodable) {
  SIM_OPTIONS o = test_options();
  const SimSession clean = minute(o);
  o.garbage = true;
  const SimSession dirty = minute(o);
  std::vector<uint8_t> outside;
  const std::vector<ROWAPKT> got = all_packets(dirty.bytes, &outside);
  EXPECT_GT(outside.size(), 100u);
  // Letters and digits exclude the framing's DLE (0x10), so no stray byte can look like the start
  // of a packet.
  EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](uint8_t b) { return std::isalnum(b); }));
  EXPECT_TRUE(all_packets(clean.bytes).size() > 500);
  EXPECT_EQ(keys_of(got), keys_of(all_packets(clean.bytes)));
  for (const ROWAPKT& p : got) EXPECT_EQ(unpack_result(p), 0) << std::hex << report_key(p);
}

TEST(SimFaults, ALostPacketEndCostsThatPacketOnly) {
  SIM_OPTIONS o = test_options();
  const std::vector<int> clean = keys_of(all_packets(minute(o).bytes));
  o.lose_etx = true;
  const std::vector<ROWAPKT> got = all_packets(minute(o).bytes);
  // About one packet in eight is lost; none comes out truncated, and the
  // rest keep their order.
  EXPECT_LT(got.size(), clean.size() * 15 / 16);
  // With 800 clean reports, one loss in eight leaves 700, and the two bounds accept 601 to 749.
  EXPECT_GT(got.size(), clean.size() * 3 / 4);
  for (const ROWAPKT& p : got) EXPECT_EQ(unpack_result(p), 0) << std::hex << report_key(p);
  // Greedy match: `i` moves on only when the clean key equals the next decoded one. Clean 41 42 43
  // with decoded 41 43 ends at 2, the full count; an extra or swapped report would stop `i` short.
  size_t i = 0;
  for (int k : clean)
    if (i < got.size() && report_key(got[i]) == k) ++i;
  EXPECT_EQ(i, got.size()) << "decoded reports are not the clean stream with some left out";
}

TEST(SimFaults, ADelayedAnswerComesAfterTheDelayAndCarriesItsTime) {
  SIM_OPTIONS o = test_options();
  o.delay_ms = 300;
  SimSession s(o);
  s.run_to(500);
  EXPECT_TRUE(s.ask(command(cmd_0x21)).empty());
  s.send(command([](ROWAPKT* c) { cmd_0x35s(c, 0x01, 0, 0, 0); }));
  // Both commands were given at 500, so with a delay of 300 nothing may come at 799 and both
  // answers are due at 800.
  EXPECT_TRUE(s.run_to(799).empty());
  const std::vector<ROWAPKT> r = s.run_to(800);
  ASSERT_EQ(keys_of(r), (std::vector<int>{0x41, 0x55}));
  float tow, utc;
  int16_t week;
  ASSERT_EQ(rpt_0x41(&r[0], &tow, &utc, &week), 0);
  // The time in the report is that of the sending, 0.8 s after the start, not the 0.5 s at which
  // it was asked for.
  EXPECT_FLOAT_EQ(tow, static_cast<float>(kStartTow + 0.8));
  EXPECT_EQ(keys_of(s.run_to(1000)), std::vector<int>{0x42});
}

TEST(SimFaults, ASilentReceiverCarriesOutCommandsWithoutAnswering) {
  SIM_OPTIONS o = test_options();
  o.silent = true;
  SimSession s(o);
  s.run_to(500);
  EXPECT_TRUE(s.ask(command(cmd_0x21)).empty());
  EXPECT_TRUE(s.ask(command(cmd_0x26)).empty());
  EXPECT_TRUE(s.ask(command([](ROWAPKT* c) { cmd_0x35s(c, 0x01, 0x01, 0, 0); })).empty());
  // The 0x43 report shows that the unanswered 0x35 took effect: with a second argument of 0, as in
  // the delay test, only 0x42 comes.
  EXPECT_EQ(keys_of(s.run_to(1000)), (std::vector<int>{0x42, 0x43}));
}

TEST(SimDeterminism, TheSameSeedAndClockGiveTheSameBytes) {
  SIM_OPTIONS o = test_options();
  // Both faults are switched on so that their random choices must repeat as well.
  o.garbage = o.lose_etx = true;
  const std::vector<uint8_t> first = minute(o).bytes;
  EXPECT_EQ(minute(o).bytes, first);
  o.seed = 8;
  EXPECT_NE(minute(o).bytes, first);
}

TEST(SimDeterminism, SignalLevelsAndPositionsVaryFromSecondToSecond) {
  SimSession s;
  std::vector<float> alt, level;
  for (uint32_t t = 0; t < 10; ++t) {
    for (const ROWAPKT& p : s.run_to(t * 1000))
      if (p.code == 0x4A && p.len == 20) alt.push_back(bGetSingle(p.buf + 8));
    level.push_back(bGetSingle(s.ask(command(cmd_0x27))[0].buf + 2));
  }
  // unique drops only neighbouring duplicates, so the values are sorted before the distinct ones
  // are counted.
  std::sort(alt.begin(), alt.end());
  std::sort(level.begin(), level.end());
  EXPECT_GT(std::unique(alt.begin(), alt.end()) - alt.begin(), 5);
  EXPECT_NEAR(alt.front(), 603.0f, 15.0f);
  EXPECT_NEAR(alt.back(), 603.0f, 15.0f);
  EXPECT_GT(std::unique(level.begin(), level.end()) - level.begin(), 5);
}

TEST(SimQueue, OutputNobodyReadsIsBoundedAndStaysWhole) {
  SimSession s;
  s.send(command([](ROWAPKT* c) { cmd_0x35s(c, 0x33, 0x03, 0, 0x01); }));
  // The clock is advanced directly, and the output is collected only once, after 300 seconds.
  for (uint32_t t = 0; t <= 300000; t += 1000) sim_advance(t);
  s.drain();
  EXPECT_LE(s.bytes.size(), 32768u);
  // Shows that the queue did fill up; a nearly empty one would also meet the upper limit.
  EXPECT_GT(s.bytes.size(), 30000u);
  ROWAPKT rx{};
  int packets = 0;
  for (uint8_t b : s.bytes) {
    rowa_input_proc(&rx, b);
    if (rx.status == PS_COMPLETE) {
      EXPECT_EQ(unpack_result(rx), 0);
      ++packets;
      rx.status = PS_OUTSIDE;
    } else {
      // A packet that had lost its beginning would show up here, and one cut off at the end of the
      // queue in the status check after the loop.
      EXPECT_NE(rx.status, PS_OUTSIDE) << "byte outside any packet";
    }
  }
  EXPECT_EQ(rx.status, PS_OUTSIDE) << "the queue ends inside a packet";
  EXPECT_GT(packets, 500);
}

}  // namespace
