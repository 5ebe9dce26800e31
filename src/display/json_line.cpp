#include "display/json_line.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/shortest_text.h"
#include "platform/cp437.h"

namespace {

// Kept free at the end of the buffer for the closing brackets and
// "bad_fields", so a line that hits the limit can still be ended.
constexpr size_t kReserve = kJsonBadSize + 64;

void put(JSON_LINE* out, const char* s, size_t n) {
  if (out->overflow || out->len + n > kJsonLineSize - kReserve) {
    out->overflow = true;
    return;
  }
  std::memcpy(out->buf + out->len, s, n);
  out->len += n;
}

void put_c(JSON_LINE* out, char c) {
  if (out->overflow || out->len + 1 > kJsonLineSize - kReserve) {
    out->overflow = true;
    return;
  }
  out->buf[out->len++] = c;
}

const char kHex[] = "0123456789abcdef";

// One escaped character of a string; `c` below 0x20 or 0x7F, '"' or '\\'.
size_t escape(uint8_t c, char* e) {
  e[0] = '\\';
  switch (c) {
    case '"':
      e[1] = '"';
      return 2;
    case '\\':
      e[1] = '\\';
      return 2;
    case '\n':
      e[1] = 'n';
      return 2;
    case '\r':
      e[1] = 'r';
      return 2;
    case '\t':
      e[1] = 't';
      return 2;
    case '\b':
      e[1] = 'b';
      return 2;
    case '\f':
      e[1] = 'f';
      return 2;
    default:
      std::memcpy(e + 1, "u00", 3);
      e[4] = kHex[c >> 4];
      e[5] = kHex[c & 0xF];
      return 6;
  }
}

constexpr bool needs_escape(uint8_t c) { return c < 0x20 || c == 0x7F || c == '"' || c == '\\'; }

// The bytes written as they are: ASCII that needs no escape. Looked up
// once a byte for every name and text of every line.
struct PLAIN_BYTES {
  bool is[256];
  constexpr PLAIN_BYTES() : is() {
    for (int c = 0; c < 0x80; ++c) is[c] = !needs_escape(static_cast<uint8_t>(c));
  }
};
constexpr PLAIN_BYTES kPlain;

// Writes a member name with its quotes. Names are this program's own
// identifiers; they are escaped all the same, and any byte above 0x7F is
// left out.
void put_key(JSON_LINE* out, const char* s) {
  put_c(out, '"');
  const char* run = s;
  for (; *s; ++s) {
    const uint8_t c = static_cast<uint8_t>(*s);
    if (kPlain.is[c]) continue;
    put(out, run, static_cast<size_t>(s - run));
    char e[8];
    if (c < 0x80) put(out, e, escape(c, e));
    run = s + 1;
  }
  put(out, run, static_cast<size_t>(s - run));
  put_c(out, '"');
}

// The name a null field gets in "bad_fields": its path below "fields",
// with the index of each array element ("svs[2].snr").
void bad_name(const JSON_LINE* out, const char* key, char* name, size_t n) {
  size_t len = 0;
  name[0] = '\0';
  auto add = [&](const char* s) {
    const int w = snprintf(name + len, n - len, "%s", s);
    if (w > 0) len = len + static_cast<size_t>(w) < n ? len + static_cast<size_t>(w) : n - 1;
  };
  for (int i = 2; i < out->depth; ++i) {
    const JSON_FRAME& f = out->frames[i];
    if (f.key) {
      if (len) add(".");
      add(f.key);
    }
    if (f.array) {
      // An element that is open has been counted already.
      char idx[16];
      snprintf(idx, sizeof idx, "[%d]", i + 1 < out->depth ? f.index - 1 : f.index);
      add(idx);
    }
  }
  if (key) {
    if (len) add(".");
    add(key);
  }
}

void note_bad(JSON_LINE* out, const char* key, uint64_t bits, int bytes) {
  char name[128];
  bad_name(out, key, name, sizeof name);
  char hex[17];
  for (int i = 0; i < 2 * bytes; ++i) hex[i] = "0123456789ABCDEF"[(bits >> (4 * (2 * bytes - 1 - i))) & 0xF];
  hex[2 * bytes] = '\0';
  char entry[sizeof name + 32];
  const int w = snprintf(entry, sizeof entry, "%s\"%s\":\"%s\"", out->bad_len ? "," : "", name, hex);
  // Names are this program's own identifiers, so they need no escaping;
  // entries past the room are dropped, the field itself is still null.
  if (w > 0 && out->bad_len + static_cast<size_t>(w) < kJsonBadSize) {
    std::memcpy(out->bad + out->bad_len, entry, static_cast<size_t>(w));
    out->bad_len += static_cast<size_t>(w);
  }
}

// Starts a member: the comma before it and its key inside an object.
void member(JSON_LINE* out, const char* key) {
  JSON_FRAME& f = out->frames[out->depth - 1];
  const bool comma = f.has_member;
  f.has_member = true;
  if (f.array) {
    if (comma) put_c(out, ',');
    ++f.index;
    return;
  }
  if (!key) key = "";
  // A name with nothing to escape, as every name of ours is, goes with its
  // comma, quotes and colon in one step: every member starts here.
  size_t n = 0;
  while (kPlain.is[static_cast<uint8_t>(key[n])]) ++n;
  if (key[n] == '\0' && !out->overflow && out->len + n + 4 <= kJsonLineSize - kReserve) {
    char* d = out->buf + out->len;
    if (comma) *d++ = ',';
    *d++ = '"';
    std::memcpy(d, key, n);
    d += n;
    *d++ = '"';
    *d++ = ':';
    out->len = static_cast<size_t>(d - out->buf);
    return;
  }
  if (comma) put_c(out, ',');
  put_key(out, key);
  put_c(out, ':');
}

void open(JSON_LINE* out, const char* key, bool array) {
  member(out, key);
  put_c(out, array ? '[' : '{');
  if (out->depth == kJsonDepth) {
    // Deeper nesting than any report has: the line is given up.
    out->overflow = true;
    return;
  }
  out->frames[out->depth++] = {key, 0, array, false};
}

}  // namespace

void json_begin(JSON_LINE* out) {
  out->len = 0;
  out->overflow = false;
  out->bad_len = 0;
  out->depth = 1;
  out->frames[0] = {nullptr, 0, false, false};
  put_c(out, '{');
}

size_t json_end(JSON_LINE* out, long long offset) {
  while (out->depth > 1) json_close(out);
  if (out->bad_len && !out->overflow) {
    // The reserve at the end of the buffer holds the whole list.
    static const char kBad[] = ",\"bad_fields\":{";
    std::memcpy(out->buf + out->len, kBad, sizeof kBad - 1);
    out->len += sizeof kBad - 1;
    std::memcpy(out->buf + out->len, out->bad, out->bad_len);
    out->len += out->bad_len;
    out->buf[out->len++] = '}';
  }
  if (out->overflow) {
    const int n = snprintf(out->buf, kJsonLineSize, "{\"offset\":%lld,\"error\":\"too long\"}", offset);
    out->len = static_cast<size_t>(n);
    out->overflow = false;
  } else {
    out->buf[out->len++] = '}';
  }
  out->buf[out->len++] = '\n';
  return out->len;
}

void json_close(JSON_LINE* out) {
  if (out->depth <= 1) return;
  const bool array = out->frames[--out->depth].array;
  put_c(out, array ? ']' : '}');
}

void json_object(JSON_LINE* out, const char* key) { open(out, key, false); }

void json_array(JSON_LINE* out, const char* key) { open(out, key, true); }

void json_int(JSON_LINE* out, const char* key, long long v) {
  member(out, key);
  char d[24];
  const auto r = std::to_chars(d, d + sizeof d, v);
  put(out, d, static_cast<size_t>(r.ptr - d));
}

void json_uint(JSON_LINE* out, const char* key, unsigned long long v) {
  member(out, key);
  char d[24];
  const auto r = std::to_chars(d, d + sizeof d, v);
  put(out, d, static_cast<size_t>(r.ptr - d));
}

void json_bool(JSON_LINE* out, const char* key, bool v) {
  member(out, key);
  if (v) {
    put(out, "true", 4);
  } else {
    put(out, "false", 5);
  }
}

void json_null(JSON_LINE* out, const char* key) {
  member(out, key);
  put(out, "null", 4);
}

void json_float(JSON_LINE* out, const char* key, float v) {
  if (!std::isfinite(v)) {
    note_bad(out, key, std::bit_cast<uint32_t>(v), 4);
    json_null(out, key);
    return;
  }
  member(out, key);
  char d[kShortestTextSize];
  put(out, d, shortest_text(v, d));
}

void json_double(JSON_LINE* out, const char* key, double v) {
  json_derived(out, key, v, std::bit_cast<uint64_t>(v), 8);
}

void json_derived(JSON_LINE* out, const char* key, double v, uint64_t raw_bits, int raw_bytes) {
  if (!std::isfinite(v)) {
    note_bad(out, key, raw_bits, raw_bytes);
    json_null(out, key);
    return;
  }
  member(out, key);
  char d[kShortestTextSize];
  put(out, d, shortest_text(v, d));
}

void json_scaled(JSON_LINE* out, const char* raw_key, const char* key, float raw, double factor) {
  json_float(out, raw_key, raw);
  json_derived(out, key, raw * factor, std::bit_cast<uint32_t>(raw), 4);
}

void json_scaled(JSON_LINE* out, const char* raw_key, const char* key, double raw, double factor) {
  json_double(out, raw_key, raw);
  json_derived(out, key, raw * factor, std::bit_cast<uint64_t>(raw), 8);
}

void json_str(JSON_LINE* out, const char* key, const char* s) {
  json_cp437(out, key, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

void json_label(JSON_LINE* out, const char* key, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  json_cp437(out, key, reinterpret_cast<const uint8_t*>(s), n);
}

void json_cp437(JSON_LINE* out, const char* key, const uint8_t* s, size_t n) {
  member(out, key);
  put_c(out, '"');
  // Plain ASCII, most of any text, goes in runs of one copy each.
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = s[i];
    if (kPlain.is[c]) continue;
    put(out, reinterpret_cast<const char*>(s + run), i - run);
    run = i + 1;
    char e[8];
    const size_t k = needs_escape(c) ? escape(c, e) : static_cast<size_t>(cp437_to_utf8(c, e));
    put(out, e, k);
  }
  put(out, reinterpret_cast<const char*>(s + run), n - run);
  put_c(out, '"');
}

// The length of the valid UTF-8 sequence at `s` (shortest form, no
// surrogates, at most U+10FFFF), or 0.
static int utf8_sequence(const uint8_t* s) {
  const uint8_t c = s[0];
  int n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void json_utf8(JSON_LINE* out, const char* key, const char* str) {
  member(out, key);
  put_c(out, '"');
  const uint8_t* s = reinterpret_cast<const uint8_t*>(str);
  while (*s) {
    char e[8];
    if (needs_escape(*s)) {
      put(out, e, escape(*s, e));
      ++s;
    } else if (*s < 0x80) {
      put(out, reinterpret_cast<const char*>(s), 1);
      ++s;
    } else if (const int n = utf8_sequence(s)) {
      put(out, reinterpret_cast<const char*>(s), static_cast<size_t>(n));
      s += n;
    } else {
      put(out, "\xEF\xBF\xBD", 3);
      ++s;
    }
  }
  put_c(out, '"');
}

void json_hex(JSON_LINE* out, const char* key, const uint8_t* s, size_t n) {
  member(out, key);
  put_c(out, '"');
  for (size_t i = 0; i < n; ++i) {
    const char h[3] = {' ', "0123456789ABCDEF"[s[i] >> 4], "0123456789ABCDEF"[s[i] & 0xF]};
    if (i == 0) {
      put(out, h + 1, 2);
    } else {
      put(out, h, 3);
    }
  }
  put_c(out, '"');
}

// The week and UTC of a time of week whose "tow_s" is written.
static void week_and_utc(JSON_LINE* out, double tow, int week, float utc_offset) {
  gps_time_complete(out->clock, tow, &week, &utc_offset);
  if (week >= 0) {
    json_int(out, "gps_week", week);
  } else {
    json_null(out, "gps_week");
  }
  char iso[40];
  if (!std::isnan(utc_offset) && gps_to_iso_utc(week, tow, utc_offset, iso, sizeof iso)) {
    json_str(out, "utc", iso);
  } else {
    json_null(out, "utc");
  }
}

void json_time(JSON_LINE* out, float tow, int week, float utc_offset) {
  json_float(out, "tow_s", tow);
  week_and_utc(out, tow, week, utc_offset);
}

void json_time(JSON_LINE* out, double tow, int week, float utc_offset) {
  json_double(out, "tow_s", tow);
  week_and_utc(out, tow, week, utc_offset);
}
