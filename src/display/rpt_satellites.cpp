// Per-satellite reports. The four table reports (0x5A, 0x5B, 0x5C, 0x85)
// write one row each; the dispatcher puts the heading above a run of them.

#include "display/rpt_satellites.h"

#include "display/angles.h"
#include "display/report_text.h"
#include "display/text_tables.h"
#include "protocol/unpack.h"

// A 0x47 report carries 5 bytes a satellite after its count byte, so the
// largest packet lists 51; room for all of them means every listed
// satellite is shown.
constexpr uint8_t kMaxSnrSvs = (kMaxPacketData - 1) / 5;

namespace {

// The two arrays run in parallel, with entry i of each belonging to the same satellite. Only the
// first nsvs entries carry data.
struct SNR_ALL_SVS {
  uint8_t nsvs;
  uint8_t sv_prn[kMaxSnrSvs];
  float snr[kMaxSnrSvs];
};

// The capacity goes along because the unpacker receives bare pointers and cannot tell the size of
// the arrays.
int unpack(const ROWAPKT* rpt, SNR_ALL_SVS* r) { return rpt_0x47(rpt, &r->nsvs, r->sv_prn, r->snr, kMaxSnrSvs); }

// The observer gets pointers into this record, with nsvs as their length. Neither `o` nor its hook
// is tested here, so the caller has to do that first.
void observe(const SNR_ALL_SVS& r, const RPT_OBSERVER* o) { o->signals(r.nsvs, r.sv_prn, r.snr); }

void text(const SNR_ALL_SVS& r) {
  rpt_printf("\nSNR for satellites: %d", r.nsvs);
  for (int i = 0; i < r.nsvs; ++i) rpt_printf("\n    SV %02d   %6.2f", r.sv_prn[i], r.snr[i]);
}

void json(const SNR_ALL_SVS& r, JSON_LINE* out) {
  json_uint(out, "nsvs", r.nsvs);
  json_array(out, "svs");
  // Each satellite becomes an object without a key inside the array. Every json_object needs its
  // own json_close, and the last one closes the array.
  for (int i = 0; i < r.nsvs; ++i) {
    json_object(out, nullptr);
    json_uint(out, "prn", r.sv_prn[i]);
    json_float(out, "snr", r.snr[i]);
    json_close(out);
  }
  json_close(out);
}

// status_code is indexed by PRN minus 1, so entry 0 belongs to satellite 1 and entry 31 to
// satellite 32.
struct SVS_ENABLED {
  uint8_t code_type;
  uint8_t status_code[32];
};

int unpack(const ROWAPKT* rpt, SVS_ENABLED* r) { return rpt_0x59(rpt, &r->code_type, r->status_code); }

// The list types the display has a heading for; others show nothing.
const char* list_title(uint8_t code_type) {
  if (code_type == 3) return "SVs Disabled";
  if (code_type == 6) return "SVs with Health Ignored";
  return nullptr;
}

void text(const SVS_ENABLED& r) {
  // The heading ends with a line feed so the PRN list starts on a line of
  // its own.
  const char* title = list_title(r.code_type);
  // An unlisted type leaves the window empty, although json() still writes the whole record for
  // it.
  if (!title) return;
  rpt_printf("\n%s:\n", title);
  bool any = false;
  for (int prn = 1; prn <= 32; ++prn) {
    // Any nonzero status puts the satellite on the list: a nonzero entry 4 prints " 05".
    if (r.status_code[prn - 1]) {
      rpt_printf(" %02d", prn);
      any = true;
    }
  }
  // Shows that the list was received and is empty, which a bare heading would leave open.
  if (!any) rpt_printf("None");
}

void json(const SVS_ENABLED& r, JSON_LINE* out) {
  json_uint(out, "code_type", r.code_type);
  const char* title = list_title(r.code_type);
  if (title) {
    json_str(out, "code_type_text", title);
  } else {
    // The key is written even without a heading, so readers find the same fields in every record
    // of this kind.
    json_null(out, "code_type_text");
  }
  json_array(out, "prns");
  for (int prn = 1; prn <= 32; ++prn) {
    // The PRNs are the window's list, written for every type, including those without a heading.
    if (r.status_code[prn - 1]) json_uint(out, nullptr, prn);
  }
  json_close(out);
  json_array(out, "status_code");
  // The list of PRNs only tells zero from nonzero, so all 32 status values follow in PRN order to
  // keep what it drops.
  for (uint8_t c : r.status_code) json_uint(out, nullptr, c);
  json_close(out);
}

// The time of fix is the only double here; the other measurements are floats.
struct RAW_MSMT {
  uint8_t sv_prn;
  float sample_length, signal_level, code_phase, Doppler;
  double time_of_fix;
};

int unpack(const ROWAPKT* rpt, RAW_MSMT* r) {
  return rpt_0x5A(rpt, &r->sv_prn, &r->sample_length, &r->signal_level, &r->code_phase, &r->Doppler, &r->time_of_fix);
}

void text(const RAW_MSMT& r) {
  // The time appears twice: as seconds from the full double, and as clock text from a value
  // narrowed to float. Near 600000 seconds a float moves in steps of 1/16 second, so the seconds
  // column is the more exact one.
  rpt_printf("\n   %02d %5.0f %7.1f %10.2f %10.2f %12.3f %s", r.sv_prn, r.sample_length, r.signal_level, r.code_phase,
             r.Doppler, r.time_of_fix, show_time(static_cast<float>(r.time_of_fix)));
}

void json(const RAW_MSMT& r, JSON_LINE* out) {
  json_uint(out, "sv_prn", r.sv_prn);
  json_float(out, "sample_length", r.sample_length);
  json_float(out, "signal_level", r.signal_level);
  json_float(out, "code_phase", r.code_phase);
  json_float(out, "doppler", r.Doppler);
  // The record holds a time but no week or offset of its own, so these constants are passed in
  // their place.
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

// The record has two times that are shown as clock text, which is why its row cannot be printed in
// one call.
struct SV_EPHEMERIS_STATUS {
  uint8_t sv_prn, sv_health, sv_iode, fit_interval_flag;
  float time_of_collection, time_of_eph, sv_accy;
};

int unpack(const ROWAPKT* rpt, SV_EPHEMERIS_STATUS* r) {
  return rpt_0x5B(rpt, &r->sv_prn, &r->sv_health, &r->sv_iode, &r->fit_interval_flag, &r->time_of_collection,
                  &r->time_of_eph, &r->sv_accy);
}

void text(const SV_EPHEMERIS_STATUS& r) {
  // show_time returns the same buffer every time, so the row is written in
  // two steps, each using its time text before the next one is made.
  rpt_printf("\n  SV%02d  %s   %2Xh     %2Xh ", r.sv_prn, show_time(r.time_of_collection), r.sv_health, r.sv_iode);
  // Continues the row begun above, so it must not start with a line feed.
  rpt_printf("%s   %1d   %4.1f", show_time(r.time_of_eph), r.fit_interval_flag, r.sv_accy);
}

void json(const SV_EPHEMERIS_STATUS& r, JSON_LINE* out) {
  json_uint(out, "sv_prn", r.sv_prn);
  // Only the collection time is written through json_time; the ephemeris time goes out as a plain
  // number of seconds.
  json_time(out, r.time_of_collection, kWeekOfClock, kOffsetOfClock);
  json_uint(out, "sv_health", r.sv_health);
  json_uint(out, "sv_iode", r.sv_iode);
  json_float(out, "time_of_eph_s", r.time_of_eph);
  json_uint(out, "fit_interval_flag", r.fit_interval_flag);
  json_float(out, "sv_accy", r.sv_accy);
}

// elev and azim are kept in radians, and each output converts them to degrees for itself.
struct SV_TRACKING_STATUS {
  uint8_t sv_prn, slot, chan, acq_flag, eph_flag, old_msmt_flag, integer_msec_flag, bad_data_flag, data_collect_flag;
  float signal_level, time_of_last_msmt, elev, azim;
};

int unpack(const ROWAPKT* rpt, SV_TRACKING_STATUS* r) {
  // The order of the arguments is the unpacker's, not that of the struct: the four late flags come
  // after the floats. The row in text() differs again and prints chan before slot.
  return rpt_0x5C(rpt, &r->sv_prn, &r->slot, &r->chan, &r->acq_flag, &r->eph_flag, &r->signal_level,
                  &r->time_of_last_msmt, &r->elev, &r->azim, &r->old_msmt_flag, &r->integer_msec_flag,
                  &r->bad_data_flag, &r->data_collect_flag);
}

void observe(const SV_TRACKING_STATUS& r, const RPT_OBSERVER* o) {
  // The angles are passed on in radians, as RPT_OBSERVER requires, so they must not be scaled
  // here.
  o->tracking(r.sv_prn, r.acq_flag, r.signal_level, r.elev, r.azim);
}

void text(const SV_TRACKING_STATUS& r) {
  // One show_time call makes a single print possible here. The angles are converted on the way: an
  // elevation of 0.7854 prints as 45.0.
  rpt_printf("\n SV%2d  %1d %1d  %1d   %1d   %4.1f  %s  %5.1f  %5.1f   %d    %d    %d    %d", r.sv_prn, r.chan, r.slot,
             r.acq_flag, r.eph_flag, r.signal_level, show_time(r.time_of_last_msmt), r.elev * kDegPerRad,
             r.azim * kDegPerRad, r.old_msmt_flag, r.integer_msec_flag, r.bad_data_flag, r.data_collect_flag);
}

void json(const SV_TRACKING_STATUS& r, JSON_LINE* out) {
  json_uint(out, "sv_prn", r.sv_prn);
  json_uint(out, "chan", r.chan);
  json_uint(out, "slot", r.slot);
  json_uint(out, "acq_flag", r.acq_flag);
  json_uint(out, "eph_flag", r.eph_flag);
  json_float(out, "signal_level", r.signal_level);
  json_time(out, r.time_of_last_msmt, kWeekOfClock, kOffsetOfClock);
  // Writes the angle under both keys, as received and multiplied by the factor, so readers need
  // not convert it.
  json_scaled(out, "elev_rad", "elev_deg", r.elev, kDegPerRad);
  json_scaled(out, "azim_rad", "azim_deg", r.azim, kDegPerRad);
  json_uint(out, "old_msmt_flag", r.old_msmt_flag);
  json_uint(out, "integer_msec_flag", r.integer_msec_flag);
  json_uint(out, "bad_data_flag", r.bad_data_flag);
  json_uint(out, "data_collect_flag", r.data_collect_flag);
}

// text and json read sv_prn up to nsvs, so they rely on unpack leaving a count of at most 8. A
// zero entry means no satellite.
struct ALLSV_SELECTION {
  uint8_t manual_mode, nsvs, ndim;
  uint8_t sv_prn[8];
  float pdop, hdop, vdop, tdop;
};

int unpack(const ROWAPKT* rpt, ALLSV_SELECTION* r) {
  return rpt_0x6D(rpt, &r->manual_mode, &r->nsvs, &r->ndim, r->sv_prn, &r->pdop, &r->hdop, &r->vdop, &r->tdop);
}

// Any nonzero mode counts as manual; the JSON record keeps the number itself.
const char* selection_mode(uint8_t manual_mode) { return manual_mode ? "Manual" : "Auto"; }

void observe(const ALLSV_SELECTION& r, const RPT_OBSERVER* o) {
  o->selection(r.manual_mode, r.nsvs, r.ndim, r.sv_prn, r.pdop, r.hdop, r.vdop, r.tdop);
}

void text(const ALLSV_SELECTION& r) {
  // The dimension code is one more than the dimension, so 4 shows as 3-D and 3 as 2-D.
  rpt_printf("\nMode: %d SV (%d-D, %s):", r.nsvs, r.ndim - 1, selection_mode(r.manual_mode));
  for (int i = 0; i < r.nsvs; ++i) {
    // Empty entries are skipped, so fewer PRNs than the count in the heading may follow it.
    if (r.sv_prn[i]) rpt_printf(" %02d", r.sv_prn[i]);
  }
  rpt_printf("\n      P, H, V, TDOP = %.2f, %.2f, %.2f, %.2f", r.pdop, r.hdop, r.vdop, r.tdop);
}

void json(const ALLSV_SELECTION& r, JSON_LINE* out) {
  json_uint(out, "manual_mode", r.manual_mode);
  json_str(out, "manual_mode_text", selection_mode(r.manual_mode));
  json_uint(out, "ndim", r.ndim);
  // Written as a signed number because a code of 0 gives -1.
  json_int(out, "fix_dimension", r.ndim - 1);
  json_uint(out, "nsvs", r.nsvs);
  json_array(out, "sv_prn");
  // Zero entries are kept here, unlike in the window, so the array has exactly nsvs elements.
  for (int i = 0; i < r.nsvs; ++i) json_uint(out, nullptr, r.sv_prn[i]);
  json_close(out);
  json_float(out, "pdop", r.pdop);
  json_float(out, "hdop", r.hdop);
  json_float(out, "vdop", r.vdop);
  json_float(out, "tdop", r.tdop);
}

struct FULL_MSMT_CONTROLS {
  uint8_t subcode, enable, interval;
};

int unpack(const ROWAPKT* rpt, FULL_MSMT_CONTROLS* r) { return rpt_0x6E(rpt, &r->subcode, &r->enable, &r->interval); }

void text(const FULL_MSMT_CONTROLS& r) {
  // While the packet is disabled its subcode and interval are not shown; json() writes them in
  // both cases. Subcode 1 with interval 5 reads "(6F-01) enabled with 5 sec interval".
  if (r.enable) {
    rpt_printf("\nFull msmt packet (6F-%02X) enabled with %d sec interval", r.subcode, r.interval);
  } else {
    rpt_printf("\nFull msmt packet disabled");
  }
}

void json(const FULL_MSMT_CONTROLS& r, JSON_LINE* out) {
  json_uint(out, "subcode", r.subcode);
  json_uint(out, "enable", r.enable);
  json_uint(out, "interval_s", r.interval);
}

// Wraps the protocol's message struct in a type local to this file, which the overloads here can
// be chosen by.
struct FULL_MSMT_PACKET {
  cph1_msg_struct cph1;
};

// The unpacker refuses more blocks than the record holds, so every block
// listed was unpacked.
int unpack(const ROWAPKT* rpt, FULL_MSMT_PACKET* r) { return rpt_0x6F01(rpt, &r->cph1); }

void text(const FULL_MSMT_PACKET& r) {
  const cph1_msg_struct& cph1 = r.cph1;
  // The receive time comes in milliseconds: 123456 becomes 123.456 seconds. The clock offset stays
  // in milliseconds.
  const double gtime = cph1.receive_time * 0.001;
  // The label reads 6E, the id of the control report that switches it on.
  rpt_printf("\n(6E-%02X)  Time = %.3f secs, off = %.3f msec, numsvs = %d", cph1.subcode, gtime, cph1.clock_offset,
             cph1.numsvs);
  for (int i = 0; i < cph1.numsvs; ++i) {
    const cph1_datablock_struct& db = cph1.db[i];
    // The signal strength counts quarters, so a raw 37 prints as 9.25. Elevation and azimuth are
    // left out of this row and appear only in the JSON record.
    rpt_printf("\n  *SV%02d (%02X) S %5.2f  PR %10.1f  Cph %12.2f  Dp %8.2f", db.prn, db.flagbyte,
               db.signal_strength * 0.25, db.pseudorange, db.carrier_phase, db.Doppler);
  }
}

void json(const FULL_MSMT_PACKET& r, JSON_LINE* out) {
  const cph1_msg_struct& cph1 = r.cph1;
  json_uint(out, "subcode", cph1.subcode);
  // The framing fields, here and at the end of the record, are written as received; the window
  // leaves them out.
  json_uint(out, "preamble", cph1.preamble);
  json_uint(out, "length", cph1.length);
  json_scaled(out, "receive_time_ms", "receive_time_s", cph1.receive_time, 0.001);
  json_double(out, "clock_offset_ms", cph1.clock_offset);
  json_uint(out, "numsvs", cph1.numsvs);
  json_array(out, "svs");
  for (int i = 0; i < cph1.numsvs; ++i) {
    const cph1_datablock_struct& db = cph1.db[i];
    json_object(out, nullptr);
    json_uint(out, "prn", db.prn);
    json_uint(out, "flagbyte", db.flagbyte);
    json_uint(out, "reserved", db.reserved);
    json_int(out, "elev", db.elev);
    json_int(out, "azim", db.azim);
    // The raw count is kept beside the scaled value, which is a quarter of it.
    json_uint(out, "signal_strength_raw", db.signal_strength);
    json_double(out, "signal_strength", db.signal_strength * 0.25);
    json_double(out, "pseudorange", db.pseudorange);
    json_double(out, "carrier_phase", db.carrier_phase);
    json_float(out, "doppler", db.Doppler);
    json_close(out);
  }
  json_close(out);
  json_uint(out, "checksum", cph1.checksum);
  json_uint(out, "postamble", cph1.postamble);
}

// iode1 and iode2 are shown side by side and not compared here; summary_status alone decides the
// status word.
struct DGPS_INFO {
  uint8_t sv_prn, summary_status, station_health, SV_UDRE_parm, iode1, iode2;
  float z_cnt_tow, range_corr, range_rate_corr, delta_range_corr;
};

int unpack(const ROWAPKT* rpt, DGPS_INFO* r) {
  return rpt_0x85(rpt, &r->sv_prn, &r->summary_status, &r->station_health, &r->SV_UDRE_parm, &r->iode1, &r->iode2,
                  &r->z_cnt_tow, &r->range_corr, &r->range_rate_corr, &r->delta_range_corr);
}

const char* summary_text(uint8_t summary_status) {
  // Indexed by summary_status, 0 to 5. Every text, the fallback included, is four characters wide
  // to keep the columns of the row aligned, hence the blank before "Age".
  static const char* const dm_text[6] = {"Good", "Delt", "StaH", " Age", "UDRE", "IODE"};
  return table_text(dm_text, summary_status, "Unkn");
}

void text(const DGPS_INFO& r) {
  rpt_printf("\n    %2d %2X=%s    %d    %d    %02X    %02X  %s %6.1f %6.1f %6.1f", r.sv_prn, r.summary_status,
             summary_text(r.summary_status), r.station_health, r.SV_UDRE_parm, r.iode1, r.iode2, show_time(r.z_cnt_tow),
             r.range_corr, r.range_rate_corr, r.delta_range_corr);
}

void json(const DGPS_INFO& r, JSON_LINE* out) {
  json_uint(out, "sv_prn", r.sv_prn);
  json_uint(out, "summary_status", r.summary_status);
  const char* t = summary_text(r.summary_status);
  // The blank that pads the table column has no place in a JSON value, so the pointer moves past
  // it: " Age" becomes "Age".
  json_str(out, "summary_status_text", t[0] == ' ' ? t + 1 : t);
  json_uint(out, "station_health", r.station_health);
  json_uint(out, "sv_udre_parm", r.SV_UDRE_parm);
  json_uint(out, "iode1", r.iode1);
  json_uint(out, "iode2", r.iode2);
  json_time(out, r.z_cnt_tow, kWeekOfClock, kOffsetOfClock);
  json_float(out, "range_corr", r.range_corr);
  json_float(out, "range_rate_corr", r.range_rate_corr);
  json_float(out, "delta_range_corr", r.delta_range_corr);
}

}  // namespace

// observed() adds the record's observe overload to the kind, so it fits only types that have one;
// in this file those are the signal, tracking and selection records.
const RPT_KIND rpt_SNR_all_SVs = observed<SNR_ALL_SVS>(report_kind<SNR_ALL_SVS>("signal_levels"));
const RPT_KIND rpt_SVs_enabled = report_kind<SVS_ENABLED>("satellite_list");
const RPT_KIND rpt_raw_msmt = report_kind<RAW_MSMT>("raw_measurement");
const RPT_KIND rpt_SV_ephemeris_status = report_kind<SV_EPHEMERIS_STATUS>("ephemeris_status");
const RPT_KIND rpt_SV_tracking_status =
    observed<SV_TRACKING_STATUS>(report_kind<SV_TRACKING_STATUS>("tracking_status"));
const RPT_KIND rpt_allSV_selection = observed<ALLSV_SELECTION>(report_kind<ALLSV_SELECTION>("satellite_selection"));
const RPT_KIND rpt_full_msmt_packet_controls = report_kind<FULL_MSMT_CONTROLS>("full_measurement_controls");
const RPT_KIND rpt_full_msmt_packet = report_kind<FULL_MSMT_PACKET>("full_measurement");
// As with the other kinds here, the extern declaration in the header gives this const object a
// name other files can link to.
const RPT_KIND rpt_dgps_info = report_kind<DGPS_INFO>("dgps_correction_status");
