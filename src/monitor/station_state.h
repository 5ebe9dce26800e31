#pragma once
// What the station knows of its receiver, for the network views: the latest
// facts of the decoded reports with the time each arrived, and the station's
// own counters (line, log, consoles). The station's decode step writes a
// working copy; whole epochs are published into a second copy under a lock,
// from which any thread takes one consistent snapshot.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

constexpr int kMonPrns = 256;
constexpr int kMonUsedMax = 8;
constexpr size_t kMonNameSize = 256;

// A fact's arrival on the station's millisecond clock; `heard` false: never.
struct MON_STAMP {
  bool heard;
  uint32_t ms;
};

struct MON_SAT {
  MON_STAMP look;        // 0x5C: elevation and azimuth
  MON_STAMP level;       // 0x5C or 0x47: signal level
  MON_STAMP tracked_at;  // newest 0x5C or 0x47 that said whether a channel has it
  bool tracked;
  float elev_deg, azim_deg;
  float level_amu;  // in the receiver's own signal level units
};

struct MON_LINE {
  bool connected;
  uint32_t losses;                    // the device went away
  uint32_t reconnects;                // and came back
  uint32_t overrun, framing, parity;  // UART errors by kind
};

struct MON_LOG {
  unsigned long long bytes_written;
  uint32_t write_errors;
  char current[kMonNameSize];  // the open file's name, empty while none
};

struct MON_STATE {
  // Receiver stream counters.
  unsigned long long bytes;
  unsigned long long packets[kMonPrns];  // by report id
  unsigned long long packets_sent;
  unsigned long long bad_length;
  MON_STAMP last_byte;
  MON_STAMP last_report[kMonPrns];  // by report id
  // 0x5C, 0x47
  MON_SAT sat[kMonPrns];
  // 0x6D
  MON_STAMP selection;
  uint8_t used[kMonUsedMax];
  uint8_t nused;
  uint8_t ndim;  // the receiver's dimension code: fix dimensions plus 1
  float pdop, hdop, vdop, tdop;
  // The newest position report.
  MON_STAMP position;
  double lat_deg, lon_deg, height_m;
  // 0x46, 0x4B
  MON_STAMP health;
  uint8_t status_code, error_code;
  MON_STAMP machine;
  uint8_t machine_id, status_1, status_2;
  // 0x45
  MON_STAMP version;
  char firmware[32];
  // 0x41
  MON_STAMP time;
  float time_of_week;
  int16_t week_num;
  float utc_offset;  // seconds UTC runs behind GPS time
  // The station's own facts.
  char name[kMonNameSize];  // what the station is called, for its page
  char device[kMonNameSize];
  MON_LINE line;
  MON_LOG log;
  uint32_t consoles;
  unsigned long long consoles_dropped;
  // Moves on with every publication.
  unsigned long long epoch;
};

// Forgets everything, in the working and the published copy; `device` is
// what the station reads from.
void mon_reset(const char* device);

// Notes `n` bytes received at `now_ms` (the station's clock), published
// with the next flush.
void mon_note_bytes(size_t n, uint32_t now_ms);

// Notes one complete received report: its facts go into the working copy.
// An epoch is whole but for a run of per-satellite 0x5C reports, which is
// whole once the next report of another kind or a satellite the run already
// gave comes; the state before a run begins is published then.
void mon_note_report(const ROWAPKT* rpt, uint32_t now_ms);

// Publishes the working copy when it holds news and no run is unfinished;
// called once everything received so far has been noted.
void mon_flush();

// Notes a packet sent to the receiver (published with the next flush).
void mon_note_sent();

// The station's own facts, published at once unless a run is unfinished.
void mon_note_name(const char* name);
void mon_note_line(const MON_LINE& line);
void mon_note_log(const MON_LOG& log);
void mon_note_consoles(uint32_t attached, unsigned long long dropped);

// Copies the newest published state into `out`, under the lock.
void mon_snapshot(MON_STATE* out);

// Seconds from `at` to `now_ms`; `at` must have been heard.
double mon_age_s(MON_STAMP at, uint32_t now_ms);

// True when `at` was heard no more than `stale_s` seconds before `now_ms`.
bool mon_fresh(MON_STAMP at, uint32_t now_ms, double stale_s);

// The fix dimensions a snapshot shows at `now_ms`: 2 or 3 while the newest
// position and selection are fresh, the selection says 2-D or 3-D and the
// newest fresh health report (if any) says the receiver is fixing; else 0.
int mon_fix_dimensions(const MON_STATE* s, uint32_t now_ms, double stale_s);

// True when `prn` is among the satellites of the newest 0x6D.
bool mon_used(const MON_STATE* s, uint8_t prn);
