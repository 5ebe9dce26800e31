#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "protocol/build.h"
#include "protocol/unpack.h"

namespace {

struct Fed {
  ROWAPKT rec{};
  int completes = 0;
  ROWAPKT last{};
};

// Feeds every byte, copying each packet the moment it completes, as the
// main loop does.
Fed feed(const std::vector<int>& bytes) {
  Fed f;
  for (int b : bytes) {
    rowa_input_proc(&f.rec, b);
    if (f.rec.status == PS_COMPLETE) {
      ++f.completes;
      f.last = f.rec;
    }
  }
  return f;
}

struct FrameCase {
  const char* name;
  std::vector<int> in;
  int completes;
  uint8_t code;
  std::vector<uint8_t> data;
};

TEST(Framing, ReceiveCases) {
  const FrameCase cases[] = {
      {"empty packet", {0x10, 0x41, 0x10, 0x03}, 1, 0x41, {}},
      {"stuffed DLE", {0x10, 0x41, 0x10, 0x10, 0x05, 0x10, 0x03}, 1, 0x41, {0x10, 0x05}},
      {"DLE run before id", {0x10, 0x10, 0x10, 0x41, 7, 0x10, 0x03}, 1, 0x41, {7}},
      {"lost DLE ETX restarts", {0x10, 0x41, 1, 2, 0x10, 0x42, 3, 0x10, 0x03}, 1, 0x42, {3}},
      {"DLE 00 outside is no id", {0x10, 0x00, 0x41, 0x10, 0x03}, 0, 0, {}},
      {"DLE ETX outside is no id", {0x10, 0x03, 0x41, 0x10, 0x03}, 0, 0, {}},
      {"DLE 00 inside starts id 0", {0x10, 0x41, 1, 0x10, 0x00, 9, 0x10, 0x03}, 1, 0x00, {9}},
      {"ETX and 00 are data inside", {0x10, 0x41, 0x03, 0x00, 0x10, 0x03}, 1, 0x41, {0x03, 0x00}},
      {"no-byte values ignored", {0x10, -1, 0x41, 0x100, 5, 0xFFFF, 0x10, 0x03}, 1, 0x41, {5}},
      {"garbage between packets", {'$', 'G', 0x10, 0x41, 0x10, 0x03, 'x', 0x10, 0x42, 0x10, 0x03}, 2, 0x42, {}},
  };
  for (const auto& c : cases) {
    Fed f = feed(c.in);
    EXPECT_EQ(f.completes, c.completes) << c.name;
    if (c.completes == 0) continue;
    EXPECT_EQ(f.last.code, c.code) << c.name;
    ASSERT_EQ(f.last.len, static_cast<int16_t>(c.data.size())) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(f.last.buf, f.last.buf + f.last.len), c.data) << c.name;
  }
}

TEST(Framing, NoByteLeavesEveryStateUnchanged) {
  for (uint8_t st = 0; st <= 5; ++st) {
    ROWAPKT r{};
    r.status = st;
    r.len = 7;
    r.code = 0x55;
    r.buf[0] = 0xAA;
    for (int nobyte : {-1, 0x100, 0xFFFF}) {
      rowa_input_proc(&r, nobyte);
      EXPECT_EQ(r.status, st);
      EXPECT_EQ(r.len, 7);
      EXPECT_EQ(r.code, 0x55);
      EXPECT_EQ(r.buf[0], 0xAA);
    }
  }
}

std::vector<int> packet_with(int ndata, uint8_t fill) {
  std::vector<int> v = {0x10, 0x47};
  for (int i = 0; i < ndata; ++i) {
    if (fill == 0x10) v.push_back(0x10);
    v.push_back(fill);
  }
  v.push_back(0x10);
  v.push_back(0x03);
  return v;
}

TEST(Framing, Exactly256DataBytesComplete) {
  for (uint8_t fill : {uint8_t{0x22}, uint8_t{0x10}}) {
    Fed f = feed(packet_with(256, fill));
    ASSERT_EQ(f.completes, 1);
    EXPECT_EQ(f.last.len, 256);
    EXPECT_EQ(f.last.buf[255], fill);
  }
}

TEST(Framing, A257thByteDropsThePacketAndResyncs) {
  for (uint8_t fill : {uint8_t{0x22}, uint8_t{0x10}}) {
    std::vector<int> in = packet_with(257, fill);
    Fed f = feed(in);
    EXPECT_EQ(f.completes, 0) << "fill " << int(fill);
    // The framing is outside again: the next packet decodes normally.
    for (int b : {0x10, 0x41, 1, 0x10, 0x03}) rowa_input_proc(&f.rec, b);
    EXPECT_EQ(f.rec.status, PS_COMPLETE);
    EXPECT_EQ(f.rec.code, 0x41);
    EXPECT_EQ(f.rec.len, 1);
  }
}

TEST(Framing, FeedingPastCompleteLosesThePacket) {
  ROWAPKT r{};
  for (int b : {0x10, 0x41, 1, 2, 0x10, 0x03}) rowa_input_proc(&r, b);
  ASSERT_EQ(r.status, PS_COMPLETE);
  rowa_input_proc(&r, 'x');
  EXPECT_EQ(r.status, PS_OUTSIDE);
  EXPECT_EQ(r.len, 0);
}

// A packet cut at every length never completes, and the framing recovers
// for the packet that follows one stray byte (a cut right after a DLE would
// otherwise pair that DLE with the next packet's leading DLE as a stuffed byte).
TEST(Framing, CutAtEveryLengthThenRecover) {
  const std::vector<int> pkt = {0x10, 0x38, 1, 0x10, 0x10, 0, 0x10, 0x03};
  for (size_t cut = 1; cut < pkt.size(); ++cut) {
    std::vector<int> in(pkt.begin(), pkt.begin() + cut);
    Fed f = feed(in);
    EXPECT_EQ(f.completes, 0) << "cut " << cut;
    rowa_input_proc(&f.rec, 'x');
    for (int b : pkt) rowa_input_proc(&f.rec, b);
    EXPECT_EQ(f.rec.status, PS_COMPLETE) << "cut " << cut;
    EXPECT_EQ(f.rec.code, 0x38) << "cut " << cut;
    EXPECT_EQ(f.rec.len, 3) << "cut " << cut;
  }
}

std::vector<uint8_t> wire;
int capture(int b) {
  wire.push_back(static_cast<uint8_t>(b));
  return 0;
}

// Fed in runs, the record goes through the same states as fed byte by
// byte, and every run stops where the caller has to act: a completed packet
// or a byte outside any packet. Random bytes rich in DLE and ETX, with
// packets longer than 256 data bytes among them.
TEST(Framing, RunsMatchBytes) {
  std::mt19937 rng(3);
  const uint8_t alphabet[] = {DLE, ETX, 0x00, 0x41, 0x8F, 'a', '$'};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> in(1 + rng() % 2000);
    const bool long_runs = round % 3 == 0;
    for (uint8_t& b : in) b = long_runs && rng() % 300 ? 'a' : alphabet[rng() % sizeof alphabet];
    ROWAPKT by_byte{}, by_run{};
    for (size_t i = 0; i < in.size();) {
      const size_t took = rowa_input_run(&by_run, in.data() + i, in.size() - i);
      ASSERT_GE(took, 1u);
      for (size_t k = 0; k < took; ++k) {
        rowa_input_proc(&by_byte, in[i + k]);
        const bool must_stop = by_byte.status == PS_COMPLETE || by_byte.status == PS_OUTSIDE;
        const bool last = k + 1 == took;
        // No stop is run past, and a run ends at a stop or at the input's end.
        ASSERT_TRUE(last ? must_stop || i + took == in.size() : !must_stop) << round << " at " << i + k;
      }
      i += took;
      ASSERT_EQ(by_run.status, by_byte.status) << round << " at " << i;
      ASSERT_EQ(by_run.len, by_byte.len) << round << " at " << i;
      ASSERT_EQ(std::memcmp(by_run.buf, by_byte.buf, static_cast<size_t>(by_run.len)), 0) << round << " at " << i;
      if (by_run.status == PS_COMPLETE) {
        ASSERT_EQ(by_run.code, by_byte.code);
        by_run.status = by_byte.status = PS_OUTSIDE;
      }
    }
  }
}

TEST(Framing, SendCases) {
  struct Case {
    const char* name;
    uint8_t code;
    std::vector<uint8_t> data;
    std::vector<uint8_t> out;
  } cases[] = {
      {"no data", 0x21, {}, {0x10, 0x21, 0x10, 0x03}},
      {"stuffed", 0x38, {0x01, 0x10, 0x00}, {0x10, 0x38, 0x01, 0x10, 0x10, 0x00, 0x10, 0x03}},
      {"id not stuffed", 0x10, {0x05}, {0x10, 0x10, 0x05, 0x10, 0x03}},
  };
  for (const auto& c : cases) {
    ROWAPKT p{};
    p.code = c.code;
    p.len = static_cast<int16_t>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), p.buf);
    p.buf[p.len] = 0xEE;  // beyond len: never sent
    wire.clear();
    send_cmd(&p, capture);
    EXPECT_EQ(wire, c.out) << c.name;
  }
}

TEST(Framing, SentPacketsDecodeBack) {
  ROWAPKT p{};
  p.code = 0x8F;
  p.len = 256;
  for (int i = 0; i < 256; ++i) p.buf[i] = static_cast<uint8_t>(i);
  wire.clear();
  send_cmd(&p, capture);
  EXPECT_EQ(wire.size(), 4u + 256u + 1u);
  ROWAPKT r{};
  for (uint8_t b : wire) rowa_input_proc(&r, b);
  ASSERT_EQ(r.status, PS_COMPLETE);
  EXPECT_EQ(r.code, 0x8F);
  ASSERT_EQ(r.len, 256);
  EXPECT_EQ(0, std::memcmp(r.buf, p.buf, 256));
}

}  // namespace
