#pragma once
// Builds received packets for the unpacker tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "protocol/struct.h"

// A completed packet whose data are `data` and whose unused buffer bytes hold
// `stale`, so a read beyond `len` shows up as a wrong value.
inline ROWAPKT report_packet(std::initializer_list<uint8_t> data, uint8_t stale = 0xEE) {
  ROWAPKT p{};
  std::memset(p.buf, stale, sizeof p.buf);
  int16_t n = 0;
  for (uint8_t b : data) p.buf[n++] = b;
  p.len = n;
  p.status = PS_COMPLETE;
  return p;
}
