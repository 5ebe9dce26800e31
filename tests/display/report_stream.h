#pragma once
// Builds received reports field by field and turns them into the text the
// report window shows, through the transmit framer and the stream decoder.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/rowa_rpt.h"
#include "protocol/format.h"
#include "tools/decode_text.h"

namespace report_stream {

// A report under construction: each call appends one big-endian field.
// Fields that would pass the packet's 256 data bytes are dropped.
struct Rpt {
  ROWAPKT p{};

  explicit Rpt(uint8_t code) { p.code = code; }

  Rpt& u8(uint8_t v) {
    if (p.len < kMaxPacketData) p.buf[p.len++] = v;
    return *this;
  }
  Rpt& bytes(std::initializer_list<uint8_t> vs) {
    for (uint8_t v : vs) u8(v);
    return *this;
  }
  Rpt& zeros(int n) {
    for (int i = 0; i < n; ++i) u8(0);
    return *this;
  }
  Rpt& i16(int16_t v) { return put(&v, 2, bPutShort); }
  Rpt& f32(float v) {
    uint8_t b[4];
    bPutFloat(&v, b);
    return bytes({b[0], b[1], b[2], b[3]});
  }
  Rpt& u32(uint32_t v) { return put(&v, 4, bPutULong); }
  Rpt& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8) u8(static_cast<uint8_t>(bits >> shift));
    return *this;
  }

 private:
  Rpt& put(const void* v, int n, void (*writer)(const void*, uint8_t*)) {
    uint8_t b[4];
    writer(v, b);
    for (int i = 0; i < n; ++i) u8(b[i]);
    return *this;
  }
};

// The wire bytes of `reports` in order, DLEs stuffed by the real framer.
inline std::vector<uint8_t> wire(std::initializer_list<Rpt> reports) {
  static std::vector<uint8_t> line;
  line.clear();
  for (const Rpt& r : reports) {
    send_cmd(&r.p, [](int b) {
      line.push_back(static_cast<uint8_t>(b));
      return b;
    });
  }
  return line;
}

// Ends any run of table reports, so the next table report gets its heading.
inline void end_heading_run() {
  char scratch[256];
  print_msg_table_header(0x01, scratch, 0);
}

// The text shown for `reports`, received in one stream after the end of any
// earlier run of table reports.
inline std::string shown(std::initializer_list<Rpt> reports) {
  end_heading_run();
  return decode_text(wire(reports));
}

inline std::string shown(const Rpt& report) { return shown({report}); }

}  // namespace report_stream
