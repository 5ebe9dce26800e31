/*
 * Keeps a ring of station samples and writes the last hour of them as JSON. Each tick builds a
 * sample, but stores it only when the link or the fix differs from the newest one kept or the
 * spacing has run out; the writer then walks the ring from oldest to newest. The ticks, the writer
 * and the reset hold history_lock throughout, so a reader never meets a half-written sample. The
 * writer also takes the event buffer's lock inside this one, so code holding that lock must not
 * call in here.
 */
#include "monitor/history.h"

#include <cmath>
#include <mutex>

#include "monitor/event_buffer.h"

namespace {

// Taken by the station's loop, read by the HTTP threads.
std::mutex history_lock;
HISTORY_SAMPLE ring[kHistorySamples];
// `head` is the oldest sample and the newest is at (head + count - 1) % kHistorySamples.
int head, count;
// So far back that the first tick after a start or a reset is past the spacing and is stored.
double last_wall_s = -1e300;

HISTORY_SAMPLE sample_of(const MON_STATE* s, uint32_t now_ms, double wall_s, double stale_s) {
  HISTORY_SAMPLE h = {};
  h.wall_s = wall_s;
  h.link = s->line.connected;
  h.fix = static_cast<uint8_t>(mon_fix_dimensions(s, now_ms, stale_s));
  const bool selection = mon_fresh(s->selection, now_ms, stale_s);
  h.svs_used = selection ? s->nused : -1;
  h.pdop = selection ? s->pdop : NAN;
  h.hdop = selection ? s->hdop : NAN;
  // Satellites are taken in PRN order, so when more than kHistorySats qualify the highest PRNs are
  // left out.
  for (int prn = 1; prn < kMonPrns && h.nsats < kHistorySats; ++prn) {
    const MON_SAT& sat = s->sat[prn];
    // A satellite without a fresh look is dropped whole, since its azimuth and elevation are
    // written as plain numbers with no null form.
    if (!sat.tracked || !mon_fresh(sat.tracked_at, now_ms, stale_s) || !mon_fresh(sat.look, now_ms, stale_s)) continue;
    HISTORY_SAT& o = h.sats[h.nsats++];
    o.prn = static_cast<uint8_t>(prn);
    o.used = selection && mon_used(s, o.prn);
    o.azim_deg = sat.azim_deg;
    o.elev_deg = sat.elev_deg;
    o.level = mon_fresh(sat.level, now_ms, stale_s) ? sat.level_amu : NAN;
  }
  return h;
}

// A float as JSON: null for what is not a number.
void number(TEXT_OUT* out, const char* key, double v, const char* format) {
  out_printf(out, "\"%s\":", key);
  if (std::isfinite(v)) {
    out_printf(out, format, v);
  } else {
    out_bytes(out, "null", 4);
  }
}

}  // namespace

void history_reset() {
  std::lock_guard<std::mutex> hold(history_lock);
  head = count = 0;
  last_wall_s = -1e300;
}

void history_tick(const MON_STATE* s, uint32_t now_ms, double wall_s, double stale_s) {
  std::lock_guard<std::mutex> hold(history_lock);
  const HISTORY_SAMPLE h = sample_of(s, now_ms, wall_s, stale_s);
  const HISTORY_SAMPLE* last = count ? &ring[(head + count - 1) % kHistorySamples] : nullptr;
  // A change is sampled when it happens, so a short loss shows to a page
  // opened later too; a clock set back starts the spacing again rather
  // than stopping it.
  const bool changed = last && (h.link != last->link || h.fix != last->fix);
  // A sample stored for a change restarts the spacing too: after samples at 100 s and, for a lost
  // fix, at 104 s, the next regular one is due at 114 s.
  if (!changed && wall_s - last_wall_s < kHistoryEverySeconds && wall_s >= last_wall_s) return;
  last_wall_s = wall_s;
  // In a full ring this slot is `head` itself, so the oldest sample is overwritten and `head`
  // moves on below.
  ring[(head + count) % kHistorySamples] = h;
  if (count < kHistorySamples) {
    ++count;
  } else {
    head = (head + 1) % kHistorySamples;
  }
}

void history_json(TEXT_OUT* out) {
  std::lock_guard<std::mutex> hold(history_lock);
  out_printf(out, "{\"interval_s\":%d,\"samples\":[", kHistoryEverySeconds);
  // The ring may hold more than the hour when little changed.
  const double from_s = count ? ring[(head + count - 1) % kHistorySamples].wall_s - 3600 : 0;
  // The hour is counted back from the newest sample, not from the present, so once the ticks stop
  // the last hour recorded is still written.
  int first = 0;
  while (first < count && ring[(head + first) % kHistorySamples].wall_s < from_s) ++first;
  for (int i = first; i < count; ++i) {
    const HISTORY_SAMPLE& h = ring[(head + i) % kHistorySamples];
    out_printf(out, "%s{\"t\":%.3f,\"link\":%s,\"fix\":%u,", i > first ? "," : "", h.wall_s, h.link ? "true" : "false", h.fix);
    if (h.svs_used >= 0) {
      out_printf(out, "\"svs_used\":%d,", h.svs_used);
    } else {
      out_bytes(out, "\"svs_used\":null,", 16);
    }
    number(out, "pdop", h.pdop, "%.2f");
    out_bytes(out, ",", 1);
    number(out, "hdop", h.hdop, "%.2f");
    out_bytes(out, ",\"sats\":[", 9);
    for (int k = 0; k < h.nsats; ++k) {
      const HISTORY_SAT& v = h.sats[k];
      out_printf(out, "%s{\"prn\":%u,\"az\":%.1f,\"el\":%.1f,", k ? "," : "", v.prn, v.azim_deg, v.elev_deg);
      number(out, "level", v.level, "%.1f");
      out_printf(out, ",\"used\":%s}", v.used ? "true" : "false");
    }
    out_bytes(out, "]}", 2);
  }
  out_bytes(out, "],\"events\":", 11);
  events_recent_json(out);
  out_bytes(out, "}\n", 2);
}
