#pragma once
// The simulated GPS receiver: the other end of the serial line, for users
// without hardware, the demo and the tests. The core has no I/O and no
// threads: bytes from the PC go in, bytes to the PC come out, and time moves
// only when the caller says so, so that a run is repeatable.

#include <cstddef>
#include <cstdint>

// Outages the options may ask for at once.
constexpr int kMaxOutages = 16;

// A span with no satellite usable for a fix, in whole seconds after the
// receiver's start.
struct SIM_OUTAGE {
  uint32_t start_s;
  uint32_t seconds;
};

struct SIM_OPTIONS {
  double lat_deg;                  // antenna latitude, degrees north
  double lon_deg;                  // antenna longitude, degrees east
  double alt_m;                    // antenna height above the WGS-84 ellipsoid, metres
  double geoid_sep_m;              // geoid height above the ellipsoid there (mean sea level = alt_m - this)
  bool nmea;                       // port 1 starts with NMEA 0183 output instead of binary reports
  bool garbage;                    // now and then a few stray bytes between two packets
  bool lose_etx;                   // now and then a packet without its closing DLE ETX
  uint32_t delay_ms;               // every command is carried out and answered this much later
  bool silent;                     // commands are carried out but never answered
  uint32_t seed;                   // seed of all random variation; the front door replaces 0 by one of its own
  int64_t fixed_time;              // front door: Unix seconds to start the clock at; 0 starts it at the host's time
  uint32_t grace_ms;               // front door: how long a closed other end may take to come back
  SIM_OUTAGE outage[kMaxOutages];  // fixes lost on purpose, in any order
  int noutages;
};

// Fills `opt` with the defaults: a fixed position on land, no faults, the
// host clock and a seed picked at start.
void sim_default_options(SIM_OPTIONS* opt);

// Starts the receiver afresh with `opt` (factory settings, built-in system
// data) at Unix time `start_unix_ms`; the clock of sim_advance() starts at 0.
void sim_init(const SIM_OPTIONS* opt, int64_t start_unix_ms);

// Feeds one byte sent by the PC; a complete command is carried out at the
// time of the last sim_advance() (plus the option's delay).
void sim_from_pc(uint8_t b);

// Moves the receiver's clock to `now_ms` (milliseconds since sim_init, never
// decreasing) and runs everything due by then: fixes, periodic reports and
// delayed answers, in time order.
void sim_advance(uint64_t now_ms);

// Moves up to `max` queued bytes for the PC into `out`; returns how many.
size_t sim_to_pc(uint8_t* out, size_t max);

// Returns the time (same clock as sim_advance) of the next thing the
// receiver will do by itself.
uint64_t sim_next_event_ms();
