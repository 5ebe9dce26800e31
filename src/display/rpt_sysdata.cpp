// GPS system data: almanac, almanac health page, ionosphere, UTC and
// ephemeris, as the system data report carries them and as the older
// single-purpose reports do. Values are shown as received, without units.

#include "display/rpt_sysdata.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "display/formatter.h"
#include "display/rowa_rpt.h"
#include "protocol/parser.h"

namespace {

// Names of the system data types, by type code.
const char* const datname[] = {
    "", "", "Almanac", "Health Page, T_oa, WN_oa", "Ionosphere", "UTC ", "Ephemeris",
};

constexpr uint8_t kOpAcknowledge = 1;
constexpr uint8_t kOpData = 2;
constexpr uint8_t kTypeAlmanac = 2;
constexpr uint8_t kTypeHealthPage = 3;
constexpr uint8_t kTypeIonosphere = 4;
constexpr uint8_t kTypeUtc = 5;
constexpr uint8_t kTypeEphemeris = 6;
constexpr int kHealthPageSvs = 32;

// Satellite health bytes, five satellites to a line under their heading.
void show_health_page(const uint8_t* sv_health) {
  rpt_printf("\nAlmanac health page:");
  for (int i = 0; i < kHealthPageSvs; ++i) {
    if (i % 5 == 0) rpt_newline();
    rpt_printf("    SV%02d  %2X", i + 1, sv_health[i]);
  }
}

void show_utc(double A_0, float A_1, int16_t delta_t_LS, float t_ot, int16_t WN_t, int16_t WN_LSF, int16_t DN,
              int16_t delta_t_LSF) {
  rpt_printf("\n   A_0         = %g  ", A_0);
  rpt_printf("\n   A_1         = %g  ", A_1);
  rpt_printf("\n   delta_t_LS  = %d  ", delta_t_LS);
  rpt_printf("\n   t_ot        = %.0f  ", t_ot);
  rpt_printf("\n   WN_t        = %d  ", WN_t);
  rpt_printf("\n   WN_LSF      = %d  ", WN_LSF);
  rpt_printf("\n   DN          = %d  ", DN);
  rpt_printf("\n   delta_t_LSF = %d  ", delta_t_LSF);
}

void show_almanac(const uint8_t* data_packet) {
  ALM_INFO almanac;
  std::memcpy(&almanac, data_packet, sizeof almanac);
  const ALM_INFO& a = almanac;
  rpt_printf("\n   t_oa_raw = % -12d    SV_hlth  = % -12d  ", a.t_oa_raw, a.SV_health);
  rpt_printf("\n   e        = % -12g    t_oa     = % -12g  ", a.e, a.t_oa);
  rpt_printf("\n   i_0      = % -12g    OMEGADOT = % -12g  ", a.i_0, a.OMEGADOT);
  rpt_printf("\n   sqrt_A   = % -12g    OMEGA_0  = % -12g  ", a.sqrt_A, a.OMEGA_0);
  rpt_printf("\n   omega    = % -12g    M_0      = % -12g  ", a.omega, a.M_0);
  rpt_printf("\n   a_f0     = % -12g    a_f1     = % -12g  ", a.a_f0, a.a_f1);
  rpt_printf("\n   Axis     = % -12g    n        = % -12g  ", a.Axis, a.n);
  rpt_printf("\n   OMEGA_n  = % -12g    ODOT_n   = % -12g  ", a.OMEGA_n, a.ODOT_n);
  rpt_printf("\n   t_zc     = % -12g    weeknum  = % -12d  ", a.t_zc, a.weeknum);
  rpt_printf("\n   wn_oa    = % -12d", a.wn_oa);
}

// The page is the ALH_PARMS record followed by the current t_oa byte and the
// current wn_oa, a 16-bit value high byte first.
void show_health_page_record(const uint8_t* data_packet) {
  ALH_PARMS almh;
  std::memcpy(&almh, data_packet, sizeof almh);
  const uint8_t* extra = data_packet + sizeof almh;
  rpt_printf("\n   t_oa = %d, wn_oa&0xFF = %d  ", almh.t_oa, almh.WN_a);
  show_health_page(almh.SV_health);
  rpt_printf("\n   current t_oa = %d, wn_oa = %d  ", extra[0], bGetShort(extra + 1));
}

void show_ionosphere(const uint8_t* data_packet) {
  ION_INFO ionosphere;
  std::memcpy(&ionosphere, data_packet, sizeof ionosphere);
  const ION_INFO& ion = ionosphere;
  rpt_printf("\n   alpha_0 = % -12g  alpha_1 = % -12g ", ion.alpha_0, ion.alpha_1);
  rpt_printf("\n   alpha_2 = % -12g  alpha_3 = % -12g ", ion.alpha_2, ion.alpha_3);
  rpt_printf("\n   beta_0  = % -12g  beta_1  = % -12g  ", ion.beta_0, ion.beta_1);
  rpt_printf("\n   beta_2  = % -12g  beta_3  = % -12g  ", ion.beta_2, ion.beta_3);
}

void show_utc_record(const uint8_t* data_packet) {
  UTC_INFO utc;
  std::memcpy(&utc, data_packet, sizeof utc);
  show_utc(utc.A_0, utc.A_1, utc.delta_t_LS, utc.t_ot, utc.WN_t, utc.WN_LSF, utc.DN, utc.delta_t_LSF);
}

void show_ephemeris(const uint8_t* data_packet) {
  NAV_INFO nav_data;
  std::memcpy(&nav_data, data_packet, sizeof nav_data);
  const EPHEM_CLOCK& cdata = nav_data.ephclk;
  const EPHEM_ORBIT& edata = nav_data.ephorb;
  rpt_printf("\n     SV_PRN = % -12d .  t_ephem = % -12g . ", nav_data.sv_number, nav_data.t_ephem);
  rpt_printf("\n    weeknum = % -12d .   codeL2 = % -12d .  L2Pdata = % -12d", cdata.weeknum, cdata.codeL2,
             cdata.L2Pdata);
  rpt_printf("\n  SVacc_raw = % -12d .SV_health = % -12d .     IODC = % -12d", cdata.SVacc_raw, cdata.SV_health,
             cdata.IODC);
  rpt_printf("\n       T_GD = % -12g .     t_oc = % -12g .     a_f2 = % -12g", cdata.T_GD, cdata.t_oc, cdata.a_f2);
  rpt_printf("\n       a_f1 = % -12g .     a_f0 = % -12g .    SVacc = % -12g", cdata.a_f1, cdata.a_f0, cdata.SVacc);
  rpt_printf("\n       IODE = % -12d .fit_intvl = % -12d .     C_rs = % -12g", edata.IODE, edata.fit_interval,
             edata.C_rs);
  rpt_printf("\n    delta_n = % -12g .      M_0 = % -12g .     C_uc = % -12g", edata.delta_n, edata.M_0, edata.C_uc);
  rpt_printf("\n        ecc = % -12g .     C_us = % -12g .   sqrt_A = % -12g", edata.e, edata.C_us, edata.sqrt_A);
  rpt_printf("\n       t_oe = % -12g .     C_ic = % -12g .  OMEGA_0 = % -12g", edata.t_oe, edata.C_ic,
             edata.OMEGA_0);
  rpt_printf("\n       C_is = % -12g .      i_0 = % -12g .     C_rc = % -12g", edata.C_is, edata.i_0, edata.C_rc);
  rpt_printf("\n      omega = % -12g . OMEGADOT = % -12g .     IDOT = % -12g", edata.omega, edata.OMEGADOT,
             edata.IDOT);
  rpt_printf("\n       Axis = % -12g .        n = % -12g .    r1me2 = % -12g", edata.Axis, edata.n, edata.r1me2);
  rpt_printf("\n    OMEGA_n = % -12g .   ODOT_n = % -12g", edata.OMEGA_n, edata.ODOT_n);
}

bool valid_prn(uint8_t sv_prn) { return sv_prn >= 1 && sv_prn <= 32; }

}  // namespace

void rpt_GPS_system_data(const ROWAPKT* rpt) {
  uint8_t op_code, data_type, sv_prn, data_length;
  uint8_t data_packet[kSysDataBufSize];
  if (rpt_0x58(rpt, &op_code, &data_type, &sv_prn, &data_length, data_packet, sizeof data_packet)) {
    parsed = 2;
    return;
  }
  // Types past the name table are still shown by number in the brackets.
  const char* name = data_type < std::size(datname) ? datname[data_type] : "Unknown";
  rpt_printf("\nSystem data [%d]:  %s  SV%02d", data_type, name, sv_prn);
  if (op_code == kOpAcknowledge) {
    rpt_printf("  Acknowledgment");
    return;
  }
  if (op_code != kOpData) return;
  rpt_printf("  length = %d bytes", data_length);

  // The unpacker filled `data_packet` only for the types 2 to 6.
  switch (data_type) {
    case kTypeAlmanac:
      if (!valid_prn(sv_prn)) {
        rpt_printf("  Binary PRN invalid");
        return;
      }
      show_almanac(data_packet);
      break;
    case kTypeHealthPage:
      show_health_page_record(data_packet);
      break;
    case kTypeIonosphere:
      show_ionosphere(data_packet);
      break;
    case kTypeUtc:
      show_utc_record(data_packet);
      break;
    case kTypeEphemeris:
      if (!valid_prn(sv_prn)) {
        rpt_printf("  Binary PRN invalid");
        return;
      }
      show_ephemeris(data_packet);
      break;
    default:
      break;
  }
}

void rpt_almanac_data_page(const ROWAPKT* rpt) {
  uint8_t sv_prn;
  int16_t week_num;
  float t_zc, eccentricity, t_oa, i_0, OMEGA_dot, sqrt_A, OMEGA_0, omega, M_0;
  if (rpt_0x40(rpt, &sv_prn, &week_num, &t_zc, &eccentricity, &t_oa, &i_0, &OMEGA_dot, &sqrt_A, &OMEGA_0, &omega,
               &M_0)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nAlmanac for SV %02d", sv_prn);
  // show_time keeps one text, so each is used by its own line before the
  // next call.
  rpt_printf("\n       Captured:%15.0f %s", t_zc, show_time(t_zc));
  rpt_printf("\n           week:%15d", week_num);
  rpt_printf("\n   Eccentricity:%15g", eccentricity);
  rpt_printf("\n           T_oa:%15.0f %s", t_oa, show_time(t_oa));
  rpt_printf("\n            i 0:%15g", i_0);
  rpt_printf("\n      OMEGA dot:%15g", OMEGA_dot);
  rpt_printf("\n         sqrt A:%15g", sqrt_A);
  rpt_printf("\n        OMEGA 0:%15g", OMEGA_0);
  rpt_printf("\n          omega:%15g", omega);
  rpt_printf("\n            M 0:%15g", M_0);
}

void rpt_almanac_health_page(const ROWAPKT* rpt) {
  uint8_t sv_health[kHealthPageSvs];
  if (rpt_0x49(rpt, sv_health)) {
    parsed = 2;
    return;
  }
  show_health_page(sv_health);
}

void rpt_UTC_offset(const ROWAPKT* rpt) {
  double a0;
  float a1, time_of_data;
  int16_t dt_ls, wn_t, wn_lsf, dn, dt_lsf;
  if (rpt_0x4F(rpt, &a0, &a1, &time_of_data, &dt_ls, &wn_t, &wn_lsf, &dn, &dt_lsf)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nUTC Correction Data");
  show_utc(a0, a1, dt_ls, time_of_data, wn_t, wn_lsf, dn, dt_lsf);
}
