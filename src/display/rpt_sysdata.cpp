// GPS system data: almanac, almanac health page, ionosphere, UTC and
// ephemeris, as the system data report carries them and as the older
// single-purpose reports do. Values are shown as received, without units.

#include "display/rpt_sysdata.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "display/report_text.h"
#include "display/text_tables.h"
#include "protocol/unpack.h"

namespace {

// Names of the system data types, by type code.
const char* const datname[] = {
    "", "", "Almanac", "Health Page, T_oa, WN_oa", "Ionosphere", "UTC ", "Ephemeris",
};

// Of the operation codes, these two get special treatment: an acknowledgment ends the text after
// one line, and only a data report has its packet decoded.
constexpr uint8_t kOpAcknowledge = 1;
constexpr uint8_t kOpData = 2;
// The type codes are also positions in datname, so 2 must stay "Almanac" there and 6 "Ephemeris".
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
    // Breaks the line before satellites 1, 6, 11 and so on up to 31. The 32 entries make six full
    // lines and a last one with two.
    if (i % 5 == 0) rpt_newline();
    // The array counts from 0 and the satellites from 1, so sv_health[0] belongs to SV01. The
    // health byte is in hexadecimal.
    rpt_printf("    SV%02d  %2X", i + 1, sv_health[i]);
  }
}

// Shared by the system data record and the older UTC report, which keep these values in different
// types. Integers and floats convert into each other silently, so a call with swapped arguments
// compiles and prints wrong values.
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

// Copies the bytes into a real ALM_INFO instead of casting the pointer, as a byte buffer need not
// be aligned for floats. No byte order is changed here, so the packet must already have the
// record's layout in memory, and the caller must supply at least sizeof(ALM_INFO) bytes.
void show_almanac(const uint8_t* data_packet) {
  ALM_INFO almanac;
  std::memcpy(&almanac, data_packet, sizeof almanac);
  const ALM_INFO& a = almanac;
  // In "% -12d" the blank reserves a place for the sign and the minus aligns left, so 5 and -5
  // start their digits in the same column and the second column stays straight.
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
  // The extra bytes are found by the size of ALH_PARMS, so changing that struct, even its padding,
  // moves where they are read. Three bytes past the record must be present.
  const uint8_t* extra = data_packet + sizeof almh;
  rpt_printf("\n   t_oa = %d, wn_oa&0xFF = %d  ", almh.t_oa, almh.WN_a);
  show_health_page(almh.SV_health);
  // The week is put together from two bytes, not copied: 0x08 followed by 0x9A gives 0x089A =
  // 2202. The t_oa printed before the table comes from the page itself; this one is the separate
  // current value.
  rpt_printf("\n   current t_oa = %d, wn_oa = %d  ", extra[0], bGetShort(extra + 1));
}

void show_ionosphere(const uint8_t* data_packet) {
  ION_INFO ionosphere;
  // Copied for alignment, as in show_almanac; the eight coefficients are then read from the local
  // record.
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
  // Hands the fields over in show_utc's order, with delta_t_LS before t_ot.
  show_utc(utc.A_0, utc.A_1, utc.delta_t_LS, utc.t_ot, utc.WN_t, utc.WN_LSF, utc.DN, utc.delta_t_LSF);
}

// The record nests a clock part and an orbit part beside the satellite number and its time. Both
// are referenced inside the local copy, so the references are valid only within this function.
void show_ephemeris(const uint8_t* data_packet) {
  NAV_INFO nav_data;
  std::memcpy(&nav_data, data_packet, sizeof nav_data);
  const EPHEM_CLOCK& cdata = nav_data.ephclk;
  const EPHEM_ORBIT& edata = nav_data.ephorb;
  // Every value must match its conversion, %d for integers and %g for floating point. A field
  // whose type changes between the two needs its format changed as well.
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
  rpt_printf("\n       t_oe = % -12g .     C_ic = % -12g .  OMEGA_0 = % -12g", edata.t_oe, edata.C_ic, edata.OMEGA_0);
  rpt_printf("\n       C_is = % -12g .      i_0 = % -12g .     C_rc = % -12g", edata.C_is, edata.i_0, edata.C_rc);
  rpt_printf("\n      omega = % -12g . OMEGADOT = % -12g .     IDOT = % -12g", edata.omega, edata.OMEGADOT, edata.IDOT);
  rpt_printf("\n       Axis = % -12g .        n = % -12g .    r1me2 = % -12g", edata.Axis, edata.n, edata.r1me2);
  rpt_printf("\n    OMEGA_n = % -12g .   ODOT_n = % -12g", edata.OMEGA_n, edata.ODOT_n);
}

// Accepts PRN 1 to 32 inclusive. Both writers ask it before decoding a record that belongs to one
// satellite.
bool valid_prn(uint8_t sv_prn) { return sv_prn >= 1 && sv_prn <= 32; }

// The JSON members of the system data records, named after the records'
// fields and given as received.
void json_almanac(const uint8_t* data_packet, JSON_LINE* out) {
  // A local copy for the same alignment reason as in show_almanac. A field added to one of the two
  // writers has to be added to the other by hand.
  ALM_INFO a;
  std::memcpy(&a, data_packet, sizeof a);
  json_uint(out, "t_oa_raw", a.t_oa_raw);
  json_uint(out, "sv_health", a.SV_health);
  json_float(out, "e", a.e);
  json_float(out, "t_oa", a.t_oa);
  json_float(out, "i_0", a.i_0);
  json_float(out, "omegadot", a.OMEGADOT);
  json_float(out, "sqrt_a", a.sqrt_A);
  json_float(out, "omega_0", a.OMEGA_0);
  json_float(out, "omega", a.omega);
  json_float(out, "m_0", a.M_0);
  json_float(out, "a_f0", a.a_f0);
  json_float(out, "a_f1", a.a_f1);
  json_float(out, "axis", a.Axis);
  json_float(out, "n", a.n);
  json_float(out, "omega_n", a.OMEGA_n);
  json_float(out, "odot_n", a.ODOT_n);
  json_float(out, "t_zc", a.t_zc);
  json_int(out, "weeknum", a.weeknum);
  json_int(out, "wn_oa", a.wn_oa);
}

// Always writes 32 numbers, zeros included, because only the position tells the satellite: element
// 0 is SV 1 and element 31 is SV 32.
void json_health_list(const uint8_t* sv_health, JSON_LINE* out) {
  json_array(out, "sv_health");
  for (int i = 0; i < kHealthPageSvs; ++i) json_uint(out, nullptr, sv_health[i]);
  json_close(out);
}

void json_health_page_record(const uint8_t* data_packet, JSON_LINE* out) {
  ALH_PARMS almh;
  std::memcpy(&almh, data_packet, sizeof almh);
  // Uses the same offsets as show_health_page_record, so the two must change together.
  const uint8_t* extra = data_packet + sizeof almh;
  json_uint(out, "t_oa", almh.t_oa);
  json_uint(out, "wn_a", almh.WN_a);
  json_health_list(almh.SV_health, out);
  // The current values get keys of their own, since t_oa of the page is already a member of the
  // same object.
  json_uint(out, "current_t_oa", extra[0]);
  json_int(out, "current_wn_oa", bGetShort(extra + 1));
}

void json_ionosphere(const uint8_t* data_packet, JSON_LINE* out) {
  ION_INFO ion;
  std::memcpy(&ion, data_packet, sizeof ion);
  json_float(out, "alpha_0", ion.alpha_0);
  json_float(out, "alpha_1", ion.alpha_1);
  json_float(out, "alpha_2", ion.alpha_2);
  json_float(out, "alpha_3", ion.alpha_3);
  json_float(out, "beta_0", ion.beta_0);
  json_float(out, "beta_1", ion.beta_1);
  json_float(out, "beta_2", ion.beta_2);
  json_float(out, "beta_3", ion.beta_3);
}

void json_utc_record(const uint8_t* data_packet, JSON_LINE* out) {
  UTC_INFO utc;
  std::memcpy(&utc, data_packet, sizeof utc);
  // A_0 goes out through the double writer and A_1 through the float one, the same widths that
  // show_utc takes.
  json_double(out, "a_0", utc.A_0);
  json_float(out, "a_1", utc.A_1);
  json_int(out, "delta_t_ls", utc.delta_t_LS);
  json_float(out, "t_ot", utc.t_ot);
  json_int(out, "wn_t", utc.WN_t);
  json_int(out, "wn_lsf", utc.WN_LSF);
  json_int(out, "dn", utc.DN);
  json_int(out, "delta_t_lsf", utc.delta_t_LSF);
}

// Clock and orbit fields go side by side into one object without nesting, so a key may be used
// only once across both parts.
void json_ephemeris(const uint8_t* data_packet, JSON_LINE* out) {
  NAV_INFO nav_data;
  std::memcpy(&nav_data, data_packet, sizeof nav_data);
  const EPHEM_CLOCK& c = nav_data.ephclk;
  const EPHEM_ORBIT& o = nav_data.ephorb;
  json_int(out, "sv_number", nav_data.sv_number);
  json_float(out, "t_ephem", nav_data.t_ephem);
  json_int(out, "weeknum", c.weeknum);
  json_uint(out, "codel2", c.codeL2);
  json_uint(out, "l2pdata", c.L2Pdata);
  json_uint(out, "svacc_raw", c.SVacc_raw);
  json_uint(out, "sv_health", c.SV_health);
  json_int(out, "iodc", c.IODC);
  json_float(out, "t_gd", c.T_GD);
  json_float(out, "t_oc", c.t_oc);
  json_float(out, "a_f2", c.a_f2);
  json_float(out, "a_f1", c.a_f1);
  json_float(out, "a_f0", c.a_f0);
  json_float(out, "svacc", c.SVacc);
  json_uint(out, "iode", o.IODE);
  json_uint(out, "fit_interval", o.fit_interval);
  json_float(out, "c_rs", o.C_rs);
  json_float(out, "delta_n", o.delta_n);
  // Fields written with json_double alternate with json_float ones here; choosing the float writer
  // for a double would drop digits.
  json_double(out, "m_0", o.M_0);
  json_float(out, "c_uc", o.C_uc);
  json_double(out, "e", o.e);
  json_float(out, "c_us", o.C_us);
  json_double(out, "sqrt_a", o.sqrt_A);
  json_float(out, "t_oe", o.t_oe);
  json_float(out, "c_ic", o.C_ic);
  json_double(out, "omega_0", o.OMEGA_0);
  json_float(out, "c_is", o.C_is);
  json_double(out, "i_0", o.i_0);
  json_float(out, "c_rc", o.C_rc);
  json_double(out, "omega", o.omega);
  json_float(out, "omegadot", o.OMEGADOT);
  json_float(out, "idot", o.IDOT);
  json_double(out, "axis", o.Axis);
  json_double(out, "n", o.n);
  json_double(out, "r1me2", o.r1me2);
  json_double(out, "omega_n", o.OMEGA_n);
  json_double(out, "odot_n", o.ODOT_n);
}

// One system data type: its JSON member and the two writers of its record.
struct SYSDATA_TYPE {
  // Matched against the report's data_type, so it must be unique within the table; the first match
  // wins.
  uint8_t type;
  bool needs_prn;  // an almanac or ephemeris of PRN 0 or above 32 shows none
  // Name of the JSON object that wraps the record, not the text shown in the window.
  const char* key;
  // Both writers receive the bare packet without its length, so each relies on the unpacker having
  // filled the record for this type.
  void (*show)(const uint8_t* data_packet);
  void (*json)(const uint8_t* data_packet, JSON_LINE* out);
};

// Looked up by type code and not by position, so the rows may stand in any order. Supporting
// another type takes a row here, a name in datname and an unpacker that fills its record.
const SYSDATA_TYPE sysdata_types[] = {
    {kTypeAlmanac, true, "almanac", show_almanac, json_almanac},
    {kTypeHealthPage, false, "health_page", show_health_page_record, json_health_page_record},
    {kTypeIonosphere, false, "ionosphere", show_ionosphere, json_ionosphere},
    {kTypeUtc, false, "utc_parameters", show_utc_record, json_utc_record},
    {kTypeEphemeris, true, "ephemeris", show_ephemeris, json_ephemeris},
};

// Holds the packet undecoded; data_type decides later which record its bytes are read as.
struct GPS_SYSTEM_DATA {
  uint8_t op_code, data_type, sv_prn, data_length;
  uint8_t data_packet[kSysDataBufSize];
};

int unpack(const ROWAPKT* rpt, GPS_SYSTEM_DATA* r) {
  // Only a data report carries a length.
  r->data_length = 0;
  // The buffer size goes along as the limit for the copied packet.
  return rpt_0x58(rpt, &r->op_code, &r->data_type, &r->sv_prn, &r->data_length, r->data_packet, sizeof r->data_packet);
}

// Types past the name table are still shown by number in the brackets.
const char* sysdata_name(uint8_t data_type) { return table_text(datname, data_type, "Unknown"); }

// The unpacker filled `data_packet` only for a data report of types 2 to 6.
const SYSDATA_TYPE* sysdata_type(const GPS_SYSTEM_DATA& r) {
  // This test comes first because the packet holds nothing to decode for other operation codes,
  // even when data_type names a known type.
  if (r.op_code != kOpData) return nullptr;
  for (const SYSDATA_TYPE& t : sysdata_types) {
    if (t.type == r.data_type) return &t;
  }
  return nullptr;
}

// Prints as much as the report supports: the heading for any operation code, the length for data
// reports, and the record only for a known type with a usable PRN.
void text(const GPS_SYSTEM_DATA& r) {
  rpt_printf("\nSystem data [%d]:  %s  SV%02d", r.data_type, sysdata_name(r.data_type), r.sv_prn);
  if (r.op_code == kOpAcknowledge) {
    rpt_printf("  Acknowledgment");
    return;
  }
  if (r.op_code != kOpData) return;
  rpt_printf("  length = %d bytes", r.data_length);
  const SYSDATA_TYPE* t = sysdata_type(r);
  if (!t) return;
  // The PRN matters only to types that describe one satellite. An ionosphere report with PRN 0 is
  // therefore still shown, while an almanac with PRN 0 stops at the message.
  if (t->needs_prn && !valid_prn(r.sv_prn)) {
    rpt_printf("  Binary PRN invalid");
    return;
  }
  t->show(r.data_packet);
}

void json(const GPS_SYSTEM_DATA& r, JSON_LINE* out) {
  json_uint(out, "op_code", r.op_code);
  json_uint(out, "data_type", r.data_type);
  json_label(out, "data_type_text", sysdata_name(r.data_type));
  json_uint(out, "sv_prn", r.sv_prn);
  if (r.op_code == kOpData) {
    json_uint(out, "data_length", r.data_length);
  } else {
    // Null keeps "no length in this report" apart from a data report whose length is really 0.
    json_null(out, "data_length");
  }
  const SYSDATA_TYPE* t = sysdata_type(r);
  // Checked before the object is opened, so a record that can't be shown leaves its key out
  // altogether instead of giving an empty object. The raw op_code, data_type and sv_prn written
  // above still tell why.
  if (!t || (t->needs_prn && !valid_prn(r.sv_prn))) return;
  // The writer adds its members to the object opened here, so opening, writing and closing must
  // stay in this order.
  json_object(out, t->key);
  t->json(r.data_packet, out);
  json_close(out);
}

struct ALMANAC_DATA_PAGE {
  uint8_t sv_prn;
  int16_t week_num;
  float t_zc, eccentricity, t_oa, i_0, OMEGA_dot, sqrt_A, OMEGA_0, omega, M_0;
};

int unpack(const ROWAPKT* rpt, ALMANAC_DATA_PAGE* r) {
  // The nine float targets are interchangeable to the compiler, so only the argument order ties
  // each value to its field.
  return rpt_0x40(rpt, &r->sv_prn, &r->week_num, &r->t_zc, &r->eccentricity, &r->t_oa, &r->i_0, &r->OMEGA_dot,
                  &r->sqrt_A, &r->OMEGA_0, &r->omega, &r->M_0);
}

void text(const ALMANAC_DATA_PAGE& r) {
  rpt_printf("\nAlmanac for SV %02d", r.sv_prn);
  // show_time keeps one text, so each is used by its own line before the
  // next call.
  rpt_printf("\n       Captured:%15.0f %s", r.t_zc, show_time(r.t_zc));
  rpt_printf("\n           week:%15d", r.week_num);
  rpt_printf("\n   Eccentricity:%15g", r.eccentricity);
  rpt_printf("\n           T_oa:%15.0f %s", r.t_oa, show_time(r.t_oa));
  rpt_printf("\n            i 0:%15g", r.i_0);
  rpt_printf("\n      OMEGA dot:%15g", r.OMEGA_dot);
  rpt_printf("\n         sqrt A:%15g", r.sqrt_A);
  rpt_printf("\n        OMEGA 0:%15g", r.OMEGA_0);
  rpt_printf("\n          omega:%15g", r.omega);
  rpt_printf("\n            M 0:%15g", r.M_0);
}

void json(const ALMANAC_DATA_PAGE& r, JSON_LINE* out) {
  json_uint(out, "sv_prn", r.sv_prn);
  // The time of collection and its week.
  json_time(out, r.t_zc, r.week_num, kOffsetOfClock);
  json_float(out, "eccentricity", r.eccentricity);
  // Plain seconds here, whereas the window also shows the same value formatted by show_time.
  json_float(out, "t_oa_s", r.t_oa);
  json_float(out, "i_0", r.i_0);
  json_float(out, "omega_dot", r.OMEGA_dot);
  json_float(out, "sqrt_a", r.sqrt_A);
  json_float(out, "omega_0", r.OMEGA_0);
  json_float(out, "omega", r.omega);
  json_float(out, "m_0", r.M_0);
}

struct ALMANAC_HEALTH_PAGE {
  uint8_t sv_health[kHealthPageSvs];
};

// Passes no size, so the array must keep room for all 32 health bytes.
int unpack(const ROWAPKT* rpt, ALMANAC_HEALTH_PAGE* r) { return rpt_0x49(rpt, r->sv_health); }

// Same table as in the system data health page, but without the t_oa and week lines, which this
// record doesn't have.
void text(const ALMANAC_HEALTH_PAGE& r) { show_health_page(r.sv_health); }

void json(const ALMANAC_HEALTH_PAGE& r, JSON_LINE* out) { json_health_list(r.sv_health, out); }

// Holds the same eight quantities as the UTC record of the system data report, under other names
// and in another order.
struct UTC_OFFSET {
  double a0;
  float a1, time_of_data;
  int16_t dt_ls, wn_t, wn_lsf, dn, dt_lsf;
};

int unpack(const ROWAPKT* rpt, UTC_OFFSET* r) {
  return rpt_0x4F(rpt, &r->a0, &r->a1, &r->time_of_data, &r->dt_ls, &r->wn_t, &r->wn_lsf, &r->dn, &r->dt_lsf);
}

void text(const UTC_OFFSET& r) {
  rpt_printf("\nUTC Correction Data");
  // time_of_data moves behind dt_ls here, because show_utc expects the leap second count before
  // the reference time.
  show_utc(r.a0, r.a1, r.dt_ls, r.time_of_data, r.wn_t, r.wn_lsf, r.dn, r.dt_lsf);
}

void json(const UTC_OFFSET& r, JSON_LINE* out) {
  // The keys follow this record's own field names, so they differ from the system data form: "a0"
  // and "dt_ls" here, "a_0" and "delta_t_ls" there. A consumer of both has to know the two sets.
  json_double(out, "a0", r.a0);
  json_float(out, "a1", r.a1);
  json_int(out, "dt_ls", r.dt_ls);
  json_float(out, "time_of_data", r.time_of_data);
  json_int(out, "wn_t", r.wn_t);
  json_int(out, "wn_lsf", r.wn_lsf);
  json_int(out, "dn", r.dn);
  json_int(out, "dt_lsf", r.dt_lsf);
}

}  // namespace

// Each record type brings its own unpack, text and json overloads, and the string names the kind.
// "utc_parameters" is also the key of the nested object in system data reports, so the name alone
// doesn't tell which set of keys follows.
const RPT_KIND rpt_GPS_system_data = report_kind<GPS_SYSTEM_DATA>("system_data");
const RPT_KIND rpt_almanac_data_page = report_kind<ALMANAC_DATA_PAGE>("almanac_page");
const RPT_KIND rpt_almanac_health_page = report_kind<ALMANAC_HEALTH_PAGE>("almanac_health_page");
const RPT_KIND rpt_UTC_offset = report_kind<UTC_OFFSET>("utc_parameters");
