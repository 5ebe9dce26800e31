#pragma once
// The GPS week and UTC offset a stream last gave in a GPS time report, for
// the times of the reports that carry only a time of week, and GPS times as
// UTC text.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "protocol/packet.h"

struct GPS_CLOCK {
  bool known;
  int16_t week;
  float tow;         // time of week of that report, seconds
  float utc_offset;  // seconds UTC runs behind GPS time
};

// The time a GPS time report 0x41 gives.
struct GPS_TIME_REPORT {
  float time_of_week, UTC_offset;
  int16_t week_num;
};

// Fills `t` from `rpt` when it is a GPS time report of the right length;
// false, `t` untouched, for any other report.
bool gps_time_report(const ROWAPKT* rpt, GPS_TIME_REPORT* t);

// UTC runs this far behind GPS time since 2017; used where a log gives no
// offset of its own (NMEA alone, a time typed by the user).
constexpr float kUtcOffsetSince2017 = 18.0f;

// For a report that carries no week or no UTC offset: the clock's are taken.
constexpr int kWeekOfClock = -1;
constexpr float kOffsetOfClock = std::numeric_limits<float>::quiet_NaN();

// Brings `clock` up to date with the complete report `rpt`: a GPS time
// report with a valid time sets the week and the UTC offset; any other
// report changes nothing.
void gps_clock_update(GPS_CLOCK* clock, const ROWAPKT* rpt);

// Completes a report's time of week `tow` from `clock` (null: no time
// report seen): a `*week` below 0 becomes the clock's week nearest to `tow`
// (so a time just past a rollover gets the next week), a NaN `*utc_offset`
// the clock's offset. What stays unknown stays -1 and NaN; a time of week
// outside the week gets no week from the clock.
void gps_time_complete(const GPS_CLOCK* clock, double tow, int* week, float* utc_offset);

// Writes the ISO 8601 UTC text ("2018-05-07T01:00:43.500Z") of GPS week
// `week`, second `tow`, with UTC behind GPS by `utc_offset` seconds, into
// `out` (`n` bytes, at least 32); returns false (and writes nothing) when
// that is not a valid time.
bool gps_to_iso_utc(int week, double tow, double utc_offset, char* out, size_t n);

// The GPS seconds since the GPS epoch of UTC date `year`-`month`-`day` at
// `day_s` seconds of that day, with UTC `utc_offset` seconds behind GPS.
double gps_from_utc(int year, int month, int day, double day_s, double utc_offset);
