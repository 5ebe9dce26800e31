#include "monitor/text_out.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

TEXT_OUT text_out(char* buf, size_t cap) {
  buf[0] = '\0';
  return {buf, cap, 0, false};
}

void out_printf(TEXT_OUT* out, const char* fmt, ...) {
  const size_t room = out->cap - out->len;
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(out->buf + out->len, room, fmt, ap);
  va_end(ap);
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

void out_json_chars(TEXT_OUT* out, const char* s) {
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      const char esc[2] = {'\\', static_cast<char>(c)};
      out_bytes(out, esc, 2);
    } else if (c < 0x20) {
      out_printf(out, "\\u%04x", c);
    } else {
      out_bytes(out, s, 1);
    }
  }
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
