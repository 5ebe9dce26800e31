#pragma once
// The wander of the station's position, for its page: the fixes of the
// received stream (its reports and the NMEA sentences between them), taken
// by the same fix sequence that `rowadump --summary` reads a log with, kept
// for the last hour in a window of the statistics unit, and worked out for
// the last few minutes or the hour when asked.

#include <cstddef>
#include <cstdint>

#include "monitor/text_out.h"

constexpr double kWanderKeepSeconds = 3600;
// A fix a second, its selections and time reports for an hour, with room
// for a receiver that reports faster (the window then holds less than the
// hour, and the figures say from when).
constexpr size_t kWanderSamples = 16384;
// The page draws no more points than this; a longer window gives every
// n-th fix.
constexpr size_t kWanderPointsMax = 1200;

// Forgets every fix; the fix sequence starts afresh.
void wander_reset();

// Takes `n` received bytes, in order (from the station's loop).
void wander_note_bytes(const uint8_t* bytes, size_t n);

// Writes the statistics of the fixes of the last `window_s` seconds
// (1..kWanderKeepSeconds), by GPS time up to the last whole second heard,
// as a JSON object: "window_s", "from" and "to" (GPS "WEEK:SECONDS", the
// window [from, to) as rowadump's --from and --to take it), the figures
// under the names `rowadump --summary --json` gives them in "position",
// and "points", the fixes' [east_m, north_m] from the mean. False, nothing
// written, when `window_s` is outside that range.
bool wander_json(double window_s, TEXT_OUT* out);
