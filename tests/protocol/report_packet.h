#pragma once
// Builds received packets for the unpacker tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "protocol/build.h"
#include "protocol/unpack.h"
#include "protocol/packet.h"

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

// Sends `cmd` through the transmit framing and feeds the wire bytes to a fresh
// receive record; returns the packet that completed (a zeroed record if none).
inline ROWAPKT over_the_line(const ROWAPKT& cmd) {
  static uint8_t line[4 + 2 * kMaxPacketData];
  static int line_len;
  line_len = 0;
  send_cmd(&cmd, [](int b) {
    line[line_len++] = static_cast<uint8_t>(b);
    return b;
  });
  ROWAPKT rx{}, done{};
  for (int i = 0; i < line_len; ++i) {
    rowa_input_proc(&rx, line[i]);
    if (rx.status == PS_COMPLETE) done = rx;
  }
  return done;
}
