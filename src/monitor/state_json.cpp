#include "monitor/state_json.h"

#include "display/gps_clock.h"
#include "platform/version.h"

namespace {

struct AGED {
  uint32_t now_ms;
  double stale_s;
};

// The end of an aged value's object: `"age_s":a,"stale":b},`.
void age_of(TEXT_OUT* out, const AGED& a, MON_STAMP at) {
  out_printf(out, ",\"age_s\":%.3f,\"stale\":%s},", mon_age_s(at, a.now_ms),
             mon_fresh(at, a.now_ms, a.stale_s) ? "false" : "true");
}

// `"key":{"value":v,"age_s":a,"stale":b},` for a value reported at `at`.
void aged(TEXT_OUT* out, const AGED& a, const char* key, MON_STAMP at, double v) {
  if (!at.heard) return;
  out_printf(out, "\"%s\":{\"value\":%.17g", key, v);
  age_of(out, a, at);
}

void str_member(TEXT_OUT* out, const char* key, const char* v) {
  out_printf(out, "\"%s\":\"", key);
  out_json_chars(out, v);
  out_bytes(out, "\",", 2);
}

// The receiver's time as UTC text, aged like the time report it comes from.
void utc(TEXT_OUT* out, const AGED& a, const MON_STATE* s) {
  char text[40];
  if (!s->time.heard || !gps_to_iso_utc(s->week_num, s->time_of_week, s->utc_offset, text, sizeof text)) return;
  out_printf(out, "\"utc\":{\"value\":\"%s\"", text);
  age_of(out, a, s->time);
}

// Ends an object or array whose members each ended with a comma.
void end_members(TEXT_OUT* out, char c) {
  if (out->len > 0 && out->buf[out->len - 1] == ',') --out->len;
  out_bytes(out, &c, 1);
  out_bytes(out, ",", 1);
}

void link(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_printf(out,
             "\"link\":{\"connected\":%s,\"losses\":%u,\"reconnects\":%u,\"bytes\":%llu,\"packets_sent\":%llu,"
             "\"bad_length\":%llu,\"uart_errors\":{\"overrun\":%u,\"framing\":%u,\"parity\":%u},",
             s->line.connected ? "true" : "false", s->line.losses, s->line.reconnects, s->bytes, s->packets_sent,
             s->bad_length, s->line.overrun, s->line.framing, s->line.parity);
  if (s->last_byte.heard) {
    out_printf(out, "\"last_byte_age_s\":%.3f,", mon_age_s(s->last_byte, a.now_ms));
  }
  end_members(out, '}');
}

void fix(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_bytes(out, "\"fix\":{", 7);
  // The mode is judged from the reports it rests on; its age is theirs.
  MON_STAMP basis = s->position;
  if (s->selection.heard && (!basis.heard || static_cast<int32_t>(s->selection.ms - basis.ms) < 0)) {
    basis = s->selection;
  }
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
    if (sat.tracked && mon_fresh(sat.tracked_at, a.now_ms, a.stale_s)) ++tracked;
    if (!newest.heard || static_cast<int32_t>(sat.tracked_at.ms - newest.ms) > 0) newest = sat.tracked_at;
  }
  aged(out, a, "satellites_tracked", newest, tracked);
  out_bytes(out, "\"satellites\":[", 14);
  for (int prn = 1; prn < kMonPrns; ++prn) {
    const MON_SAT& sat = s->sat[prn];
    if (!sat.tracked_at.heard && !sat.look.heard) continue;
    out_printf(out, "{\"prn\":%d,", prn);
    aged(out, a, "tracked", sat.tracked_at, sat.tracked);
    aged(out, a, "used", s->selection, mon_used(s, static_cast<uint8_t>(prn)));
    aged(out, a, "elevation_deg", sat.look, sat.elev_deg);
    aged(out, a, "azimuth_deg", sat.look, sat.azim_deg);
    aged(out, a, "signal_level_amu", sat.level, sat.level_amu);
    end_members(out, '}');
  }
  end_members(out, ']');
}

void receiver(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_bytes(out, "\"receiver\":{", 12);
  aged(out, a, "status_code", s->health, s->status_code);
  aged(out, a, "error_bits", s->health, s->error_code);
  aged(out, a, "machine_id", s->machine, s->machine_id);
  aged(out, a, "machine_status_1", s->machine, s->status_1);
  aged(out, a, "machine_status_2", s->machine, s->status_2);
  if (s->version.heard) str_member(out, "firmware", s->firmware);
  end_members(out, '}');
}

void reports(const MON_STATE* s, const AGED& a, TEXT_OUT* out) {
  out_bytes(out, "\"reports\":{", 11);
  for (int code = 0; code < kMonPrns; ++code) {
    if (!s->last_report[code].heard) continue;
    out_printf(out, "\"0x%02X\":{\"count\":%llu,\"age_s\":%.3f},", code, s->packets[code],
               mon_age_s(s->last_report[code], a.now_ms));
  }
  end_members(out, '}');
}

}  // namespace

void state_json(const MON_STATE* s, uint32_t now_ms, double uptime_s, double stale_s, TEXT_OUT* out) {
  const AGED a = {now_ms, stale_s};
  out_bytes(out, "{", 1);
  str_member(out, "name", s->name);
  out_printf(out, "\"uptime_s\":%.0f,", uptime_s);
  str_member(out, "version", kVersion);
  str_member(out, "device", s->device);
  out_printf(out, "\"stale_limit_s\":%.17g,", stale_s);
  link(s, a, out);
  fix(s, a, out);
  satellites(s, a, out);
  receiver(s, a, out);
  reports(s, a, out);
  out_bytes(out, "\"log\":{", 7);
  str_member(out, "file", s->log.current);
  out_printf(out, "\"bytes_written\":%llu,\"write_errors\":%u},", s->log.bytes_written, s->log.write_errors);
  out_printf(out, "\"consoles\":{\"attached\":%u,\"dropped\":%llu}}\n", s->consoles, s->consoles_dropped);
}
