#pragma once
// Test helper: the text that the report window (and rowadump) shows for a
// received byte stream, through the single-threaded decoder.

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/stream_decoder.h"

// As code page 437 bytes with "\n" between lines.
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

// The single-threaded decoder over several streams, as rowadump once was:
// UTF-8, a held-back first break, a line feed after a last line with text
// (an empty run of text is no text).
inline std::string reference_dump(const std::vector<std::vector<uint8_t>>& streams) {
  static std::string out;
  static bool started, has_text;
  out.clear();
  started = has_text = false;
  static const TEXT_SINK sink = {
      [] {
        if (started) out += '\n';
        started = true;
        has_text = false;
      },
      [](uint8_t c) {
        out += cp437_utf8(c);
        started = has_text = true;
      },
      [](const char* s, size_t n) {
        if (n == 0) return;
        for (size_t i = 0; i < n; ++i) out += cp437_utf8(static_cast<uint8_t>(s[i]));
        started = has_text = true;
      },
  };
  for (const auto& st : streams) {
    decoder_reset();
    for (uint8_t b : st) decoder_feed(b, &sink);
  }
  if (has_text) out += '\n';
  return out;
}
