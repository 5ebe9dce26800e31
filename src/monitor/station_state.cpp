// The station's receiver state: the decode step writes, the network views
// read one published epoch at a time.

#include "monitor/station_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "display/report_table.h"
#include "geodesy/geodesy.h"
#include "protocol/unpack.h"

namespace {

constexpr double kDegPerRadian = 180.0 / kPi;

// The working copy is changed without a lock, so every call that notes, flushes or resets must
// come from one thread. Only the published copy is shared with the readers, and it is touched only
// under its lock.
MON_STATE working;
MON_STATE published;
std::mutex published_lock;
// PRNs given by the unfinished run of 0x5C reports, if one is open.
bool run_open;
// The working copy holds news since the last publication.
bool dirty;
bool run_prns[kMonPrns];

void stamp(MON_STAMP* s, uint32_t now_ms) { *s = {true, now_ms}; }

void publish() {
  dirty = false;
  // The number moves before the copy, so a snapshot carries the epoch it belongs to. Copying the
  // whole state under the lock keeps a reader from seeing half of one epoch and half of the next.
  ++working.epoch;
  std::lock_guard<std::mutex> hold(published_lock);
  published = working;
}

void close_run() {
  run_open = false;
  std::memset(run_prns, 0, sizeof run_prns);
}

void note_tracking(const ROWAPKT* rpt, uint32_t now_ms) {
  uint8_t prn, slot, chan, acq, eph, old_msmt, int_msec, bad_data, collect;
  float level, last_msmt, elev, azim;
  if (rpt_0x5C(rpt, &prn, &slot, &chan, &acq, &eph, &level, &last_msmt, &elev, &azim, &old_msmt, &int_msec, &bad_data,
               &collect)) {
    ++working.bad_length;
    return;
  }
  // The report is well formed but names no satellite, so it changes nothing and is not counted as
  // a bad length.
  if (prn == 0) return;
  MON_SAT& sat = working.sat[prn];
  sat.tracked = acq != 0;
  stamp(&sat.tracked_at, now_ms);
  // The unpacked angles are in radians: 0.5 becomes about 28.65 degrees. They are stored and
  // stamped even when the satellite is not being tracked.
  sat.elev_deg = static_cast<float>(elev * kDegPerRadian);
  sat.azim_deg = static_cast<float>(azim * kDegPerRadian);
  stamp(&sat.look, now_ms);
  sat.level_amu = level;
  stamp(&sat.level, now_ms);
}

// A 0x47 lists every satellite a channel has, so one it leaves out is not
// tracked any more.
void note_signals(const ROWAPKT* rpt, uint32_t now_ms) {
  uint8_t nsvs, prn[kMonPrns];
  float level[kMonPrns];
  if (rpt_0x47(rpt, &nsvs, prn, level, 255)) {
    ++working.bad_length;
    return;
  }
  // Every satellite heard before is first marked untracked, then the listed ones are set again. If
  // 3 and 7 were known and the list gives 7 and 9, then 3 ends up untracked, 7 and 9 tracked, and
  // all three are stamped now. Satellites never heard get no stamp, so they stay out of the views.
  for (MON_SAT& sat : working.sat) {
    if (sat.tracked_at.heard) {
      sat.tracked = false;
      stamp(&sat.tracked_at, now_ms);
    }
  }
  for (int i = 0; i < nsvs; ++i) {
    if (prn[i] == 0) continue;
    MON_SAT& sat = working.sat[prn[i]];
    sat.tracked = true;
    stamp(&sat.tracked_at, now_ms);
    sat.level_amu = level[i];
    stamp(&sat.level, now_ms);
  }
}

void note_selection(const ROWAPKT* rpt, uint32_t now_ms) {
  uint8_t manual, nsvs, ndim, prn[kMonUsedMax];
  float pdop, hdop, vdop, tdop;
  if (rpt_0x6D(rpt, &manual, &nsvs, &ndim, prn, &pdop, &hdop, &vdop, &tdop)) {
    ++working.bad_length;
    return;
  }
  // Zero entries are dropped, so `nused` can be less than the report's own count: 5, 0, 12 leaves
  // two satellites.
  working.nused = 0;
  for (int i = 0; i < nsvs; ++i) {
    if (prn[i]) working.used[working.nused++] = prn[i];
  }
  working.ndim = ndim;
  working.pdop = pdop;
  working.hdop = hdop;
  working.vdop = vdop;
  working.tdop = tdop;
  stamp(&working.selection, now_ms);
}

void note_health(const ROWAPKT* rpt, uint32_t now_ms) {
  if (rpt_0x46(rpt, &working.status_code, &working.error_code)) {
    ++working.bad_length;
    return;
  }
  // Stamped only after the unpacker accepts the report, so a refused one does not make the old
  // health look new.
  stamp(&working.health, now_ms);
}

void note_machine(const ROWAPKT* rpt, uint32_t now_ms) {
  if (rpt_0x4B(rpt, &working.machine_id, &working.status_1, &working.status_2)) {
    ++working.bad_length;
    return;
  }
  stamp(&working.machine, now_ms);
}

void note_version(const ROWAPKT* rpt, uint32_t now_ms) {
  uint8_t major, minor, day, month, year, dsp_major, dsp_minor, dsp_day, dsp_month, dsp_year;
  if (rpt_0x45(rpt, &major, &minor, &day, &month, &year, &dsp_major, &dsp_minor, &dsp_day, &dsp_month, &dsp_year)) {
    ++working.bad_length;
    return;
  }
  // The dates are read but not kept. Versions 3, 2 and 1, 10 give "3.02/1.10".
  snprintf(working.firmware, sizeof working.firmware, "%u.%02u/%u.%02u", major, minor, dsp_major, dsp_minor);
  stamp(&working.version, now_ms);
}

void note_time(const ROWAPKT* rpt, uint32_t now_ms) {
  float tow, utc_offset;
  int16_t week;
  if (rpt_0x41(rpt, &tow, &utc_offset, &week)) {
    ++working.bad_length;
    return;
  }
  // -1: the receiver has no time yet, which is no time to show.
  if (tow < 0) return;
  working.time_of_week = tow;
  working.week_num = week;
  working.utc_offset = utc_offset;
  stamp(&working.time, now_ms);
}

// Every other report goes through the dispatcher's own unpacker: its
// refusal is a bad length, and a position report gives its fix.
void note_other(const ROWAPKT* rpt, uint32_t now_ms) {
  const RPT_KIND* kind = find_rpt_kind(rpt);
  if (!kind) {
    // For this id, finding no kind counts as a bad length; other ids without a kind are passed
    // over uncounted.
    if (rpt->code == 0x4A) ++working.bad_length;
    return;
  }
  RPT_RECORD rec;
  if (kind->unpack(rpt, rec.bytes)) {
    ++working.bad_length;
    return;
  }
  // A kind without a fix function was unpacked only to check its length.
  if (!kind->fix) return;
  RPT_FIX f;
  kind->fix(rec.bytes, &f);
  const LLA lla = f.ecef ? ecef_to_lla(f.pos, kWgs84) : LLA{f.pos[0], f.pos[1], f.pos[2]};
  // The remainder brings the longitude into -180 to 180: 4.0 radians is about 229.18 degrees and
  // becomes -130.82. Latitude is not folded, so one beyond 90 degrees is dropped below.
  const double lat = lla.lat * kDegPerRadian, lon = std::remainder(lla.lon * kDegPerRadian, 360.0);
  // A position the receiver could not have meant is no fix to show.
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(lla.alt) || std::fabs(lat) > 90.0) return;
  working.lat_deg = lat;
  working.lon_deg = lon;
  working.height_m = lla.alt;
  stamp(&working.position, now_ms);
}

struct FACT_READER {
  uint8_t code;
  void (*note)(const ROWAPKT* rpt, uint32_t now_ms);
};

// The search stops at the null function, not at the code, so the last entry must stay last. Ids
// not listed end there and go to note_other.
constexpr FACT_READER kReaders[] = {
    {0x41, note_time},    {0x45, note_version},  {0x46, note_health},    {0x47, note_signals},
    {0x4B, note_machine}, {0x5C, note_tracking}, {0x6D, note_selection}, {0, nullptr},
};

}  // namespace

void mon_reset(const char* device) {
  // This clears the epoch too, so the publication below is number 1 again.
  std::memset(&working, 0, sizeof working);
  snprintf(working.device, sizeof working.device, "%s", device);
  close_run();
  publish();
}

void mon_note_bytes(size_t n, uint32_t now_ms) {
  working.bytes += n;
  stamp(&working.last_byte, now_ms);
  dirty = true;
}

void mon_note_report(const ROWAPKT* rpt, uint32_t now_ms) {
  const bool tracking = rpt->code == 0x5C && rpt->len > 0;
  // The length test protects the read of the first byte, which is the PRN. A 0x5C without data
  // counts as another kind of report and ends the run. For satellites 5, 9, 5, the second 5
  // publishes the state holding the first two, then opens a new run.
  if (tracking && (!run_open || run_prns[rpt->buf[0]])) {
    // A run begins: what came before it is whole, the previous run
    // included when this satellite starts the next one.
    if (dirty) publish();
    close_run();
  } else if (run_open && !tracking) {
    close_run();
  }
  // Counted and stamped before decoding, so a report refused for its length is included here as
  // well.
  ++working.packets[rpt->code];
  stamp(&working.last_report[rpt->code], now_ms);
  const FACT_READER* r = kReaders;
  while (r->note && r->code != rpt->code) ++r;
  if (r->note) {
    r->note(rpt, now_ms);
  } else {
    note_other(rpt, now_ms);
  }
  if (tracking) {
    run_open = true;
    run_prns[rpt->buf[0]] = true;
  }
  dirty = true;
}

void mon_flush() {
  // While a run is open, all news waits with it, the station's own line, log and console facts
  // included.
  if (dirty && !run_open) publish();
}

void mon_note_sent() {
  ++working.packets_sent;
  dirty = true;
}

void mon_note_name(const char* name) {
  snprintf(working.name, sizeof working.name, "%s", name);
  dirty = true;
  mon_flush();
}

void mon_note_line(const MON_LINE& line) {
  working.line = line;
  dirty = true;
  mon_flush();
}

void mon_note_log(const MON_LOG& log) {
  working.log = log;
  dirty = true;
  mon_flush();
}

void mon_note_consoles(uint32_t attached, unsigned long long dropped) {
  working.consoles = attached;
  working.consoles_dropped = dropped;
  dirty = true;
  mon_flush();
}

void mon_snapshot(MON_STATE* out) {
  std::lock_guard<std::mutex> hold(published_lock);
  *out = published;
}

// The unsigned subtraction survives a wrap of the counter: from 0xFFFFFF00 to 0x00000100 is 512
// ms, or 0.512 s. Beyond about 49.7 days the age starts again from 0.
double mon_age_s(MON_STAMP at, uint32_t now_ms) { return static_cast<uint32_t>(now_ms - at.ms) / 1000.0; }

bool mon_fresh(MON_STAMP at, uint32_t now_ms, double stale_s) { return at.heard && mon_age_s(at, now_ms) <= stale_s; }

int mon_fix_dimensions(const MON_STATE* s, uint32_t now_ms, double stale_s) {
  if (!mon_fresh(s->position, now_ms, stale_s) || !mon_fresh(s->selection, now_ms, stale_s)) return 0;
  // Only a fresh health report can veto the fix; a missing or stale one leaves the decision to the
  // other two.
  if (mon_fresh(s->health, now_ms, stale_s) && s->status_code != 0) return 0;
  // A code of 3 gives 2 and a code of 4 gives 3; other codes mean no fix.
  const int dims = s->ndim - 1;
  return dims == 2 || dims == 3 ? dims : 0;
}

bool mon_used(const MON_STATE* s, uint8_t prn) {
  for (int i = 0; i < s->nused; ++i) {
    if (s->used[i] == prn) return true;
  }
  return false;
}
