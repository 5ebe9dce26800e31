#pragma once
// Test helper: builds a received report field by field, big-endian as the
// receiver sends it, and gives the text the report window shows for it (the
// report framed by the real transmit framer and decoded like a received
// stream).

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/build.h"
#include "protocol/packet.h"
#include "tools/decode_text.h"

class REPORT {
 public:
  explicit REPORT(uint8_t code) { p_.code = code; }

  REPORT& u8(uint8_t v) {
    *room(1) = v;
    return *this;
  }
  REPORT& i16(int16_t v) {
    bPutShort(&v, room(2));
    return *this;
  }
  REPORT& u32(uint32_t v) {
    bPutULong(&v, room(4));
    return *this;
  }
  REPORT& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  REPORT& f32(float v) {
    bPutFloat(&v, room(4));
    return *this;
  }
  REPORT& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const uint32_t hi = static_cast<uint32_t>(bits >> 32), lo = static_cast<uint32_t>(bits);
    return u32(hi).u32(lo);
  }
  REPORT& fill(int n, uint8_t v) {
    std::memset(room(n), v, static_cast<size_t>(n));
    return *this;
  }
  // Overwrites the data byte at `offset`, for a length field known only
  // once the data behind it are written.
  REPORT& set(int offset, uint8_t v) {
    p_.buf[offset] = v;
    return *this;
  }
  int len() const { return p_.len; }
  // The packet as the framing hands it over, complete.
  const ROWAPKT& packet() const { return p_; }

  // The bytes on the line: DLE, id, stuffed data, DLE, ETX.
  std::vector<uint8_t> wire() const {
    static std::vector<uint8_t> line;
    line.clear();
    send_cmd(&p_, [](int b) {
      line.push_back(static_cast<uint8_t>(b));
      return b;
    });
    return line;
  }

  // The text shown for the report: its lines joined by "\n", with no leading
  // line break.
  std::string text() const { return decode_text(wire()); }

 private:
  uint8_t* room(int n) {
    if (p_.len + n > kMaxPacketData) throw std::length_error("report data past 256 bytes");
    uint8_t* at = p_.buf + p_.len;
    p_.len = static_cast<int16_t>(p_.len + n);
    return at;
  }

  ROWAPKT p_{};
};

// Line `n` (from 0) of a report's text, or "<no line n>" when it has fewer.
inline std::string line_of(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "<no line " + std::to_string(n) + ">";
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

// The bad-length notice that stands first when a formatter refuses a report.
inline std::string bad_length_notice(const char* id, int len) {
  return std::string("ROWA report packet ID ") + id + "h, length " + std::to_string(len) + ": Bad length";
}
