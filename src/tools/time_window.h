#pragma once
// A time window over logs: --from and --to as the user writes them, and the
// bytes of a stream that lie inside the window for the text and JSON
// outputs (the track and the summary keep to it by the time of each fix).
// A stream's time is the latest its reports (or NMEA sentences) gave; what
// comes before any time is outside a window.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

// Reads a time as --from and --to take it: ISO 8601 UTC
// ("2025-01-01T03:00:00Z", seconds and the Z optional, or a date alone) or
// GPS "WEEK:SECONDS", into GPS seconds since the epoch. UTC is taken 18 s
// behind GPS time, as it has been since 2017. False when it is neither.
bool window_parse_time(const char* text, double* gps_s);

// Starts passing on the bytes of streams within [from_s, to_s): `feed`
// receives those inside it, `skip` the count of the bytes left out (so
// offsets into the input stay right) and the packet they complete, if any
// (so the time reports before the window still date the reports in it).
void window_start(double from_s, double to_s, void (*feed)(const uint8_t* bytes, size_t n),
                  void (*skip)(size_t n, const ROWAPKT* packet));

// A new stream: the framing starts afresh, the time goes on.
void window_new_stream();

// Takes `n` bytes of the current stream.
void window_feed(const uint8_t* bytes, size_t n);
