#pragma once
// A bounded text writer into a caller's buffer, for the network views'
// documents; what does not fit is cut and marks the writer overflowed.

#include <cstddef>
#include <cstdint>

struct TEXT_OUT {
  char* buf;
  size_t cap;  // bytes of `buf`, one of them kept for the closing 0
  size_t len;
  bool overflow;
};

// Starts writing into `buf` (`cap` bytes, at least 1).
TEXT_OUT text_out(char* buf, size_t cap);

// Appends formatted text.
void out_printf(TEXT_OUT* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Appends `n` bytes.
void out_bytes(TEXT_OUT* out, const char* s, size_t n);

// Appends the string constant `s`.
template <size_t N>
void out_lit(TEXT_OUT* out, const char (&s)[N]) {
  out_bytes(out, s, N - 1);
}

// Appends `v` in decimal.
void out_uint(TEXT_OUT* out, unsigned long long v);

// Appends the shortest text that reads back as `v`, or null when `v` is not
// finite (JSON has no such numbers).
void out_number(TEXT_OUT* out, double v);

// Appends `ms` milliseconds as seconds with three decimals: the text "%.3f"
// gives of ms / 1000.0.
void out_millis(TEXT_OUT* out, uint32_t ms);

// Appends `s` as the inside of a JSON string: quotes, backslashes and
// control bytes escaped; bytes of 0x80 and above pass as they are.
void out_json_chars(TEXT_OUT* out, const char* s);

// Appends `s` as a Prometheus label value: backslash, quote and line feed
// escaped.
void out_label_chars(TEXT_OUT* out, const char* s);
