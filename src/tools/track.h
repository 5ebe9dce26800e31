#pragma once
// The position track of a raw log: one point per fix of the position
// reports or NMEA sentences, with its UTC and the receiver's latest
// satellite selection (fix, satellites used, DOPs), as GPX 1.1 or as CSV.

#include <cmath>
#include <cstddef>
#include <cstdint>

enum TRACK_FORMAT {
  TRACK_GPX,
  TRACK_CSV,
};

// What a finished track held, and the fixes it left out.
struct TRACK_COUNTS {
  long points;
  long no_time;       // no valid GPS time, week or UTC offset
  long bad_position;  // a position no receiver can have, or a point that could not be written
};

// Starts a track in `format` (the document's head is written at once) of
// the fixes from GPS seconds `from_s` up to `to_s`; `write_out` receives
// the text.
void track_start(TRACK_FORMAT format, void (*write_out)(const char* s, size_t n), double from_s = -INFINITY,
                 double to_s = INFINITY);

// Starts a new stream (a new file): the framing state is cleared; the
// track and the GPS clock go on.
void track_new_stream(const char* file);

// Frames `n` received bytes of the current stream.
void track_feed(const uint8_t* bytes, size_t n);

// Writes out everything decided so far.
void track_flush();

// Writes the last point and the document's end; returns the counts.
TRACK_COUNTS track_finish();
