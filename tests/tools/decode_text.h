#pragma once
// Test helper: the text that the report window (and rowadump) shows for a
// received byte stream, as code page 437 bytes with "\n" between lines.

#include <string>
#include <vector>

#include "tools/stream_decoder.h"

inline std::string decode_text(const std::vector<uint8_t>& stream) {
  static std::string out;
  static bool started;
  out.clear();
  started = false;
  static const TEXT_SINK sink = {
      [] {
        if (started) out += '\n';
        started = true;
      },
      [](uint8_t c) {
        out += static_cast<char>(c);
        started = true;
      },
      [](const char* s, size_t n) {
        out.append(s, n);
        started = true;
      },
  };
  decoder_reset();
  for (uint8_t b : stream) decoder_feed(b, &sink);
  return out;
}
