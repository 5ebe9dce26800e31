/*
 * Appends text to a caller's fixed buffer and keeps it closed with a 0 after each write, so it can
 * be read as a C string at any point. The other writers pass their text through out_bytes or
 * out_printf, which alone enforce the limit. Overflow is never cleared here, so one check at the
 * end covers the whole document.
 */
#include "monitor/text_out.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/fastfmt.h"

TEXT_OUT text_out(char* buf, size_t cap) {
  buf[0] = '\0';
  return {buf, cap, 0, false};
}

void out_printf(TEXT_OUT* out, const char* fmt, ...) {
  const size_t room = out->cap - out->len;
  va_list ap;
  va_start(ap, fmt);
  const int n = fast_vsnprintf(out->buf + out->len, room, fmt, ap);
  va_end(ap);
  // The room includes the closing 0: with 3 bytes left, two characters fit and three overflow.
  if (n < 0 || static_cast<size_t>(n) >= room) {
    out->overflow = true;
    out->len = out->cap - 1;
    out->buf[out->len] = '\0';
    return;
  }
  out->len += static_cast<size_t>(n);
}

void out_bytes(TEXT_OUT* out, const char* s, size_t n) {
  const size_t room = out->cap - 1 - out->len;
  if (n > room) {
    out->overflow = true;
    n = room;
  }
  std::memcpy(out->buf + out->len, s, n);
  out->len += n;
  out->buf[out->len] = '\0';
}

void out_uint(TEXT_OUT* out, unsigned long long v) {
  char d[24];
  const auto r = std::to_chars(d, d + sizeof d, v);
  out_bytes(out, d, static_cast<size_t>(r.ptr - d));
}

void out_number(TEXT_OUT* out, double v) {
  if (!std::isfinite(v)) {
    out_lit(out, "null");
    return;
  }
  char d[32];
  const auto r = std::to_chars(d, d + sizeof d, v);
  out_bytes(out, d, static_cast<size_t>(r.ptr - d));
}

void out_millis(TEXT_OUT* out, uint32_t ms) {
  // Whole milliseconds need no rounding, so the digits are the integer's.
  char d[16];
  // The largest input gives "4294967.295", 11 characters, which fits; 12045 gives "12.045".
  const auto r = std::to_chars(d, d + sizeof d, ms / 1000);
  char* p = r.ptr;
  const uint32_t frac = ms % 1000;
  *p++ = '.';
  *p++ = static_cast<char>('0' + frac / 100);
  *p++ = static_cast<char>('0' + frac / 10 % 10);
  *p++ = static_cast<char>('0' + frac % 10);
  out_bytes(out, d, static_cast<size_t>(p - d));
}

void out_json_chars(TEXT_OUT* out, const char* s) {
  // Runs of bytes that need no escape go in one copy.
  const char* run = s;
  for (; *s; ++s) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and be escaped
    // as control bytes.
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    out_bytes(out, run, static_cast<size_t>(s - run));
    run = s + 1;
    if (c == '"' || c == '\\') {
      const char esc[2] = {'\\', static_cast<char>(c)};
      out_bytes(out, esc, 2);
    } else {
      out_printf(out, "\\u%04x", c);
    }
  }
  out_bytes(out, run, static_cast<size_t>(s - run));
}

void out_label_chars(TEXT_OUT* out, const char* s) {
  for (; *s; ++s) {
    if (*s == '\\' || *s == '"') {
      const char esc[2] = {'\\', *s};
      out_bytes(out, esc, 2);
    } else if (*s == '\n') {
      out_bytes(out, "\\n", 2);
    } else {
      out_bytes(out, s, 1);
    }
  }
}
