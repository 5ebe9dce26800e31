#pragma once
// Test helper: the bytes a packet makes on the line, through the real
// transmit framer (so data bytes 0x10 come out stuffed).

#include <algorithm>
#include <cstring>
#include <vector>

#include "protocol/build.h"

inline std::vector<uint8_t> framed(uint8_t code, const std::vector<uint8_t>& data) {
  static std::vector<uint8_t> wire;
  ROWAPKT p{};
  p.code = code;
  p.len = static_cast<int16_t>(data.size());
  std::copy(data.begin(), data.end(), p.buf);
  wire.clear();
  send_cmd(&p, [](int b) {
    wire.push_back(static_cast<uint8_t>(b));
    return 0;
  });
  return wire;
}
