// Navigation settings as the receiver reports them. Codes past the end of a
// text table show the fallback text given with each lookup.

#include "display/rpt_nav_settings.h"

#include "display/angles.h"
#include "display/formatter.h"
#include "display/text_tables.h"
#include "protocol/parser.h"

static const char* enabled_text(int on) { return on ? "enabled" : "disabled"; }

void rpt_operating_parameters(const ROWAPKT* rpt) {
  uint8_t dyn_code;
  float el_mask, snr_mask, dop_mask, dop_switch;
  if (rpt_0x4C(rpt, &dyn_code, &el_mask, &snr_mask, &dop_mask, &dop_switch)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nOperating Parameters:");
  rpt_printf("\n     Dynamics code = %d %s", dyn_code, table_text(dyn_text, dyn_code, "unknown dynamics code"));
  rpt_printf("\n     Elevation mask = %.2f\xF8", el_mask * kDegPerRad);
  rpt_printf("\n     SNR mask = %.2f", snr_mask);
  rpt_printf("\n     DOP mask = %.2f", dop_mask);
  rpt_printf("\n     DOP switch = %.2f", dop_switch);
}

void show_pv_operation(const ROWAPKT* rpt) {
  uint8_t dyn_switch, static_switch, alt_switch, extra;
  if (rpt_0x70(rpt, &dyn_switch, &static_switch, &alt_switch, &extra)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nFilter status:");
  // The static filter only works under the dynamic one, so its switch is
  // reported only while the dynamic filter is on.
  if (dyn_switch == 0) {
    rpt_printf("\n   PV filter disabled");
  } else {
    rpt_printf("\n   PV dynamic filter %s", "enabled");
    rpt_printf("\n   PV static filter %s", enabled_text(static_switch));
  }
  rpt_printf("\n   Altitude filter %s", enabled_text(alt_switch));
}

void show_pos_filter(const ROWAPKT* rpt) {
  int16_t pf;
  ROWA_POS_FILT_PARMS params;
  if (rpt_0x72(rpt, &pf, &params)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nPosition filter %s (%d)", enabled_text(pf & 1), pf);
  rpt_printf("\n   float 1: %.5f", params.flt1);
  rpt_printf("\n   byte 1 : %d", params.chr1);
  rpt_printf("\n   byte 2 : %d", params.chr2);
  rpt_printf("\n   byte 3 : %d", params.chr3);
  rpt_printf("\n   byte 4 : %d", params.chr4);
  rpt_printf("\n   float 2: %.3f", params.flt2);
  rpt_printf("\n   float 3: %.0f", params.flt3);
  rpt_printf("\n   float 4: %.3f", params.flt4);
  rpt_printf("\n   float 5: %.0f", params.flt5);
  rpt_printf("\n   byte 5 : %d %s", params.chr5, params.chr5 == 255 ? "static filter disabled" : "");
}

void show_altitude_filter(const ROWAPKT* rpt) {
  float alt_filter_parm;
  if (rpt_0x74(rpt, &alt_filter_parm)) {
    parsed = 2;
    return;
  }
  // The receiver sends exactly -1.0 for a disabled filter.
  if (alt_filter_parm == -1.0f) {
    rpt_printf("\nAltitude filter disabled");
  } else {
    rpt_printf("\nAlt filter max N = %4.0f fixes", alt_filter_parm);
  }
}

void rpt_DGPS_maxage(const ROWAPKT* rpt) {
  int16_t maxage;
  if (rpt_0x78(rpt, &maxage)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nDifferential Correction Max Age: %3d sec", maxage);
}

void rpt_DGPS_position_mode(const ROWAPKT* rpt) {
  uint8_t diff_mode;
  if (rpt_0x82(rpt, &diff_mode)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nFix is%s DGPS-corrected (%s mode)  (%d)", (diff_mode & 1) ? "" : " not",
             (diff_mode & 2) ? "auto" : "manual", diff_mode);
}

void rpt_vorlank_rcvr_config(const ROWAPKT* rpt) {
  ROWA_RCVR_CFG RowaxBB;
  if (rpt_0xBB(rpt, &RowaxBB)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nVorlank receiver configuration parameters (subcode %d):", RowaxBB.bSubcode);
  rpt_printf("\n   operating mode:      %s", table_text(pos_fix_text, RowaxBB.operating_mode, "unknown"));
  rpt_printf("\n   DGPS mode:           %s", table_text(dgps_mode_text2, RowaxBB.dgps_mode, "unknown"));
  rpt_printf("\n   dynamics:            %s", table_text(dyn_text, RowaxBB.dyn_code, "unknown"));
  rpt_printf("\n   elev angle mask:     %g deg", RowaxBB.elev_mask * kDegPerRad);
  rpt_printf("\n   SNR mask:            %g AMU", RowaxBB.cno_mask);
  rpt_printf("\n   DOP mask:            %g", RowaxBB.dop_mask);
  rpt_printf("\n   DOP switch:          %g", RowaxBB.dop_switch);
  rpt_printf("\n   DGPS age limit:      %u sec", static_cast<unsigned>(RowaxBB.dgps_age_limit));
}

void rpt_8F15(const ROWAPKT* rpt) {
  int16_t datum_idx;
  double datum_coeffs[5];
  if (rpt_0x8F15(rpt, &datum_idx, datum_coeffs)) {
    parsed = 2;
    return;
  }
  if (datum_idx == -1) {
    rpt_printf("\nUser-Entered Datum:");
  } else if (datum_idx == 0) {
    rpt_printf("\nWGS-84 datum, Index 0 ");
  } else {
    rpt_printf("\nStandard Datum, Index %3d ", datum_idx);
  }
  rpt_printf("\n   dx        = %6.1f", datum_coeffs[0]);
  rpt_printf("\n   dy        = %6.1f", datum_coeffs[1]);
  rpt_printf("\n   dz        = %6.1f", datum_coeffs[2]);
  rpt_printf("\n   a-axis    = %10.3f", datum_coeffs[3]);
  rpt_printf("\n   e-squared = %16.14f", datum_coeffs[4]);
}

void rpt_8F19(const ROWAPKT* rpt) {
  int16_t UTM_enabled;
  if (rpt_0x8F19(rpt, &UTM_enabled)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nUTM Position Output is %s", UTM_enabled ? "Enabled" : "Disabled");
}
