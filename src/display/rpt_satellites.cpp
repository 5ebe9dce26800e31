// Per-satellite reports. The four table reports (0x5A, 0x5B, 0x5C, 0x85)
// write one row each; the dispatcher puts the heading above a run of them.

#include "display/rpt_satellites.h"

#include "display/angles.h"
#include "display/formatter.h"
#include "display/rowa_rpt.h"
#include "display/text_tables.h"
#include "protocol/parser.h"

// A 0x47 report carries 5 bytes a satellite after its count byte, so the
// largest packet lists 51; room for all of them means every listed
// satellite is shown.
constexpr uint8_t kMaxSnrSvs = (kMaxPacketData - 1) / 5;

void rpt_SNR_all_SVs(const ROWAPKT* rpt) {
  uint8_t nsvs;
  uint8_t sv_prn[kMaxSnrSvs];
  float snr[kMaxSnrSvs];
  if (rpt_0x47(rpt, &nsvs, sv_prn, snr, kMaxSnrSvs)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nSNR for satellites: %d", nsvs);
  for (int i = 0; i < nsvs; ++i) rpt_printf("\n    SV %02d   %6.2f", sv_prn[i], snr[i]);
}

void rpt_SVs_enabled(const ROWAPKT* rpt) {
  uint8_t code_type;
  uint8_t status_code[32];
  if (rpt_0x59(rpt, &code_type, status_code)) {
    parsed = 2;
    return;
  }
  // The heading ends with a line feed so the PRN list starts on a line of
  // its own; list types the display has no heading for show nothing.
  if (code_type == 3) {
    rpt_printf("\nSVs Disabled:\n");
  } else if (code_type == 6) {
    rpt_printf("\nSVs with Health Ignored:\n");
  } else {
    return;
  }
  bool any = false;
  for (int prn = 1; prn <= 32; ++prn) {
    if (status_code[prn - 1]) {
      rpt_printf(" %02d", prn);
      any = true;
    }
  }
  if (!any) rpt_printf("None");
}

void rpt_raw_msmt(const ROWAPKT* rpt) {
  uint8_t sv_prn;
  float sample_length, signal_level, code_phase, Doppler;
  double time_of_fix;
  if (rpt_0x5A(rpt, &sv_prn, &sample_length, &signal_level, &code_phase, &Doppler, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\n   %02d %5.0f %7.1f %10.2f %10.2f %12.3f %s", sv_prn, sample_length, signal_level, code_phase, Doppler,
             time_of_fix, show_time(static_cast<float>(time_of_fix)));
}

void rpt_SV_ephemeris_status(const ROWAPKT* rpt) {
  uint8_t sv_prn, sv_health, sv_iode, fit_interval_flag;
  float time_of_collection, time_of_eph, sv_accy;
  if (rpt_0x5B(rpt, &sv_prn, &sv_health, &sv_iode, &fit_interval_flag, &time_of_collection, &time_of_eph,
               &sv_accy)) {
    parsed = 2;
    return;
  }
  // show_time returns the same buffer every time, so the row is written in
  // two steps, each using its time text before the next one is made.
  rpt_printf("\n  SV%02d  %s   %2Xh     %2Xh ", sv_prn, show_time(time_of_collection), sv_health, sv_iode);
  rpt_printf("%s   %1d   %4.1f", show_time(time_of_eph), fit_interval_flag, sv_accy);
}

void rpt_SV_tracking_status(const ROWAPKT* rpt) {
  uint8_t sv_prn, slot, chan, acq_flag, eph_flag, old_msmt_flag, integer_msec_flag, bad_data_flag, data_collect_flag;
  float signal_level, time_of_last_msmt, elev, azim;
  if (rpt_0x5C(rpt, &sv_prn, &slot, &chan, &acq_flag, &eph_flag, &signal_level, &time_of_last_msmt, &elev, &azim,
               &old_msmt_flag, &integer_msec_flag, &bad_data_flag, &data_collect_flag)) {
    parsed = 2;
    return;
  }
  rpt_printf("\n SV%2d  %1d %1d  %1d   %1d   %4.1f  %s  %5.1f  %5.1f   %d    %d    %d    %d", sv_prn, chan, slot,
             acq_flag, eph_flag, signal_level, show_time(time_of_last_msmt), elev * kDegPerRad, azim * kDegPerRad,
             old_msmt_flag, integer_msec_flag, bad_data_flag, data_collect_flag);
}

void rpt_allSV_selection(const ROWAPKT* rpt) {
  uint8_t manual_mode, nsvs, ndim;
  uint8_t sv_prn[8];
  float pdop, hdop, vdop, tdop;
  if (rpt_0x6D(rpt, &manual_mode, &nsvs, &ndim, sv_prn, &pdop, &hdop, &vdop, &tdop)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nMode: %d SV (%d-D, %s):", nsvs, ndim - 1, manual_mode ? "Manual" : "Auto");
  for (int i = 0; i < nsvs; ++i) {
    if (sv_prn[i]) rpt_printf(" %02d", sv_prn[i]);
  }
  rpt_printf("\n      P, H, V, TDOP = %.2f, %.2f, %.2f, %.2f", pdop, hdop, vdop, tdop);
}

void rpt_full_msmt_packet_controls(const ROWAPKT* rpt) {
  uint8_t subcode, enable, interval;
  if (rpt_0x6E(rpt, &subcode, &enable, &interval)) {
    parsed = 2;
    return;
  }
  if (enable) {
    rpt_printf("\nFull msmt packet (6F-%02X) enabled with %d sec interval", subcode, interval);
  } else {
    rpt_printf("\nFull msmt packet disabled");
  }
}

void rpt_full_msmt_packet(const ROWAPKT* rpt) {
  // The unpacker refuses more blocks than the record holds, so every block
  // listed here was unpacked.
  cph1_msg_struct cph1;
  if (rpt_0x6F01(rpt, &cph1)) {
    parsed = 2;
    return;
  }
  const double gtime = cph1.receive_time * 0.001;
  // The label reads 6E, the id of the control report that switches it on.
  rpt_printf("\n(6E-%02X)  Time = %.3f secs, off = %.3f msec, numsvs = %d", cph1.subcode, gtime, cph1.clock_offset,
             cph1.numsvs);
  for (int i = 0; i < cph1.numsvs; ++i) {
    const cph1_datablock_struct& db = cph1.db[i];
    rpt_printf("\n  *SV%02d (%02X) S %5.2f  PR %10.1f  Cph %12.2f  Dp %8.2f", db.prn, db.flagbyte,
               db.signal_strength * 0.25, db.pseudorange, db.carrier_phase, db.Doppler);
  }
}

void rpt_dgps_info(const ROWAPKT* rpt) {
  static const char* const dm_text[6] = {"Good", "Delt", "StaH", " Age", "UDRE", "IODE"};
  uint8_t sv_prn, summary_status, station_health, SV_UDRE_parm, iode1, iode2;
  float z_cnt_tow, range_corr, range_rate_corr, delta_range_corr;
  if (rpt_0x85(rpt, &sv_prn, &summary_status, &station_health, &SV_UDRE_parm, &iode1, &iode2, &z_cnt_tow,
               &range_corr, &range_rate_corr, &delta_range_corr)) {
    parsed = 2;
    return;
  }
  rpt_printf("\n    %2d %2X=%s    %d    %d    %02X    %02X  %s %6.1f %6.1f %6.1f", sv_prn, summary_status,
             table_text(dm_text, summary_status, "Unkn"), station_health, SV_UDRE_parm, iode1, iode2,
             show_time(z_cnt_tow), range_corr, range_rate_corr, delta_range_corr);
}
