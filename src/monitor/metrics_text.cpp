// Names follow the monitoring system's rules: one rowa_ prefix, the base
// unit in the name, _total for counters and _info for facts that are all
// labels.

#include "monitor/metrics_text.h"

#include "platform/version.h"
#include "protocol/packet.h"

namespace {

// Starts a metric family; its samples must follow before the next family starts, since the text
// format keeps a metric's lines together. The help text goes out unescaped, so it must hold no
// backslash or line feed.
void family(TEXT_OUT* out, const char* name, const char* type, const char* help) {
  out_printf(out, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

void gauge(TEXT_OUT* out, const char* name, const char* help, double v) {
  family(out, name, "gauge", help);
  // Seventeen significant digits let a reader get back exactly the same double.
  out_printf(out, "%s %.17g\n", name, v);
}

void counter(TEXT_OUT* out, const char* name, const char* help, unsigned long long v) {
  family(out, name, "counter", help);
  out_printf(out, "%s %llu\n", name, v);
}

// A gauge of a receiver's value, left out (only its HELP and TYPE shown)
// when its report is stale.
void fresh_gauge(TEXT_OUT* out, const char* name, const char* help, bool fresh, double v) {
  family(out, name, "gauge", help);
  if (fresh) out_printf(out, "%s %.17g\n", name, v);
}

// Turns a stamp on the millisecond clock into wall time by taking its age from the present: an age
// of 2.5 s at wall time 1000 gives 997.5. Both present times must be of the same moment, and the
// stamp must have been heard, which the callers check first.
double wall_of(MON_STAMP at, uint32_t now_ms, double now_wall_s) { return now_wall_s - mon_age_s(at, now_ms); }

void info(const MON_STATE* s, TEXT_OUT* out) {
  family(out, "rowa_build_info", "gauge", "The station program's version.");
  out_printf(out, "rowa_build_info{version=\"%s\"} 1\n", kVersion);
  family(out, "rowa_device_info", "gauge", "The receiver's device and, once reported, its software versions.");
  // The length given must match the literal; a label added or renamed here needs its count changed
  // too.
  out_bytes(out, "rowa_device_info{device=\"", 25);
  out_label_chars(out, s->device);
  out_bytes(out, "\",firmware=\"", 12);
  // Until the version is reported the label stays empty, but the sample is still written with the
  // device.
  if (s->version.heard) out_label_chars(out, s->firmware);
  out_bytes(out, "\"} 1\n", 5);
}

// Nothing here depends on the staleness limit: counts and times stay true however long the
// receiver has been silent, and a reader can work out the age from a timestamp.
void link(const MON_STATE* s, uint32_t now_ms, double now_wall_s, TEXT_OUT* out) {
  gauge(out, "rowa_link_connected", "1 while the receiver's device is open, 0 while it is gone.",
        s->line.connected ? 1 : 0);
  counter(out, "rowa_link_losses_total", "Times the receiver's device went away.", s->line.losses);
  counter(out, "rowa_link_reconnects_total", "Times the receiver's device came back.", s->line.reconnects);
  counter(out, "rowa_received_bytes_total", "Bytes received from the receiver.", s->bytes);
  family(out, "rowa_received_packets_total", "counter", "Complete packets received, by report id.");
  char label[kPacketIdTextSize];
  for (int code = 0; code < kMonPrns; ++code) {
    // A report id never received gets no sample, so its series starts with its first packet rather
    // than at 0.
    if (!s->packets[code]) continue;
    packet_id_text(static_cast<uint8_t>(code), label);
    out_printf(out, "rowa_received_packets_total{report=\"%s\"} %llu\n", label, s->packets[code]);
  }
  counter(out, "rowa_sent_packets_total", "Packets sent to the receiver.", s->packets_sent);
  counter(out, "rowa_bad_length_packets_total", "Received packets whose length their report does not have.",
          s->bad_length);
  family(out, "rowa_uart_errors_total", "counter", "Errors of the serial line, by kind (real UARTs only).");
  out_printf(out, "rowa_uart_errors_total{kind=\"overrun\"} %u\n", s->line.overrun);
  out_printf(out, "rowa_uart_errors_total{kind=\"framing\"} %u\n", s->line.framing);
  out_printf(out, "rowa_uart_errors_total{kind=\"parity\"} %u\n", s->line.parity);
  family(out, "rowa_last_byte_timestamp_seconds", "gauge", "When the last byte came from the receiver.");
  // With no byte heard yet there is no time to give, and the family stays without a sample.
  if (s->last_byte.heard) {
    out_printf(out, "rowa_last_byte_timestamp_seconds %.3f\n", wall_of(s->last_byte, now_ms, now_wall_s));
  }
  family(out, "rowa_last_report_timestamp_seconds", "gauge", "When the last report of each id came.");
  for (int code = 0; code < kMonPrns; ++code) {
    if (!s->last_report[code].heard) continue;
    packet_id_text(static_cast<uint8_t>(code), label);
    out_printf(out, "rowa_last_report_timestamp_seconds{report=\"%s\"} %.3f\n", label,
               wall_of(s->last_report[code], now_ms, now_wall_s));
  }
}

void fix(const MON_STATE* s, uint32_t now_ms, double stale_s, TEXT_OUT* out) {
  // Judged by the last byte of any kind, not by a fix report: a receiver that talks but has no fix
  // shows 0, while a silent one shows no sample.
  const bool receiver_fresh = mon_fresh(s->last_byte, now_ms, stale_s);
  fresh_gauge(out, "rowa_fix_mode", "Dimensions of the current fix: 3, 2, or 0 for none.", receiver_fresh,
              mon_fix_dimensions(s, now_ms, stale_s));
  int tracked = 0;
  // Each satellite adds 1 only when it is marked tracked and that mark is itself fresh, so an old
  // mark does not keep the count up.
  for (const MON_SAT& sat : s->sat) tracked += sat.tracked && mon_fresh(sat.tracked_at, now_ms, stale_s);
  // Tells a true zero from not knowing. Fresh entries that all say untracked give 0; if every
  // entry is stale the sample is left out.
  bool any_tracking = false;
  for (const MON_SAT& sat : s->sat) any_tracking |= mon_fresh(sat.tracked_at, now_ms, stale_s);
  fresh_gauge(out, "rowa_satellites_tracked", "Satellites a channel tracks.", any_tracking, tracked);
  // One stamp covers the number used and all four dilutions, so they appear and vanish together.
  const bool sel = mon_fresh(s->selection, now_ms, stale_s);
  fresh_gauge(out, "rowa_satellites_used", "Satellites used in the fix.", sel, s->nused);
  fresh_gauge(out, "rowa_pdop", "Position dilution of precision.", sel, s->pdop);
  fresh_gauge(out, "rowa_hdop", "Horizontal dilution of precision.", sel, s->hdop);
  fresh_gauge(out, "rowa_vdop", "Vertical dilution of precision.", sel, s->vdop);
  fresh_gauge(out, "rowa_tdop", "Time dilution of precision.", sel, s->tdop);
  const bool pos = mon_fresh(s->position, now_ms, stale_s);
  fresh_gauge(out, "rowa_latitude_degrees", "Latitude of the newest fix, WGS-84.", pos, s->lat_deg);
  fresh_gauge(out, "rowa_longitude_degrees", "Longitude of the newest fix, WGS-84.", pos, s->lon_deg);
  fresh_gauge(out, "rowa_height_meters", "Height of the newest fix above the ellipsoid or the geoid, as set.", pos,
              s->height_m);
  // A week has 604800 seconds: week 2300 and 100 s into it give 1391040100. The constant is a
  // double, which keeps the product out of integer arithmetic, where week 3551 would already pass
  // a signed 32-bit range.
  fresh_gauge(out, "rowa_gps_time_seconds", "The receiver's newest GPS time, seconds since the GPS epoch.",
              mon_fresh(s->time, now_ms, stale_s), s->week_num * 604800.0 + s->time_of_week);
}

// Goes through the satellites once per family instead of writing all values of one satellite
// together, because the samples of a family must not be mixed with another's. Index 0 is skipped
// in each pass.
void satellites(const MON_STATE* s, uint32_t now_ms, double stale_s, TEXT_OUT* out) {
  family(out, "rowa_satellite_signal_level_amu", "gauge", "Signal level of each satellite, in the receiver's units.");
  for (int prn = 1; prn < kMonPrns; ++prn) {
    const MON_SAT& sat = s->sat[prn];
    // A level needs the satellite to be tracked still, even when the reading is fresh; elevation
    // and azimuth below need only a fresh look, so a satellite in view but untracked can have
    // those two alone.
    if (mon_fresh(sat.level, now_ms, stale_s) && sat.tracked) {
      out_printf(out, "rowa_satellite_signal_level_amu{prn=\"%d\"} %.9g\n", prn, sat.level_amu);
    }
  }
  family(out, "rowa_satellite_elevation_degrees", "gauge", "Elevation of each satellite above the horizon.");
  for (int prn = 1; prn < kMonPrns; ++prn) {
    if (mon_fresh(s->sat[prn].look, now_ms, stale_s)) {
      out_printf(out, "rowa_satellite_elevation_degrees{prn=\"%d\"} %.9g\n", prn, s->sat[prn].elev_deg);
    }
  }
  family(out, "rowa_satellite_azimuth_degrees", "gauge", "Azimuth of each satellite, from north through east.");
  for (int prn = 1; prn < kMonPrns; ++prn) {
    if (mon_fresh(s->sat[prn].look, now_ms, stale_s)) {
      out_printf(out, "rowa_satellite_azimuth_degrees{prn=\"%d\"} %.9g\n", prn, s->sat[prn].azim_deg);
    }
  }
  family(out, "rowa_satellite_used", "gauge", "1 for a satellite used in the fix, 0 for one only tracked.");
  // Without a fresh selection, used and unused cannot be told apart, so no satellite is given a 0.
  // This return ends the function, so a family added after it would be lost whenever the selection
  // is stale.
  if (!mon_fresh(s->selection, now_ms, stale_s)) return;
  for (int prn = 1; prn < kMonPrns; ++prn) {
    const MON_SAT& sat = s->sat[prn];
    const bool used = mon_used(s, static_cast<uint8_t>(prn));
    // A satellite in the selection is listed even if its tracking mark has gone stale; the others
    // need a fresh one.
    if (used || (sat.tracked && mon_fresh(sat.tracked_at, now_ms, stale_s))) {
      out_printf(out, "rowa_satellite_used{prn=\"%d\"} %d\n", prn, used ? 1 : 0);
    }
  }
}

void receiver_status(const MON_STATE* s, uint32_t now_ms, double stale_s, TEXT_OUT* out) {
  // Zero is a meaningful status code, so a stale report must leave the sample out rather than fall
  // back to 0.
  const bool health = mon_fresh(s->health, now_ms, stale_s);
  fresh_gauge(out, "rowa_receiver_status_code", "The receiver's status code (0: doing fixes).", health, s->status_code);
  fresh_gauge(out, "rowa_receiver_error_flags", "The receiver's error bits (battery, antenna).", health, s->error_code);
  family(out, "rowa_receiver_machine_status_flags", "gauge", "The receiver's machine status bytes.");
  if (mon_fresh(s->machine, now_ms, stale_s)) {
    // Both bytes are given as plain numbers under one name, told apart by the label; the bits are
    // left for the reader to take apart.
    out_printf(out, "rowa_receiver_machine_status_flags{byte=\"1\"} %u\n", s->status_1);
    out_printf(out, "rowa_receiver_machine_status_flags{byte=\"2\"} %u\n", s->status_2);
  }
}

// These are the station's own figures, not the receiver's, so they are written without a freshness
// check.
void station(const MON_STATE* s, TEXT_OUT* out) {
  counter(out, "rowa_log_written_bytes_total", "Bytes written into the raw logs.", s->log.bytes_written);
  counter(out, "rowa_log_write_errors_total", "Writes into the raw logs that failed.", s->log.write_errors);
  family(out, "rowa_log_file_info", "gauge", "The raw log file being written.");
  // An empty name means there is no log to show, and the sample is left out.
  if (s->log.current[0]) {
    out_bytes(out, "rowa_log_file_info{name=\"", 25);
    out_label_chars(out, s->log.current);
    out_bytes(out, "\"} 1\n", 5);
  }
  gauge(out, "rowa_consoles_attached", "Consoles attached to the station.", s->consoles);
  counter(out, "rowa_consoles_dropped_total", "Consoles dropped for falling behind.", s->consoles_dropped);
}

}  // namespace

// All parts share the same present time, so values of one scrape are judged fresh or stale at a
// single moment. No part checks whether the output ran full; that is left to the caller.
void metrics_text(const MON_STATE* s, uint32_t now_ms, double now_wall_s, double stale_s, TEXT_OUT* out) {
  info(s, out);
  link(s, now_ms, now_wall_s, out);
  fix(s, now_ms, stale_s, out);
  satellites(s, now_ms, stale_s, out);
  receiver_status(s, now_ms, stale_s, out);
  station(s, out);
}
