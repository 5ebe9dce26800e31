#pragma once
// Records that travel between the receive framing, the report unpackers,
// the command builders and their callers.

#include <cstdint>

// Receive states of a ROWAPKT; consumers compare against these numbers.
enum : uint8_t {
  PS_OUTSIDE = 0,
  PS_COMPLETE = 1,
  PS_START_DLE = 2,
  PS_DATA = 3,
  PS_DATA_DLE = 4,
};

constexpr uint8_t DLE = 0x10;
constexpr uint8_t ETX = 0x03;
constexpr int16_t kMaxPacketData = 256;

// One packet in either direction: the id in `code`, `len` unstuffed data
// bytes in `buf` (a superpacket's subcode is buf[0]).
struct ROWAPKT {
  int16_t counter;
  int16_t len;
  uint8_t status;
  uint8_t code;
  uint8_t buf[kMaxPacketData];
};
