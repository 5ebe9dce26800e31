#pragma once
// Checks that a fixed-length unpacker takes its own data length and refuses
// every other one without touching its out-parameters.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/packet.h"

// Room for the out-parameters of any unpacker under test; the rows of a
// table point their unpacker's out-parameters into it.
struct OUTS {
  uint8_t b[16];
  int8_t sb[8];
  int16_t s[16];
  uint16_t us[2];
  int32_t l[4];
  uint32_t ul[4];
  float f[8];
  double d[8];
  ROWA_POS_FILT_PARMS pfp;
  ROWA_RCVR_CFG cfg;
};

constexpr size_t kNothingStoredFirst = SIZE_MAX;

struct LENGTH_CASE {
  const char* name;
  int16_t length;
  int (*unpack)(const ROWAPKT*, OUTS*);
  // Offset in OUTS of the one byte (a subcode) that is stored, from data byte
  // 0, before the length is tested.
  size_t stored_first = kNothingStoredFirst;
};

// Runs every data length 0 to 256 over a zero-filled packet.
inline void expect_only_own_length(const LENGTH_CASE& c) {
  ROWAPKT pkt{};
  pkt.status = PS_COMPLETE;
  for (int len = 0; len <= kMaxPacketData; ++len) {
    pkt.len = static_cast<int16_t>(len);
    OUTS before, after;
    std::memset(&before, 0xA5, sizeof before);
    std::memcpy(&after, &before, sizeof after);
    const int r = c.unpack(&pkt, &after);
    if (len == c.length) {
      EXPECT_EQ(r, 0) << c.name << " refused its own length " << len;
      continue;
    }
    EXPECT_EQ(r, 1) << c.name << " took length " << len;
    if (c.stored_first != kNothingStoredFirst && len > 0) {
      uint8_t& stored = reinterpret_cast<uint8_t*>(&after)[c.stored_first];
      EXPECT_EQ(stored, 0) << c.name << " did not store the first byte at length " << len;
      reinterpret_cast<uint8_t*>(&before)[c.stored_first] = stored;
    }
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof after)) << c.name << " wrote on refusing length " << len;
  }
}
