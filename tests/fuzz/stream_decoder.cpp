// The byte stream decoder on any input, with the text written out as
// rowadump writes it: UTF-8 with a line feed between lines. No other byte
// below 0x20 may reach the output, and the UTF-8 must be well formed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/report_text.h"
#include "fuzz/fuzz_check.h"
#include "platform/cp437.h"
#include "tools/stream_decoder.h"

namespace {

std::string out;

void put(uint8_t c) {
  char u[4];
  out.append(u, static_cast<size_t>(cp437_to_utf8(c, u)));
}

const TEXT_SINK sink = {
    [] { out += '\n'; },
    put,
    [](const char* s, size_t n) {
      for (size_t i = 0; i < n; ++i) put(static_cast<uint8_t>(s[i]));
    },
};

// The length of the well-formed UTF-8 sequence at `s`, 0 when there is none.
size_t utf8_length(const unsigned char* s, size_t left) {
  const size_t n = s[0] < 0x80 ? 1 : (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3 : 0;
  if (n == 0 || n > left) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char scratch[kOutbufSize];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  out.clear();
  decoder_reset();
  for (size_t i = 0; i < size; ++i) decoder_feed(data[i], &sink);

  const auto* s = reinterpret_cast<const unsigned char*>(out.data());
  for (size_t i = 0; i < out.size();) {
    fuzz_check(s[i] >= 0x20 || s[i] == '\n', "a control byte other than the line feed in the text");
    const size_t n = utf8_length(s + i, out.size() - i);
    fuzz_check(n > 0, "malformed UTF-8 in the text");
    i += n;
  }
  return 0;
}
