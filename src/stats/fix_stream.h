#pragma once
// The fixes of a received stream, as one sequence for the track, the
// summary and the station: position reports (several reports of one fix
// make one point, from the finest), NMEA sentences between the packets, and
// beside each fix the receiver's latest satellite selection. Reports that
// carry no time of their own (0x6D) take the time of the last one that did.
// One stream is followed at a time, by one thread: its state lives in this
// module. The statistics' windows are the caller's, as many as it likes.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"
#include "stats/fix_stats.h"

// A selection older than this when a fix comes is not that fix's: the
// simulated receiver, like many, sends one every 10 s.
constexpr double kSelectionFreshSeconds = 12.0;

// One point of the track.
struct FIX_POINT {
  double gps_s;  // seconds since the GPS epoch
  int week;      // GPS week and time of week of the fix
  double tow;
  float utc_offset;         // seconds UTC runs behind GPS time
  double lat_deg, lon_deg;  // longitude from -180 up to, not including, 180
  double height_m;          // above the WGS-84 ellipsoid; NaN when the source gives none (RMC)
  char source[8];           // "0x4A", "0x8F-20", "GGA", "RMC"
  int precision;            // the higher, the finer
  bool double_precision;    // finer than a single-precision report's float
  // The latest selection within kSelectionFreshSeconds, if any.
  bool have_selection;
  FIX_MODE mode;
  int svs_used;      // -1 unknown
  float pdop, hdop;  // NaN unknown
};

// Where the fixes go: `point` takes each point of the track, `sample` each
// sample for the statistics (the fixes, the selections and the times the
// receiver gave); either may be null.
struct FIX_SINK {
  void (*point)(const FIX_POINT& p);
  void (*sample)(const STATS_SAMPLE& s);
};

// Fixes left out, and why.
struct FIX_COUNTS {
  long no_time;       // no valid GPS time, week or UTC offset
  long bad_position;  // a position that is no place on Earth
};

// Starts afresh (no time known, nothing pending) with `sink`.
void fixes_start(const FIX_SINK* sink);

// A new stream (a new file): the NMEA sentence being collected is dropped;
// the time and the pending point go on.
void fixes_new_stream();

// Takes the complete report `p`.
void fixes_report(const ROWAPKT* p);

// Takes one byte received outside any packet (NMEA text).
void fixes_raw(uint8_t b);

// Frames `n` received bytes with `framing` (zeroed for a new stream) and
// takes each complete report and each byte outside the packets, as a log
// is read.
void fixes_bytes(ROWAPKT* framing, const uint8_t* bytes, size_t n);

// Hands on the pending point; returns what was left out.
FIX_COUNTS fixes_finish();

// The GPS seconds of the latest time the stream gave, NaN before any.
double fixes_now();

// The receiver's UTC offset as last reported, NaN before any.
float fixes_utc_offset();
