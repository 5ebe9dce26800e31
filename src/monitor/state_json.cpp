/*
 * Turns one station snapshot into a single JSON object, in one forward pass through a bounded text
 * writer. An AGED carries the caller's clock reading and staleness limit into the sections, so the
 * ages in a document are all measured from the same instant. Members are written with a trailing
 * comma and the closer of an object or array takes the last one back, so no writer needs to know
 * whether another member follows. Nothing here reports a buffer that was too small: the caller
 * finds that in the writer's overflow flag.
 */
#include "monitor/state_json.h"

#include <cstring>

#include "display/gps_clock.h"
#include "platform/version.h"
#include "protocol/packet.h"

namespace {

struct AGED {
  uint32_t now_ms;
  double stale_s;
};

// The page asks for this document every few seconds, so it is written
// piece by piece rather than through a format string.

// `"key":` for one of our own member names, which need no escapes.
void key_of(TEXT_OUT* out, const char* key) {
  out_lit(out, "\"");
  out_bytes(out, key, std::strlen(key));
  out_lit(out, "\":");
}

// Seconds from `at` to now, in milliseconds as they were stamped.
void age_text(TEXT_OUT* out, const AGED& a, MON_STAMP at) { out_millis(out, a.now_ms - at.ms); }

// The end of an aged value's object: `"age_s":a,"stale":b},`.
void age_of(TEXT_OUT* out, const AGED& a, MON_STAMP at) {
  out_lit(out, ",\"age_s\":");
  age_text(out, a, at);
  // The limit itself still counts as fresh: with a limit of 10 s, an age of 10.000 gives false and
  // 10.001 gives true.
  if (mon_fresh(at, a.now_ms, a.stale_s)) {
    out_lit(out, ",\"stale\":false},");
  } else {
    out_lit(out, ",\"stale\":true},");
  }
}

// `"key":{"value":v,"age_s":a,"stale":b},` for a value reported at `at`.
void aged(TEXT_OUT* out, const AGED& a, const char* key, MON_STAMP at, double v) {
  // A value never reported loses its whole member, key included. A null value therefore means
  // something else: a report came, but its number was not finite.
  if (!at.heard) return;
  key_of(out, key);
  out_lit(out, "{\"value\":");
  out_number(out, v);
  age_of(out, a, at);
}

// Only the value is escaped; the key goes out as it stands and must be a plain name.
void str_member(TEXT_OUT* out, const char* key, const char* v) {
  key_of(out, key);
  out_lit(out, "\"");
  out_json_chars(out, v);
  out_lit(out, "\",");
}

// `"key":n,` for a count.
void count_member(TEXT_OUT* out, const char* key, unsigned long long n) {
  key_of(out, key);
  out_uint(out, n);
  out_lit(out, ",");
}

// The receiver's time as UTC text, aged like the time report it comes from.
void utc(TEXT_OUT* out, const AGED& a, const MON_STATE* s) {
  char text[40];
  // The stamp is tested first, so the conversion runs only on a time that was reported. A time it
  // refuses is left out like one never heard.
  if (!s->time.heard || !gps_to_iso_utc(s->week_num, s->time_of_week, s->utc_offset, text, sizeof text)) return;
  out_lit(out, "\"utc\":{\"value\":\"");
  out_bytes(out, text, std::strlen(text));
  out_lit(out, "\"");
  age_of(out, a, s->time);
}

// Ends an object or array whose members each ended with a comma.
void end_members(TEXT_OUT* out, char c) {
  // The check keeps an empty object whole: `{` is followed by no comma to drop, so it becomes
  // `{},`. With members, `"parity":0,` becomes `"parity":0},`. The closer overwrites the dropped
  // comma and puts the closing 0 back behind it.
  if (out->len > 0 && out->buf[out->len - 1] == ',') --out->len;
  out_bytes(out, &c, 1);
  out_bytes(out, ",", 1);
}

// Ends the document in place of the comma after its last member.
void end_document(TEXT_OUT* out) {
  if (out->len > 0 && out->buf[out->len - 1] == ',') --out->len;
  out_lit(out, "}\n");
}

void link(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  if (s->line.connected) {
    out_lit(out, "\"link\":{\"connected\":true,");
  } else {
    out_lit(out, "\"link\":{\"connected\":false,");
  }
  count_member(out, "losses", s->line.losses);
  count_member(out, "reconnects", s->line.reconnects);
  count_member(out, "bytes", s->bytes);
  count_member(out, "packets_sent", s->packets_sent);
  count_member(out, "bad_length", s->bad_length);
  out_lit(out, "\"uart_errors\":{");
  count_member(out, "overrun", s->line.overrun);
  count_member(out, "framing", s->line.framing);
  count_member(out, "parity", s->line.parity);
  end_members(out, '}');
  // This is a bare age with no stale flag, and it is absent until the first byte has arrived.
  if (s->last_byte.heard) {
    out_lit(out, "\"last_byte_age_s\":");
    age_text(out, a, s->last_byte);
    out_lit(out, ",");
  }
  end_members(out, '}');
}

void fix(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_lit(out, "\"fix\":{");
  // The mode is judged from the reports it rests on; its age is theirs.
  MON_STAMP basis = s->position;
  // The mode needs both reports, so it takes the older stamp, or the only one heard. The signed
  // difference keeps the order right when the millisecond counter wraps: a selection at 5 against
  // a position at 0xFFFFFFF0 gives +21, so the position is the older one.
  if (s->selection.heard && (!basis.heard || static_cast<int32_t>(s->selection.ms - basis.ms) < 0)) {
    basis = s->selection;
  }
  // Once either report goes stale the value falls to 0, and it is also 0 while only one of them
  // has been heard.
  aged(out, a, "mode", basis, mon_fix_dimensions(s, a.now_ms, a.stale_s));
  aged(out, a, "satellites_used", s->selection, s->nused);
  aged(out, a, "pdop", s->selection, s->pdop);
  aged(out, a, "hdop", s->selection, s->hdop);
  aged(out, a, "vdop", s->selection, s->vdop);
  aged(out, a, "tdop", s->selection, s->tdop);
  aged(out, a, "latitude_deg", s->position, s->lat_deg);
  aged(out, a, "longitude_deg", s->position, s->lon_deg);
  aged(out, a, "height_m", s->position, s->height_m);
  aged(out, a, "gps_week", s->time, s->week_num);
  aged(out, a, "gps_tow_s", s->time, s->time_of_week);
  aged(out, a, "utc_offset_s", s->time, s->utc_offset);
  utc(out, a, s);
  end_members(out, '}');
}

void satellites(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  int tracked = 0;
  MON_STAMP newest = {false, 0};
  for (const MON_SAT& sat : s->sat) {
    if (!sat.tracked_at.heard) continue;
    // Only fresh tracking counts, but the newest stamp is taken from every satellite heard,
    // tracked or not. A count of 0 can thus be fresh, when the latest report says that nothing is
    // tracked.
    if (sat.tracked && mon_fresh(sat.tracked_at, a.now_ms, a.stale_s)) ++tracked;
    if (!newest.heard || static_cast<int32_t>(sat.tracked_at.ms - newest.ms) > 0) newest = sat.tracked_at;
  }
  aged(out, a, "satellites_tracked", newest, tracked);
  out_lit(out, "\"satellites\":[");
  // Starts at 1 because PRN 0 stands for no satellite, and the decode step never fills that entry.
  for (int prn = 1; prn < kMonPrns; ++prn) {
    const MON_SAT& sat = s->sat[prn];
    if (!sat.tracked_at.heard && !sat.look.heard) continue;
    out_lit(out, "{\"prn\":");
    out_uint(out, static_cast<unsigned>(prn));
    out_lit(out, ",");
    aged(out, a, "tracked", sat.tracked_at, sat.tracked);
    // This fact ages with the selection report, not with the satellite's own reports. Like
    // "tracked", it passes through a double and so appears as 1 or 0, not as true or false.
    aged(out, a, "used", s->selection, mon_used(s, static_cast<uint8_t>(prn)));
    aged(out, a, "elevation_deg", sat.look, sat.elev_deg);
    aged(out, a, "azimuth_deg", sat.look, sat.azim_deg);
    aged(out, a, "signal_level_amu", sat.level, sat.level_amu);
    end_members(out, '}');
  }
  end_members(out, ']');
}

void receiver(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_lit(out, "\"receiver\":{");
  aged(out, a, "status_code", s->health, s->status_code);
  aged(out, a, "error_bits", s->health, s->error_code);
  aged(out, a, "machine_id", s->machine, s->machine_id);
  aged(out, a, "machine_status_1", s->machine, s->status_1);
  aged(out, a, "machine_status_2", s->machine, s->status_2);
  // The firmware text carries no age, so it is written as a plain string once a version report has
  // been heard.
  if (s->version.heard) str_member(out, "firmware", s->firmware);
  end_members(out, '}');
}

void reports(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_lit(out, "\"reports\":{");
  for (int code = 0; code < kMonPrns; ++code) {
    // Ids that never arrived are skipped, so the object lists just the kinds this receiver has
    // sent since the last reset.
    if (!s->last_report[code].heard) continue;
    char name[kPacketIdTextSize];
    packet_id_text(static_cast<uint8_t>(code), name);
    key_of(out, name);
    out_lit(out, "{\"count\":");
    out_uint(out, s->packets[code]);
    out_lit(out, ",\"age_s\":");
    age_text(out, a, s->last_report[code]);
    out_lit(out, "},");
  }
  end_members(out, '}');
}

}  // namespace

void state_json(const MON_STATE* s, uint32_t now_ms, double uptime_s, double stale_s, TEXT_OUT* out) {
  const AGED a = {now_ms, stale_s};
  out_lit(out, "{");
  str_member(out, "name", s->name);
  out_printf(out, "\"uptime_s\":%.0f,", uptime_s);
  str_member(out, "version", kVersion);
  str_member(out, "device", s->device);
  // The limit travels with the document, so a reader can tell what the stale flags were judged
  // against.
  key_of(out, "stale_limit_s");
  out_number(out, stale_s);
  out_lit(out, ",");
  link(s, a, out);
  fix(s, a, out);
  satellites(s, a, out);
  receiver(s, a, out);
  reports(s, a, out);
  out_lit(out, "\"log\":{");
  str_member(out, "file", s->log.current);
  count_member(out, "bytes_written", s->log.bytes_written);
  count_member(out, "write_errors", s->log.write_errors);
  end_members(out, '}');
  out_lit(out, "\"consoles\":{");
  count_member(out, "attached", s->consoles);
  count_member(out, "dropped", s->consoles_dropped);
  end_members(out, '}');
  end_document(out);
}
