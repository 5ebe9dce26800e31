// Unpackers of the receiver's reports 0x3D to 0x5C (0x58 lives with the
// system data records). Every one compares the data length before it reads a
// field, so nothing is read beyond the packet and a refused packet leaves the
// caller's variables as they were.

#include <cstring>

#include "protocol/unpack.h"
#include "protocol/rpt_bytes.h"

static bool len_is(const ROWAPKT* rpt, int16_t n) { return rpt->len == n; }

static void get_singles(const uint8_t* bp, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = bGetSingle(bp + 4 * i);
}

// Shared by the ECEF (0x43) and ENU (0x56) velocity reports, which differ only
// in the frame of the three components.
static int unpack_velocity(const ROWAPKT* rpt, float* vel, float* freq_offset, float* time_of_fix) {
  if (!len_is(rpt, 20)) return 1;
  get_singles(rpt->buf, vel, 3);
  *freq_offset = bGetSingle(rpt->buf + 12);
  *time_of_fix = bGetSingle(rpt->buf + 16);
  return 0;
}

int rpt_0x3D(const ROWAPKT* rpt, uint8_t* tx_baud_index, uint8_t* rx_baud_index, uint8_t* char_format_index,
             uint8_t* stop_bits, uint8_t* tx_mode_index, uint8_t* rx_mode_index) {
  if (!len_is(rpt, 6)) return 1;
  const uint8_t* b = rpt->buf;
  *tx_baud_index = b[0];
  *rx_baud_index = b[1];
  *char_format_index = b[2];
  *stop_bits = (b[3] == 7) ? 1 : 2;
  *tx_mode_index = b[4];
  *rx_mode_index = b[5];
  return 0;
}

int rpt_0x40(const ROWAPKT* rpt, uint8_t* sv_prn, int16_t* week_num, float* t_zc, float* eccentricity, float* t_oa,
             float* i_0, float* OMEGA_dot, float* sqrt_A, float* OMEGA_0, float* omega, float* M_0) {
  if (!len_is(rpt, 39)) return 1;
  const uint8_t* b = rpt->buf;
  *sv_prn = b[0];
  *t_zc = bGetSingle(b + 1);
  *week_num = bGetShort(b + 5);
  *eccentricity = bGetSingle(b + 7);
  *t_oa = bGetSingle(b + 11);
  *i_0 = bGetSingle(b + 15);
  *OMEGA_dot = bGetSingle(b + 19);
  *sqrt_A = bGetSingle(b + 23);
  *OMEGA_0 = bGetSingle(b + 27);
  *omega = bGetSingle(b + 31);
  *M_0 = bGetSingle(b + 35);
  return 0;
}

int rpt_0x41(const ROWAPKT* rpt, float* time_of_week, float* UTC_offset, int16_t* week_num) {
  if (!len_is(rpt, 10)) return 1;
  *time_of_week = bGetSingle(rpt->buf);
  *week_num = bGetShort(rpt->buf + 4);
  *UTC_offset = bGetSingle(rpt->buf + 6);
  return 0;
}

int rpt_0x42(const ROWAPKT* rpt, float* pos_ECEF, float* time_of_fix) {
  if (!len_is(rpt, 16)) return 1;
  get_singles(rpt->buf, pos_ECEF, 3);
  *time_of_fix = bGetSingle(rpt->buf + 12);
  return 0;
}

int rpt_0x43(const ROWAPKT* rpt, float* ECEF_vel, float* freq_offset, float* time_of_fix) {
  return unpack_velocity(rpt, ECEF_vel, freq_offset, time_of_fix);
}

int rpt_0x45(const ROWAPKT* rpt, uint8_t* major_nav_version, uint8_t* minor_nav_version, uint8_t* nav_day,
             uint8_t* nav_month, uint8_t* nav_year, uint8_t* major_dsp_version, uint8_t* minor_dsp_version,
             uint8_t* dsp_day, uint8_t* dsp_month, uint8_t* dsp_year) {
  return unpack_bytes(rpt, 10, 0,
                      {major_nav_version, minor_nav_version, nav_day, nav_month, nav_year, major_dsp_version,
                       minor_dsp_version, dsp_day, dsp_month, dsp_year});
}

int rpt_0x46(const ROWAPKT* rpt, uint8_t* status_code, uint8_t* error_code) {
  return unpack_bytes(rpt, 2, 0, {status_code, error_code});
}

// A report may list up to 51 satellites while the caller's arrays are sized
// for what it can show; entries beyond `max_svs` are dropped rather than
// written past the arrays, and `nsvs` counts only what was stored, so a caller
// that loops to `nsvs` never reads an entry that was not filled.
int rpt_0x47(const ROWAPKT* rpt, uint8_t* nsvs, uint8_t* sv_prn, float* snr, uint8_t max_svs) {
  if (rpt->len < 1) return 1;
  const uint8_t listed = rpt->buf[0];
  if (rpt->len != 1 + 5 * listed) return 1;
  const uint8_t stored = (listed < max_svs) ? listed : max_svs;
  for (int i = 0; i < stored; ++i) {
    sv_prn[i] = rpt->buf[1 + 5 * i];
    snr[i] = bGetSingle(rpt->buf + 2 + 5 * i);
  }
  *nsvs = stored;
  return 0;
}

int rpt_0x48(const ROWAPKT* rpt, uint8_t* message) {
  if (!len_is(rpt, 22)) return 1;
  std::memcpy(message, rpt->buf, 22);
  message[22] = 0;
  return 0;
}

int rpt_0x49(const ROWAPKT* rpt, uint8_t* sv_health) {
  if (!len_is(rpt, 32)) return 1;
  std::memcpy(sv_health, rpt->buf, 32);
  return 0;
}

int rpt_0x4A(const ROWAPKT* rpt, float* lat, float* lon, float* alt, float* clock_bias, float* time_of_fix) {
  if (!len_is(rpt, 20)) return 1;
  const uint8_t* b = rpt->buf;
  *lat = bGetSingle(b);
  *lon = bGetSingle(b + 4);
  *alt = bGetSingle(b + 8);
  *clock_bias = bGetSingle(b + 12);
  *time_of_fix = bGetSingle(b + 16);
  return 0;
}

int rpt_0x4A_2(const ROWAPKT* rpt, float* alt, float* dummy, uint8_t* alt_flag) {
  if (!len_is(rpt, 9)) return 1;
  *alt = bGetSingle(rpt->buf);
  *dummy = bGetSingle(rpt->buf + 4);
  *alt_flag = rpt->buf[8];
  return 0;
}

int rpt_0x4B(const ROWAPKT* rpt, uint8_t* machine_id, uint8_t* status_1, uint8_t* status_2) {
  return unpack_bytes(rpt, 3, 0, {machine_id, status_1, status_2});
}

int rpt_0x4C(const ROWAPKT* rpt, uint8_t* dyn_code, float* el_mask, float* snr_mask, float* dop_mask,
             float* dop_switch) {
  if (!len_is(rpt, 17)) return 1;
  const uint8_t* b = rpt->buf;
  *dyn_code = b[0];
  *el_mask = bGetSingle(b + 1);
  *snr_mask = bGetSingle(b + 5);
  *dop_mask = bGetSingle(b + 9);
  *dop_switch = bGetSingle(b + 13);
  return 0;
}

int rpt_0x4D(const ROWAPKT* rpt, float* osc_offset) {
  if (!len_is(rpt, 4)) return 1;
  *osc_offset = bGetSingle(rpt->buf);
  return 0;
}

int rpt_0x4E(const ROWAPKT* rpt, uint8_t* response) { return unpack_bytes(rpt, 1, 0, {response}); }

int rpt_0x4F(const ROWAPKT* rpt, double* a0, float* a1, float* time_of_data, int16_t* dt_ls, int16_t* wn_t,
             int16_t* wn_lsf, int16_t* dn, int16_t* dt_lsf) {
  if (!len_is(rpt, 26)) return 1;
  const uint8_t* b = rpt->buf;
  *a0 = bGetDouble(b);
  *a1 = bGetSingle(b + 8);
  *dt_ls = bGetShort(b + 12);
  *time_of_data = bGetSingle(b + 14);
  *wn_t = bGetShort(b + 18);
  *wn_lsf = bGetShort(b + 20);
  *dn = bGetShort(b + 22);
  *dt_lsf = bGetShort(b + 24);
  return 0;
}

int rpt_0x54(const ROWAPKT* rpt, float* clock_bias, float* freq_offset, float* time_of_fix) {
  if (!len_is(rpt, 12)) return 1;
  *clock_bias = bGetSingle(rpt->buf);
  *freq_offset = bGetSingle(rpt->buf + 4);
  *time_of_fix = bGetSingle(rpt->buf + 8);
  return 0;
}

int rpt_0x55(const ROWAPKT* rpt, uint8_t* pos_code, uint8_t* vel_code, uint8_t* time_code, uint8_t* aux_code) {
  return unpack_bytes(rpt, 4, 0, {pos_code, vel_code, time_code, aux_code});
}

int rpt_0x56(const ROWAPKT* rpt, float* vel_ENU, float* freq_offset, float* time_of_fix) {
  return unpack_velocity(rpt, vel_ENU, freq_offset, time_of_fix);
}

int rpt_0x57(const ROWAPKT* rpt, uint8_t* source_code, uint8_t* diag_code, int16_t* week_num, float* time_of_fix) {
  if (!len_is(rpt, 8)) return 1;
  *source_code = rpt->buf[0];
  *diag_code = rpt->buf[1];
  *time_of_fix = bGetSingle(rpt->buf + 2);
  *week_num = bGetShort(rpt->buf + 6);
  return 0;
}

int rpt_0x59(const ROWAPKT* rpt, uint8_t* code_type, uint8_t* status_code) {
  if (!len_is(rpt, 33)) return 1;
  *code_type = rpt->buf[0];
  std::memcpy(status_code, rpt->buf + 1, 32);
  return 0;
}

int rpt_0x5A(const ROWAPKT* rpt, uint8_t* sv_prn, float* sample_length, float* signal_level, float* code_phase,
             float* Doppler, double* time_of_fix) {
  if (!len_is(rpt, 25)) return 1;
  const uint8_t* b = rpt->buf;
  *sv_prn = b[0];
  *sample_length = bGetSingle(b + 1);
  *signal_level = bGetSingle(b + 5);
  *code_phase = bGetSingle(b + 9);
  *Doppler = bGetSingle(b + 13);
  *time_of_fix = bGetDouble(b + 17);
  return 0;
}

int rpt_0x5B(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* sv_health, uint8_t* sv_iode, uint8_t* fit_interval_flag,
             float* time_of_collection, float* time_of_eph, float* sv_accy) {
  if (!len_is(rpt, 16)) return 1;
  const uint8_t* b = rpt->buf;
  *sv_prn = b[0];
  *time_of_collection = bGetSingle(b + 1);
  *sv_health = b[5];
  *sv_iode = b[6];
  *time_of_eph = bGetSingle(b + 7);
  *fit_interval_flag = b[11];
  *sv_accy = bGetSingle(b + 12);
  return 0;
}

// The packed byte holds the slot in bits 0..2 and the channel in bits 3..7,
// both counted from 0 on the wire; a channel field of 16 stands for channel 2,
// not 17.
int rpt_0x5C(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* slot, uint8_t* chan, uint8_t* acq_flag, uint8_t* eph_flag,
             float* signal_level, float* time_of_last_msmt, float* elev, float* azim, uint8_t* old_msmt_flag,
             uint8_t* integer_msec_flag, uint8_t* bad_data_flag, uint8_t* data_collect_flag) {
  if (!len_is(rpt, 24)) return 1;
  const uint8_t* b = rpt->buf;
  *sv_prn = b[0];
  *slot = static_cast<uint8_t>((b[1] & 7) + 1);
  const uint8_t chan_field = b[1] >> 3;
  *chan = (chan_field == 16) ? 2 : static_cast<uint8_t>(chan_field + 1);
  *acq_flag = b[2];
  *eph_flag = b[3];
  *signal_level = bGetSingle(b + 4);
  *time_of_last_msmt = bGetSingle(b + 8);
  *elev = bGetSingle(b + 12);
  *azim = bGetSingle(b + 16);
  *old_msmt_flag = b[20];
  *integer_msec_flag = b[21];
  *bad_data_flag = b[22];
  *data_collect_flag = b[23];
  return 0;
}
