#pragma once
// A writer of one JSON object on one line (JSON Lines) into a fixed buffer.
// Every string is escaped, and a number that JSON cannot carry (NaN,
// infinity) is written as null with the raw bits of the field kept in the
// object's "bad_fields" member, so the line is always valid JSON.

#include <cstddef>
#include <cstdint>

#include "display/gps_clock.h"

// Room for the longest object: a full packet's hex dump, or the ephemeris.
constexpr size_t kJsonLineSize = 8192;
constexpr int kJsonDepth = 6;
constexpr size_t kJsonBadSize = 1024;

struct JSON_FRAME {
  const char* key;  // of the array or object, for the names in "bad_fields"
  int index;        // elements written so far (arrays)
  bool array;
  bool has_member;
};

struct JSON_LINE {
  char buf[kJsonLineSize];
  size_t len;
  bool overflow;  // something did not fit; json_end writes an error object
  JSON_FRAME frames[kJsonDepth];
  int depth;
  char bad[kJsonBadSize];  // "name":"hex" pairs of the fields written as null
  size_t bad_len;
  const GPS_CLOCK* clock;  // null: no time report seen
};

// Starts a new object in `out`: "{" and nothing else.
void json_begin(JSON_LINE* out);

// Ends the object (with "bad_fields" when a field was null), appends a line
// feed and returns the line's length. An object that did not fit is
// replaced by {"offset":`offset`,"error":"too long"}.
size_t json_end(JSON_LINE* out, long long offset);

// Members. `key` is the member name inside an object and null inside an
// array; every writer escapes what it is given.
void json_int(JSON_LINE* out, const char* key, long long v);
void json_uint(JSON_LINE* out, const char* key, unsigned long long v);
void json_bool(JSON_LINE* out, const char* key, bool v);
void json_null(JSON_LINE* out, const char* key);
// Shortest text that reads back as the same float or double; null when it
// is not finite.
void json_float(JSON_LINE* out, const char* key, float v);
void json_double(JSON_LINE* out, const char* key, double v);
// A value converted from a received float or double (`raw_bits` its bits,
// `raw_bytes` 4 or 8): null, with the raw bits kept, when the result is
// not finite.
void json_derived(JSON_LINE* out, const char* key, double v, uint64_t raw_bits, int raw_bytes);
// A received value under `raw_key` and the same times `factor` under `key`
// (radians and degrees, say).
void json_scaled(JSON_LINE* out, const char* raw_key, const char* key, float raw, double factor);
void json_scaled(JSON_LINE* out, const char* raw_key, const char* key, double raw, double factor);
// Text of this program's own, in code page 437 like the screen's.
void json_str(JSON_LINE* out, const char* key, const char* s);
// A table text without the blanks that pad it for the screen.
void json_label(JSON_LINE* out, const char* key, const char* s);
// Received bytes as code page 437 text, each byte its glyph in UTF-8 and
// control bytes as JSON escapes.
void json_cp437(JSON_LINE* out, const char* key, const uint8_t* s, size_t n);
// Bytes in any encoding, valid UTF-8 kept and any other byte shown as U+FFFD.
void json_utf8(JSON_LINE* out, const char* key, const char* s);
// Bytes as two-digit upper-case hex numbers separated by blanks.
void json_hex(JSON_LINE* out, const char* key, const uint8_t* s, size_t n);

// Opens an object or array member; each open is closed by json_close.
void json_object(JSON_LINE* out, const char* key);
void json_array(JSON_LINE* out, const char* key);
void json_close(JSON_LINE* out);

// A GPS time: "tow_s", "gps_week" and "utc". `week` below 0 takes the week
// of the stream's clock (the one nearest to `tow`); `utc_offset` NaN takes
// its UTC offset. Unknown parts are null; a time of week outside the week
// has no UTC.
void json_time(JSON_LINE* out, float tow, int week, float utc_offset);
void json_time(JSON_LINE* out, double tow, int week, float utc_offset);
