#pragma once
// What a report module sees of the dispatcher: how a report kind is
// registered, the write position's bounded appenders, and the JSON writer.
// Only report modules include this.

#include <cstddef>
#include <cstdint>

#include "display/json_line.h"
#include "display/rpt_observer.h"
#include "protocol/packet.h"

// Room for the largest unpacked record of any report.
constexpr size_t kRecordSize = 512;

struct RPT_RECORD {
  alignas(std::max_align_t) unsigned char bytes[kRecordSize];
};

// A position fix as a position report gives it, for the track.
struct RPT_FIX {
  bool ecef;         // `pos` is ECEF X, Y, Z in metres; else latitude and
  double pos[3];     // longitude in radians and height in metres
  double tow;        // GPS time of week of the fix, seconds
  int week;          // its GPS week, or -1 when the report has none
  float utc_offset;  // seconds UTC runs behind GPS time, or NaN when the report has none
  int precision;     // of the report's values: the higher, the finer
};

// One kind of report: its unpacker fills a record once, and the report
// window's text and the JSON fields are both written from that record, so
// the two never decode a packet differently.
struct RPT_KIND {
  const char* name;  // the "name" of its JSON objects
  // 0 when the packet was accepted and `rec` filled, nonzero when refused.
  int (*unpack)(const ROWAPKT* rpt, void* rec);
  // Appends the report's text with rpt_printf.
  void (*text)(const void* rec);
  // Writes the members of its JSON "fields" object.
  void (*json)(const void* rec, JSON_LINE* out);
  // Position reports only (null for the others): the fix in the record.
  void (*fix)(const void* rec, RPT_FIX* out);
  // Reports a live view follows (null for the others): hands the record's
  // values to the observer; the dispatcher calls it once the text is written.
  void (*observe)(const void* rec, const RPT_OBSERVER* obs);
};

// The kind of a report whose record type is R: the module defines
// `int unpack(const ROWAPKT*, R*)`, `void text(const R&)` and
// `void json(const R&, JSON_LINE*)` beside R, and no kind lacks a writer.
template <class R>
constexpr RPT_KIND report_kind(const char* name) {
  static_assert(sizeof(R) <= kRecordSize && alignof(R) <= alignof(std::max_align_t), "record must fit RPT_RECORD");
  return {
      name,
      [](const ROWAPKT* rpt, void* rec) { return unpack(rpt, static_cast<R*>(rec)); },
      [](const void* rec) { text(*static_cast<const R*>(rec)); },
      [](const void* rec, JSON_LINE* out) { json(*static_cast<const R*>(rec), out); },
      nullptr,
      nullptr,
  };
}

// The kind of a position report: as report_kind, and the module defines
// `void fix(const R&, RPT_FIX*)` too.
template <class R>
constexpr RPT_KIND position_kind(const char* name) {
  RPT_KIND k = report_kind<R>(name);
  k.fix = [](const void* rec, RPT_FIX* out) { fix(*static_cast<const R*>(rec), out); };
  return k;
}

// `k`, the kind of a report whose record type is R, followed by the live
// views: the module defines `void observe(const R&, const RPT_OBSERVER*)`.
template <class R>
constexpr RPT_KIND observed(RPT_KIND k) {
  k.observe = [](const void* rec, const RPT_OBSERVER* obs) { observe(*static_cast<const R*>(rec), obs); };
  return k;
}

// One row of a dispatch table; a row with a null `kind` ends the table.
struct RPT_ENTRY {
  uint8_t code;
  const RPT_KIND* kind;
};

// Appends formatted text at the write position and advances it by what was
// written; text that would pass the end of the buffer is cut there.
int rpt_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends one line feed without a terminating NUL, as the hex dump does.
void rpt_newline();

// Appends text copied from a packet, up to its first NUL or `n` bytes, so
// that every byte shows as its glyph: a line feed in it (and the marker byte
// of panel_text.h) is written as a marked pair, never as a line end. A pair
// that would pass the end of the buffer is left out whole.
void rpt_received_text(const uint8_t* s, size_t n);
