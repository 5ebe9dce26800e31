// Navigation settings as the receiver reports them. Codes past the end of a
// text table show the fallback text given with each lookup.

#include "display/rpt_nav_settings.h"

#include "display/angles.h"
#include "display/text_tables.h"
#include "protocol/unpack.h"

namespace {

// Takes an int so that byte switches and a masked bit such as pf & 1 can both be passed; any
// nonzero value counts as enabled.
const char* enabled_text(int on) { return on ? "enabled" : "disabled"; }

// The elevation mask is in radians, as received; text and JSON convert it to degrees for output.
struct OPERATING_PARAMETERS {
  uint8_t dyn_code;
  float el_mask, snr_mask, dop_mask, dop_switch;
};

int unpack(const ROWAPKT* rpt, OPERATING_PARAMETERS* r) {
  return rpt_0x4C(rpt, &r->dyn_code, &r->el_mask, &r->snr_mask, &r->dop_mask, &r->dop_switch);
}

void text(const OPERATING_PARAMETERS& r) {
  rpt_printf("\nOperating Parameters:");
  rpt_printf("\n     Dynamics code = %d %s", r.dyn_code, table_text(dyn_text, r.dyn_code, "unknown dynamics code"));
  // \xF8 is the degree sign in code page 437. A hex escape takes in every hex digit that follows
  // it, so text added after it must not begin with 0-9 or a-f in either case. A mask of 0.0873 rad
  // prints as 5.00.
  rpt_printf("\n     Elevation mask = %.2f\xF8", r.el_mask * kDegPerRad);
  rpt_printf("\n     SNR mask = %.2f", r.snr_mask);
  rpt_printf("\n     DOP mask = %.2f", r.dop_mask);
  rpt_printf("\n     DOP switch = %.2f", r.dop_switch);
}

void json(const OPERATING_PARAMETERS& r, JSON_LINE* out) {
  json_uint(out, "dyn_code", r.dyn_code);
  json_label(out, "dyn_code_text", table_text(dyn_text, r.dyn_code, "unknown dynamics code"));
  json_scaled(out, "el_mask_rad", "el_mask_deg", r.el_mask, kDegPerRad);
  json_float(out, "snr_mask", r.snr_mask);
  json_float(out, "dop_mask", r.dop_mask);
  json_float(out, "dop_switch", r.dop_switch);
}

struct PV_OPERATION {
  uint8_t dyn_switch, static_switch, alt_switch, extra;
};

int unpack(const ROWAPKT* rpt, PV_OPERATION* r) {
  return rpt_0x70(rpt, &r->dyn_switch, &r->static_switch, &r->alt_switch, &r->extra);
}

// With dyn_switch 0 and static_switch 1 the window says just "PV filter disabled", and the static
// switch is not mentioned. The altitude filter has its own switch and is reported in both cases.
void text(const PV_OPERATION& r) {
  rpt_printf("\nFilter status:");
  // The static filter only works under the dynamic one, so its switch is
  // reported only while the dynamic filter is on.
  if (r.dyn_switch == 0) {
    rpt_printf("\n   PV filter disabled");
  } else {
    rpt_printf("\n   PV dynamic filter %s", "enabled");
    rpt_printf("\n   PV static filter %s", enabled_text(r.static_switch));
  }
  rpt_printf("\n   Altitude filter %s", enabled_text(r.alt_switch));
}

// Writes all four bytes as received, so a static switch hidden in the window, and the extra byte,
// can still be read here.
void json(const PV_OPERATION& r, JSON_LINE* out) {
  json_uint(out, "dyn_switch", r.dyn_switch);
  json_uint(out, "static_switch", r.static_switch);
  json_uint(out, "alt_switch", r.alt_switch);
  json_uint(out, "extra", r.extra);
}

struct POS_FILTER {
  int16_t pf;
  ROWA_POS_FILT_PARMS params;
};

int unpack(const ROWAPKT* rpt, POS_FILTER* r) { return rpt_0x72(rpt, &r->pf, &r->params); }

// Only bit 0 of pf decides enabled or disabled, and the whole number follows in brackets: 3 shows
// "enabled (3)" and 2 shows "disabled (2)". The parameters keep neutral labels numbered like their
// fields.
void text(const POS_FILTER& r) {
  const ROWA_POS_FILT_PARMS& params = r.params;
  rpt_printf("\nPosition filter %s (%d)", enabled_text(r.pf & 1), r.pf);
  rpt_printf("\n   float 1: %.5f", params.flt1);
  rpt_printf("\n   byte 1 : %d", params.chr1);
  rpt_printf("\n   byte 2 : %d", params.chr2);
  rpt_printf("\n   byte 3 : %d", params.chr3);
  rpt_printf("\n   byte 4 : %d", params.chr4);
  rpt_printf("\n   float 2: %.3f", params.flt2);
  rpt_printf("\n   float 3: %.0f", params.flt3);
  rpt_printf("\n   float 4: %.3f", params.flt4);
  rpt_printf("\n   float 5: %.0f", params.flt5);
  // The value 255 of the last byte gets a note that the static filter is off; other values print
  // as the bare number.
  rpt_printf("\n   byte 5 : %d %s", params.chr5, params.chr5 == 255 ? "static filter disabled" : "");
}

void json(const POS_FILTER& r, JSON_LINE* out) {
  const ROWA_POS_FILT_PARMS& p = r.params;
  json_int(out, "pf", r.pf);
  // Same bit test as in the text, so both outputs agree on the state; "pf" keeps the remaining
  // bits.
  json_bool(out, "enabled", r.pf & 1);
  json_float(out, "flt1", p.flt1);
  json_uint(out, "chr1", p.chr1);
  json_uint(out, "chr2", p.chr2);
  json_uint(out, "chr3", p.chr3);
  json_uint(out, "chr4", p.chr4);
  json_float(out, "flt2", p.flt2);
  json_float(out, "flt3", p.flt3);
  json_float(out, "flt4", p.flt4);
  json_float(out, "flt5", p.flt5);
  json_uint(out, "chr5", p.chr5);
}

struct ALTITUDE_FILTER {
  float alt_filter_parm;
};

int unpack(const ROWAPKT* rpt, ALTITUDE_FILTER* r) { return rpt_0x74(rpt, &r->alt_filter_parm); }

// The receiver sends exactly -1.0 for a disabled filter.
bool alt_filter_disabled(float parm) { return parm == -1.0f; }

void text(const ALTITUDE_FILTER& r) {
  // An exact comparison works because -1.0 has an exact float representation. Another negative
  // value, such as -2, is not taken as disabled and prints as a number of fixes.
  if (alt_filter_disabled(r.alt_filter_parm)) {
    rpt_printf("\nAltitude filter disabled");
  } else {
    rpt_printf("\nAlt filter max N = %4.0f fixes", r.alt_filter_parm);
  }
}

void json(const ALTITUDE_FILTER& r, JSON_LINE* out) {
  json_float(out, "alt_filter_parm", r.alt_filter_parm);
  // The state is derived with the same test as the text, so a reader of the JSON need not know
  // about the -1.0 marker, which still appears in alt_filter_parm.
  json_bool(out, "enabled", !alt_filter_disabled(r.alt_filter_parm));
}

struct DGPS_MAXAGE {
  int16_t maxage;
};

int unpack(const ROWAPKT* rpt, DGPS_MAXAGE* r) { return rpt_0x78(rpt, &r->maxage); }

void text(const DGPS_MAXAGE& r) { rpt_printf("\nDifferential Correction Max Age: %3d sec", r.maxage); }

void json(const DGPS_MAXAGE& r, JSON_LINE* out) { json_int(out, "maxage_s", r.maxage); }

struct DGPS_POSITION_MODE {
  uint8_t diff_mode;
};

int unpack(const ROWAPKT* rpt, DGPS_POSITION_MODE* r) { return rpt_0x82(rpt, &r->diff_mode); }

// Two independent bits: 1 tells whether the fix is corrected, 2 whether the mode is auto or
// manual. So 2 reads "Fix is not DGPS-corrected (auto mode)  (2)" and 3 reads "Fix is
// DGPS-corrected (auto mode)  (3)".
void text(const DGPS_POSITION_MODE& r) {
  rpt_printf("\nFix is%s DGPS-corrected (%s mode)  (%d)", (r.diff_mode & 1) ? "" : " not",
             (r.diff_mode & 2) ? "auto" : "manual", r.diff_mode);
}

void json(const DGPS_POSITION_MODE& r, JSON_LINE* out) {
  json_uint(out, "diff_mode", r.diff_mode);
  json_bool(out, "dgps_corrected", r.diff_mode & 1);
  json_str(out, "mode_text", (r.diff_mode & 2) ? "auto" : "manual");
}

// Wraps the protocol structure in a local type, so that unpack, text and json overload on it as on
// the other records.
struct RCVR_CONFIG {
  ROWA_RCVR_CFG RowaxBB;
};

int unpack(const ROWAPKT* rpt, RCVR_CONFIG* r) { return rpt_0xBB(rpt, &r->RowaxBB); }

// The three codes are shown by their table text alone, so an unlisted code reads "unknown" without
// its number. The number is in the JSON output, as is trackmode, which has no line here.
void text(const RCVR_CONFIG& r) {
  const ROWA_RCVR_CFG& c = r.RowaxBB;
  rpt_printf("\nVorlank receiver configuration parameters (subcode %d):", c.bSubcode);
  rpt_printf("\n   operating mode:      %s", table_text(pos_fix_text, c.operating_mode, "unknown"));
  rpt_printf("\n   DGPS mode:           %s", table_text(dgps_mode_text2, c.dgps_mode, "unknown"));
  rpt_printf("\n   dynamics:            %s", table_text(dyn_text, c.dyn_code, "unknown"));
  rpt_printf("\n   elev angle mask:     %g deg", c.elev_mask * kDegPerRad);
  rpt_printf("\n   SNR mask:            %g AMU", c.cno_mask);
  rpt_printf("\n   DOP mask:            %g", c.dop_mask);
  rpt_printf("\n   DOP switch:          %g", c.dop_switch);
  // The cast makes the argument match %u whatever integer type the field has, since a variable
  // argument list is not converted to fit the format.
  rpt_printf("\n   DGPS age limit:      %u sec", static_cast<unsigned>(c.dgps_age_limit));
}

void json(const RCVR_CONFIG& r, JSON_LINE* out) {
  const ROWA_RCVR_CFG& c = r.RowaxBB;
  json_uint(out, "subcode", c.bSubcode);
  json_uint(out, "operating_mode", c.operating_mode);
  json_label(out, "operating_mode_text", table_text(pos_fix_text, c.operating_mode, "unknown"));
  json_uint(out, "dgps_mode", c.dgps_mode);
  json_label(out, "dgps_mode_text", table_text(dgps_mode_text2, c.dgps_mode, "unknown"));
  json_uint(out, "dyn_code", c.dyn_code);
  json_label(out, "dyn_code_text", table_text(dyn_text, c.dyn_code, "unknown"));
  json_uint(out, "trackmode", c.trackmode);
  json_scaled(out, "elev_mask_rad", "elev_mask_deg", c.elev_mask, kDegPerRad);
  json_float(out, "cno_mask_amu", c.cno_mask);
  json_float(out, "dop_mask", c.dop_mask);
  json_float(out, "dop_switch", c.dop_switch);
  json_uint(out, "dgps_age_limit_s", c.dgps_age_limit);
}

// The order of the coefficients is fixed by how they are shown: dx, dy, dz, semi-major axis,
// eccentricity squared.
struct DATUM {
  int16_t datum_idx;
  double datum_coeffs[5];
};

int unpack(const ROWAPKT* rpt, DATUM* r) { return rpt_0x8F15(rpt, &r->datum_idx, r->datum_coeffs); }

// Index -1 stands for a datum entered by the user and 0 for WGS-84; any other index is shown as a
// standard datum with its number. The five coefficients follow in each case.
void text(const DATUM& r) {
  if (r.datum_idx == -1) {
    rpt_printf("\nUser-Entered Datum:");
  } else if (r.datum_idx == 0) {
    rpt_printf("\nWGS-84 datum, Index 0 ");
  } else {
    rpt_printf("\nStandard Datum, Index %3d ", r.datum_idx);
  }
  rpt_printf("\n   dx        = %6.1f", r.datum_coeffs[0]);
  rpt_printf("\n   dy        = %6.1f", r.datum_coeffs[1]);
  rpt_printf("\n   dz        = %6.1f", r.datum_coeffs[2]);
  rpt_printf("\n   a-axis    = %10.3f", r.datum_coeffs[3]);
  // Fourteen decimals are needed because the value is small and ellipsoids differ far behind the
  // point: for WGS-84 it is about 0.00669437999014, which fills the 16 columns exactly.
  rpt_printf("\n   e-squared = %16.14f", r.datum_coeffs[4]);
}

void json(const DATUM& r, JSON_LINE* out) {
  json_int(out, "datum_idx", r.datum_idx);
  json_double(out, "dx_m", r.datum_coeffs[0]);
  json_double(out, "dy_m", r.datum_coeffs[1]);
  json_double(out, "dz_m", r.datum_coeffs[2]);
  json_double(out, "a_axis_m", r.datum_coeffs[3]);
  json_double(out, "e_squared", r.datum_coeffs[4]);
}

struct UTM_OUTPUT {
  int16_t UTM_enabled;
};

int unpack(const ROWAPKT* rpt, UTM_OUTPUT* r) { return rpt_0x8F19(rpt, &r->UTM_enabled); }

void text(const UTM_OUTPUT& r) { rpt_printf("\nUTM Position Output is %s", r.UTM_enabled ? "Enabled" : "Disabled"); }

// The 16-bit value is reduced to a truth value, so any nonzero setting is written as true, in line
// with "Enabled" in the text.
void json(const UTM_OUTPUT& r, JSON_LINE* out) { json_bool(out, "utm_enabled", r.UTM_enabled); }

}  // namespace

// The settings are plain report kinds: with no position or time to pass on, their records need
// just unpack, text and json. The string is the "name" member of the JSON object.
const RPT_KIND rpt_operating_parameters = report_kind<OPERATING_PARAMETERS>("operating_parameters");
const RPT_KIND show_pv_operation = report_kind<PV_OPERATION>("filter_switches");
const RPT_KIND show_pos_filter = report_kind<POS_FILTER>("position_filter");
const RPT_KIND show_altitude_filter = report_kind<ALTITUDE_FILTER>("altitude_filter");
const RPT_KIND rpt_DGPS_maxage = report_kind<DGPS_MAXAGE>("dgps_max_age");
const RPT_KIND rpt_DGPS_position_mode = report_kind<DGPS_POSITION_MODE>("dgps_position_mode");
const RPT_KIND rpt_vorlank_rcvr_config = report_kind<RCVR_CONFIG>("receiver_configuration");
const RPT_KIND rpt_8F15 = report_kind<DATUM>("datum");
const RPT_KIND rpt_8F19 = report_kind<UTM_OUTPUT>("utm_output");
