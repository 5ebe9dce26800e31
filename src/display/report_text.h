#pragma once
// Report display: turns one complete report packet into labelled text.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

// Size of the router's text buffer; every report's text, heading included,
// is kept inside it.
constexpr int kOutbufSize = 2000;

// Writes the text of `rpt` (heading, formatter text or notice and hex dump),
// NUL-terminated, at `obuf`, never past the end of the router's buffer that
// `obuf_end` marks (one past its last byte).
void rpt_packet(const ROWAPKT* rpt, char* obuf, const char* obuf_end);

// Writes the table heading of `rptcode` at `HdrStr` (`HdrSize` bytes, the
// heading cut to fit and NUL-terminated) when it has one and the previous
// call had another id (or `force` is nonzero); returns the number of
// characters written, the NUL not counted. Every call makes `rptcode` the
// last id.
int print_msg_table_header(uint8_t rptcode, char* HdrStr, size_t HdrSize, uint8_t force);

// Seconds of the GPS week as " Day hh:mm:ss.ss   "; the text lives in a
// static buffer that the next call overwrites.
char* show_time(float time_of_week);

// How the last report was shown.
enum RPT_OUTCOME {
  RPT_SHOWN,         // by its formatter (a 0x4A of no known length: as nothing)
  RPT_NO_FORMATTER,  // as "translation not supported" and a dump
  RPT_BAD_LENGTH,    // its unpacker refused it: as "Bad length" and a dump
};

// Outcome of the last report this thread showed.
RPT_OUTCOME rpt_parsed();

// Day names of the GPS week, Sunday first.
extern const char* const dayname[7];
