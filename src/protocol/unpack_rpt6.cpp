// Report unpackers 0x6D to 0xBC. Every field is read only after the data
// length has been checked, so nothing past the packet's data is ever read;
// where a count, length or subcode is stored before that check, the byte it
// comes from is first checked to lie inside the packet.

#include <initializer_list>

#include "protocol/unpack.h"
#include "protocol/rcvr_cfg_layout.h"
#include "protocol/rpt_bytes.h"

int rpt_0x6D(const ROWAPKT* rpt, uint8_t* manual_mode, uint8_t* nsvs, uint8_t* ndim, uint8_t* sv_prn, float* pdop,
             float* hdop, float* vdop, float* tdop) {
  if (rpt->len < 1) return 1;  // no first byte to take the count from
  const uint8_t* b = rpt->buf;
  const uint8_t n = b[0] >> 4;
  *nsvs = n;
  if (n > 8 || rpt->len != 17 + n) return 1;
  *manual_mode = b[0] & 0x08;
  *ndim = b[0] & 0x07;
  *pdop = bGetSingle(&b[1]);
  *hdop = bGetSingle(&b[5]);
  *vdop = bGetSingle(&b[9]);
  *tdop = bGetSingle(&b[13]);
  for (uint8_t i = 0; i < n; ++i) sv_prn[i] = b[17 + i];
  return 0;
}

int rpt_0x6E(const ROWAPKT* rpt, uint8_t* subcode, uint8_t* enable, uint8_t* interval) {
  return unpack_bytes(rpt, 3, 0, {subcode, enable, interval});
}

constexpr int16_t kCph1HeaderLength = 21;
constexpr int16_t kCph1BlockLength = 27;
constexpr int16_t kCph1TrailerLength = 3;  // check sum and postamble

static void unpack_cph1_block(const uint8_t* p, cph1_datablock_struct* db) {
  db->prn = p[0];
  db->flagbyte = p[1];
  db->reserved = p[2];
  db->elev = static_cast<int8_t>(p[3]);
  db->azim = bGetShort(&p[4]);
  db->signal_strength = p[6];
  db->pseudorange = bGetDouble(&p[7]);
  db->carrier_phase = bGetDouble(&p[15]);
  db->Doppler = bGetSingle(&p[23]);
}

int rpt_0x6F01(const ROWAPKT* rpt, cph1_msg_struct* cph) {
  // The length field lies at offsets 2 and 3; a shorter packet has none.
  if (rpt->len < 4) return 1;
  const uint8_t* b = rpt->buf;
  cph->length = static_cast<uint16_t>(bGetShort(&b[2]));
  if (rpt->len != cph->length + 1) return 1;
  // The record holds 8 blocks, and header, blocks and trailer must all lie
  // inside the packet; anything else is refused rather than cut. The block
  // bound guards `db` by itself, whatever `len` a caller's record holds.
  if (rpt->len < kCph1HeaderLength + kCph1TrailerLength) return 1;
  const uint8_t n = b[20];
  if (n > kCph1MaxBlocks || kCph1HeaderLength + kCph1BlockLength * n + kCph1TrailerLength > rpt->len) return 1;
  cph->subcode = b[0];
  cph->preamble = b[1];
  cph->receive_time = bGetDouble(&b[4]);
  cph->clock_offset = bGetDouble(&b[12]);
  cph->numsvs = n;
  for (uint8_t i = 0; i < n; ++i) unpack_cph1_block(&b[kCph1HeaderLength + kCph1BlockLength * i], &cph->db[i]);
  cph->checksum = static_cast<uint16_t>(bGetShort(&b[rpt->len - 3]));
  cph->postamble = b[rpt->len - 1];
  return 0;
}

int rpt_0x70(const ROWAPKT* rpt, uint8_t* dyn_switch, uint8_t* static_switch, uint8_t* alt_switch, uint8_t* extra) {
  return unpack_bytes(rpt, 4, 0, {dyn_switch, static_switch, alt_switch, extra});
}

// The five byte parameters travel as 16-bit fields of which only the low
// byte (the second on the wire) is kept.
int rpt_0x72(const ROWAPKT* rpt, int16_t* pf, ROWA_POS_FILT_PARMS* params) {
  if (rpt->len != 32) return 1;
  const uint8_t* b = rpt->buf;
  *pf = bGetShort(&b[0]);
  params->flt1 = bGetSingle(&b[2]);
  params->chr1 = b[7];
  params->chr2 = b[9];
  params->chr3 = b[11];
  params->chr4 = b[13];
  params->flt2 = bGetSingle(&b[14]);
  params->flt3 = bGetSingle(&b[18]);
  params->flt4 = bGetSingle(&b[22]);
  params->flt5 = bGetSingle(&b[26]);
  params->chr5 = b[31];
  return 0;
}

int rpt_0x74(const ROWAPKT* rpt, float* alt_filter_parm) {
  if (rpt->len != 4) return 1;
  *alt_filter_parm = bGetSingle(&rpt->buf[0]);
  return 0;
}

int rpt_0x78(const ROWAPKT* rpt, int16_t* maxage) {
  if (rpt->len != 2) return 1;
  *maxage = bGetShort(&rpt->buf[0]);
  return 0;
}

int rpt_0x7B(const ROWAPKT* rpt, uint8_t* subcode, uint8_t* nmea_interval, uint32_t* nmea_mask) {
  if (rpt->len < 1) return 1;  // no subcode byte to store
  const uint8_t* b = rpt->buf;
  *subcode = b[0];
  if (rpt->len != 6 || b[0] != 0) return 1;
  *nmea_interval = b[1];
  *nmea_mask = bGetULong(&b[2]);
  return 0;
}

int rpt_0x82(const ROWAPKT* rpt, uint8_t* diff_mode) { return unpack_bytes(rpt, 1, 0, {diff_mode}); }

int rpt_0x83(const ROWAPKT* rpt, double* ECEF_pos, double* clock_bias, float* time_of_fix) {
  if (rpt->len != 36) return 1;
  const uint8_t* b = rpt->buf;
  for (int i = 0; i < 3; ++i) ECEF_pos[i] = bGetDouble(&b[8 * i]);
  *clock_bias = bGetDouble(&b[24]);
  *time_of_fix = bGetSingle(&b[32]);
  return 0;
}

int rpt_0x84(const ROWAPKT* rpt, double* lat, double* lon, double* alt, double* clock_bias, float* time_of_fix) {
  if (rpt->len != 36) return 1;
  const uint8_t* b = rpt->buf;
  *lat = bGetDouble(&b[0]);
  *lon = bGetDouble(&b[8]);
  *alt = bGetDouble(&b[16]);
  *clock_bias = bGetDouble(&b[24]);
  *time_of_fix = bGetSingle(&b[32]);
  return 0;
}

int rpt_0x85(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* summary_status, uint8_t* station_health,
             uint8_t* SV_UDRE_parm, uint8_t* iode1, uint8_t* iode2, float* z_cnt_tow, float* range_corr,
             float* range_rate_corr, float* delta_range_corr) {
  if (unpack_bytes(rpt, 22, 0, {sv_prn, summary_status, station_health, SV_UDRE_parm, iode1, iode2})) return 1;
  const uint8_t* b = rpt->buf;
  *z_cnt_tow = bGetSingle(&b[6]);
  *range_corr = bGetSingle(&b[10]);
  *range_rate_corr = bGetSingle(&b[14]);
  *delta_range_corr = bGetSingle(&b[18]);
  return 0;
}

int rpt_0xBB(const ROWAPKT* rpt, ROWA_RCVR_CFG* RowaxBB) {
  if (rpt->len < 1) return 1;  // no subcode byte to store
  const uint8_t* b = rpt->buf;
  RowaxBB->bSubcode = b[0];
  if (rpt->len != kRcvrCfgLength) return 1;
  const RCVR_CFG_LAYOUT* l = rcvr_cfg_layout(b[0]);
  if (l == nullptr) return 1;
  RowaxBB->operating_mode = b[1];
  RowaxBB->dgps_mode = b[2];
  RowaxBB->dyn_code = b[3];
  RowaxBB->trackmode = b[l->trackmode];
  RowaxBB->elev_mask = bGetSingle(&b[l->elev_mask]);
  RowaxBB->cno_mask = bGetSingle(&b[l->cno_mask]);
  RowaxBB->dop_mask = bGetSingle(&b[l->dop_mask]);
  RowaxBB->dop_switch = bGetSingle(&b[l->dop_switch]);
  RowaxBB->dgps_age_limit = b[l->dgps_age_limit];
  return 0;
}

int rpt_0xBC(const ROWAPKT* rpt, uint8_t* port_num, uint8_t* in_baud, uint8_t* out_baud, uint8_t* data_bits,
             uint8_t* parity, uint8_t* stop_bits, uint8_t* flow_control, uint8_t* protocols_in, uint8_t* protocols_out,
             uint8_t* reserved) {
  return unpack_bytes(
      rpt, 10, 0,
      {port_num, in_baud, out_baud, data_bits, parity, stop_bits, flow_control, protocols_in, protocols_out, reserved});
}
