// System data report 0x58: a header of operation, data type and PRN, and for
// a data report one block whose layout depends on the data type. Each block
// is decoded into its record, which is then copied byte for byte into the
// caller's buffer, so the buffer needs no particular alignment.

#include <cstddef>
#include <cstring>

#include "protocol/unpack.h"

namespace {

constexpr uint8_t kOpData = 2;

// Records are cleared with memset before they are filled, so their padding
// reaches the caller's buffer as zeros and two copies of one block compare
// equal byte for byte.
template <class R>
void store_record(const R& rec, uint8_t* out) {
  std::memcpy(out, &rec, sizeof rec);
}

// Reads consecutive singles starting at `bp` into the listed fields of `rec`.
template <class R, size_t N>
void get_single_run(const uint8_t* bp, R& rec, float R::*const (&fields)[N]) {
  for (size_t i = 0; i < N; ++i) rec.*fields[i] = bGetSingle(bp + 4 * i);
}

void unpack_almanac(const uint8_t* d, uint8_t* out) {
  ALM_INFO a;
  std::memset(&a, 0, sizeof a);
  a.t_oa_raw = d[0];
  a.SV_health = d[1];
  // The singles follow the two bytes in declaration order, without gaps.
  static constexpr float ALM_INFO::*kSingles[] = {
      &ALM_INFO::e,       &ALM_INFO::t_oa,  &ALM_INFO::i_0,     &ALM_INFO::OMEGADOT, &ALM_INFO::sqrt_A,
      &ALM_INFO::OMEGA_0, &ALM_INFO::omega, &ALM_INFO::M_0,     &ALM_INFO::a_f0,     &ALM_INFO::a_f1,
      &ALM_INFO::Axis,    &ALM_INFO::n,     &ALM_INFO::OMEGA_n, &ALM_INFO::ODOT_n,   &ALM_INFO::t_zc,
  };
  get_single_run(d + 2, a, kSingles);
  a.weeknum = bGetShort(d + 62);
  a.wn_oa = bGetShort(d + 64);
  store_record(a, out);
}

// The health page travels as bytes only: ALH_PARMS is its first 34 bytes and
// the display reads the current t_oa and wn_oa from the 3 bytes after it.
constexpr int16_t kHealthPageLen = 37;
static_assert(sizeof(ALH_PARMS) + 3 == kHealthPageLen, "health page record must be its first 34 bytes");

void unpack_health_page(const uint8_t* d, uint8_t* out) { std::memcpy(out, d, kHealthPageLen); }

// The first 8 bytes of the ionosphere block are not used.
void unpack_ionosphere(const uint8_t* d, uint8_t* out) {
  ION_INFO ion;
  std::memset(&ion, 0, sizeof ion);
  static constexpr float ION_INFO::*kSingles[] = {
      &ION_INFO::alpha_0, &ION_INFO::alpha_1, &ION_INFO::alpha_2, &ION_INFO::alpha_3,
      &ION_INFO::beta_0,  &ION_INFO::beta_1,  &ION_INFO::beta_2,  &ION_INFO::beta_3,
  };
  get_single_run(d + 8, ion, kSingles);
  store_record(ion, out);
}

// The first 13 bytes of the UTC block are not used.
void unpack_utc(const uint8_t* d, uint8_t* out) {
  UTC_INFO u;
  std::memset(&u, 0, sizeof u);
  u.A_0 = bGetDouble(d + 13);
  u.A_1 = bGetSingle(d + 21);
  u.delta_t_LS = bGetShort(d + 25);
  u.t_ot = bGetSingle(d + 27);
  u.WN_t = bGetShort(d + 31);
  u.WN_LSF = bGetShort(d + 33);
  u.DN = bGetShort(d + 35);
  u.delta_t_LSF = bGetShort(d + 37);
  store_record(u, out);
}

void unpack_ephemeris(const uint8_t* d, uint8_t* out) {
  NAV_INFO nav;
  std::memset(&nav, 0, sizeof nav);
  nav.sv_number = d[0];  // an unsigned byte: 0xFF is PRN 255, not -1
  nav.t_ephem = bGetSingle(d + 1);

  EPHEM_CLOCK& c = nav.ephclk;
  c.weeknum = bGetShort(d + 5);
  c.codeL2 = d[7];
  c.L2Pdata = d[8];
  c.SVacc_raw = d[9];
  c.SV_health = d[10];
  c.IODC = bGetShort(d + 11);
  static constexpr float EPHEM_CLOCK::*kClockSingles[] = {
      &EPHEM_CLOCK::T_GD, &EPHEM_CLOCK::t_oc, &EPHEM_CLOCK::a_f2,
      &EPHEM_CLOCK::a_f1, &EPHEM_CLOCK::a_f0, &EPHEM_CLOCK::SVacc,
  };
  get_single_run(d + 13, c, kClockSingles);

  EPHEM_ORBIT& o = nav.ephorb;
  o.IODE = d[37];
  o.fit_interval = d[38];
  o.C_rs = bGetSingle(d + 39);
  o.delta_n = bGetSingle(d + 43);
  o.M_0 = bGetDouble(d + 47);
  o.C_uc = bGetSingle(d + 55);
  o.e = bGetDouble(d + 59);
  o.C_us = bGetSingle(d + 67);
  o.sqrt_A = bGetDouble(d + 71);
  o.t_oe = bGetSingle(d + 79);
  o.C_ic = bGetSingle(d + 83);
  o.OMEGA_0 = bGetDouble(d + 87);
  o.C_is = bGetSingle(d + 95);
  o.i_0 = bGetDouble(d + 99);
  o.C_rc = bGetSingle(d + 107);
  o.omega = bGetDouble(d + 111);
  o.OMEGADOT = bGetSingle(d + 119);
  o.IDOT = bGetSingle(d + 123);
  o.Axis = bGetDouble(d + 127);
  o.n = bGetDouble(d + 135);
  o.r1me2 = bGetDouble(d + 143);
  o.OMEGA_n = bGetDouble(d + 151);
  o.ODOT_n = bGetDouble(d + 159);
  store_record(nav, out);
}

// One row per data type that carries a record: its block length on the wire,
// the bytes its record takes in the caller's buffer, and its decoder.
struct SYSDATA_LAYOUT {
  uint8_t data_type;
  uint8_t block_len;
  int16_t record_size;
  void (*unpack)(const uint8_t* d, uint8_t* out);
};

constexpr SYSDATA_LAYOUT kLayouts[] = {
    {2, 66, sizeof(ALM_INFO), unpack_almanac},    {3, kHealthPageLen, kHealthPageLen, unpack_health_page},
    {4, 40, sizeof(ION_INFO), unpack_ionosphere}, {5, 39, sizeof(UTC_INFO), unpack_utc},
    {6, 167, sizeof(NAV_INFO), unpack_ephemeris}, {0, 0, 0, nullptr},
};

const SYSDATA_LAYOUT* find_layout(uint8_t data_type) {
  for (const SYSDATA_LAYOUT* t = kLayouts; t->unpack != nullptr; ++t)
    if (t->data_type == data_type) return t;
  return nullptr;
}

}  // namespace

int rpt_0x58(const ROWAPKT* rpt, uint8_t* op_code, uint8_t* data_type, uint8_t* sv_prn, uint8_t* data_length,
             uint8_t* data_packet, int16_t data_packet_size) {
  // Every form carries the three header bytes; a shorter packet is refused
  // before its first byte is read, since buf then holds stale bytes.
  if (rpt->len < 3) return 1;
  const uint8_t* b = rpt->buf;
  const bool has_data = b[0] == kOpData;
  if (has_data ? (rpt->len < 4 || rpt->len != b[3] + 4) : rpt->len != 3) return 1;

  *op_code = b[0];
  *data_type = b[1];
  *sv_prn = b[2];
  if (!has_data) return 0;
  *data_length = b[3];

  const SYSDATA_LAYOUT* layout = find_layout(b[1]);
  if (layout == nullptr) return 0;  // raw almanac and unknown types carry no record to unpack
  if (b[3] != layout->block_len || data_packet_size < layout->record_size) return 1;
  layout->unpack(b + 4, data_packet);
  return 0;
}
