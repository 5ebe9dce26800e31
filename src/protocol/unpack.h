#pragma once
// Receive side of the protocol: framing, big-endian field readers and the
// report unpackers.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

// Feeds one byte (0..255) to the framing state machine of `rpt`; a value with
// any of bits 8..15 set means "no byte" and changes nothing.
void rowa_input_proc(ROWAPKT* rpt, int inbyte);

// Feeds bytes of `in` (n of them) to `rpt` as rowa_input_proc does, one
// after the other, and stops after the byte that leaves the record in any
// state but PS_DATA, PS_DATA_DLE or PS_START_DLE: a completed packet or a
// byte outside any packet, for the caller to act on. Returns how many bytes
// it took (at least 1 when n > 0). Runs of packet data are copied whole.
size_t rowa_input_run(ROWAPKT* rpt, const uint8_t* in, size_t n);

// Where the packet that `rpt` now holds began, once rowa_input_proc took
// byte `b` in state `before`: 0 when it began at this byte (the last of a
// run of DLEs before the id), 1 when at the byte before (a DLE and an id
// inside an unfinished packet abandon it for a new one), -1 when no packet
// began here.
int rowa_packet_began(uint8_t before, const ROWAPKT* rpt, uint8_t b);

// Big-endian readers: each returns the field that starts at `bp`.
int16_t bGetShort(const uint8_t* bp);
int32_t bGetLong(const uint8_t* bp);
uint32_t bGetULong(const uint8_t* bp);
float bGetSingle(const uint8_t* bp);
double bGetDouble(const uint8_t* bp);

// ---- Report unpackers 0x3D to 0x5C and the system data report 0x58 ----
// Each takes a complete packet and returns 0 when its data length matched and
// every out-parameter was filled, 1 (out-parameters untouched) when it did not.

// Channel A configuration; `stop_bits` is 1 when the wire byte is 7, else 2.
int rpt_0x3D(const ROWAPKT* rpt, uint8_t* tx_baud_index, uint8_t* rx_baud_index, uint8_t* char_format_index,
             uint8_t* stop_bits, uint8_t* tx_mode_index, uint8_t* rx_mode_index);
// Almanac data page of one satellite.
int rpt_0x40(const ROWAPKT* rpt, uint8_t* sv_prn, int16_t* week_num, float* t_zc, float* eccentricity, float* t_oa,
             float* i_0, float* OMEGA_dot, float* sqrt_A, float* OMEGA_0, float* omega, float* M_0);
// GPS time; `time_of_week` is -1.0 while the receiver has no time.
int rpt_0x41(const ROWAPKT* rpt, float* time_of_week, float* UTC_offset, int16_t* week_num);
// Single-precision ECEF position into `pos_ECEF`[3].
int rpt_0x42(const ROWAPKT* rpt, float* pos_ECEF, float* time_of_fix);
// ECEF velocity into `ECEF_vel`[3].
int rpt_0x43(const ROWAPKT* rpt, float* ECEF_vel, float* freq_offset, float* time_of_fix);
// Navigation and signal processor software versions and dates.
int rpt_0x45(const ROWAPKT* rpt, uint8_t* major_nav_version, uint8_t* minor_nav_version, uint8_t* nav_day,
             uint8_t* nav_month, uint8_t* nav_year, uint8_t* major_dsp_version, uint8_t* minor_dsp_version,
             uint8_t* dsp_day, uint8_t* dsp_month, uint8_t* dsp_year);
// Receiver health.
int rpt_0x46(const ROWAPKT* rpt, uint8_t* status_code, uint8_t* error_code);
// Signal levels: stores the first min(n, `max_svs`) entries of the report in
// `sv_prn` and `snr` (arrays of `max_svs`) and that count in `nsvs`.
int rpt_0x47(const ROWAPKT* rpt, uint8_t* nsvs, uint8_t* sv_prn, float* snr, uint8_t max_svs);
// GPS system message: 22 text bytes and a terminating 0 into `message`[23].
int rpt_0x48(const ROWAPKT* rpt, uint8_t* message);
// Almanac health page into `sv_health`[32], entry i for PRN i + 1.
int rpt_0x49(const ROWAPKT* rpt, uint8_t* sv_health);
// Single-precision LLA position, the 20-byte form of 0x4A.
int rpt_0x4A(const ROWAPKT* rpt, float* lat, float* lon, float* alt, float* clock_bias, float* time_of_fix);
// Reference altitude, the 9-byte form of 0x4A.
int rpt_0x4A_2(const ROWAPKT* rpt, float* alt, float* dummy, uint8_t* alt_flag);
// Machine code and the two status bit fields.
int rpt_0x4B(const ROWAPKT* rpt, uint8_t* machine_id, uint8_t* status_1, uint8_t* status_2);
// Operating parameters.
int rpt_0x4C(const ROWAPKT* rpt, uint8_t* dyn_code, float* el_mask, float* snr_mask, float* dop_mask,
             float* dop_switch);
// Oscillator offset in Hz.
int rpt_0x4D(const ROWAPKT* rpt, float* osc_offset);
// Response to a time set.
int rpt_0x4E(const ROWAPKT* rpt, uint8_t* response);
// UTC parameters.
int rpt_0x4F(const ROWAPKT* rpt, double* a0, float* a1, float* time_of_data, int16_t* dt_ls, int16_t* wn_t,
             int16_t* wn_lsf, int16_t* dn, int16_t* dt_lsf);
// One-satellite bias.
int rpt_0x54(const ROWAPKT* rpt, float* clock_bias, float* freq_offset, float* time_of_fix);
// I/O options, the same four bytes as the 0x35 set command.
int rpt_0x55(const ROWAPKT* rpt, uint8_t* pos_code, uint8_t* vel_code, uint8_t* time_code, uint8_t* aux_code);
// ENU velocity into `vel_ENU`[3].
int rpt_0x56(const ROWAPKT* rpt, float* vel_ENU, float* freq_offset, float* time_of_fix);
// Last fix information.
int rpt_0x57(const ROWAPKT* rpt, uint8_t* source_code, uint8_t* diag_code, int16_t* week_num, float* time_of_fix);
// Satellites disabled or with health ignored: `status_code`[32], entry i for PRN i + 1.
int rpt_0x59(const ROWAPKT* rpt, uint8_t* code_type, uint8_t* status_code);
// Raw measurement of one satellite.
int rpt_0x5A(const ROWAPKT* rpt, uint8_t* sv_prn, float* sample_length, float* signal_level, float* code_phase,
             float* Doppler, double* time_of_fix);
// Ephemeris status of one satellite.
int rpt_0x5B(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* sv_health, uint8_t* sv_iode, uint8_t* fit_interval_flag,
             float* time_of_collection, float* time_of_eph, float* sv_accy);
// Tracking status of one satellite; `slot` and `chan` are decoded from one packed byte.
int rpt_0x5C(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* slot, uint8_t* chan, uint8_t* acq_flag, uint8_t* eph_flag,
             float* signal_level, float* time_of_last_msmt, float* elev, float* azim, uint8_t* old_msmt_flag,
             uint8_t* integer_msec_flag, uint8_t* bad_data_flag, uint8_t* data_collect_flag);
// System data: stores the header bytes, then for a data report of types 2 to 6
// copies the type's record into `data_packet` (room for `data_packet_size`
// bytes); returns 1 after storing the header when the data length does not
// match the type or the record does not fit the buffer.
int rpt_0x58(const ROWAPKT* rpt, uint8_t* op_code, uint8_t* data_type, uint8_t* sv_prn, uint8_t* data_length,
             uint8_t* data_packet, int16_t data_packet_size);

// ---- Report unpackers 0x6D to 0xBC and the 0x8F superpackets ----
// Each takes a complete packet and returns 0 when its data length (and, for
// 0x7B and 0xBB, its subcode) matched and every out-parameter was filled, 1
// otherwise; on 1 the out-parameters are untouched except a count, length or
// subcode that the contract says is stored first.

// All-in-view selection: stores `nsvs` (bits 4-7 of byte 0) first, refuses
// more than 8 satellites or a length other than 17 + `nsvs`, and fills
// `nsvs` entries of `sv_prn`; `manual_mode` is bit 3 unshifted (0 or 8).
int rpt_0x6D(const ROWAPKT* rpt, uint8_t* manual_mode, uint8_t* nsvs, uint8_t* ndim, uint8_t* sv_prn, float* pdop,
             float* hdop, float* vdop, float* tdop);
// Full measurement packet controls.
int rpt_0x6E(const ROWAPKT* rpt, uint8_t* subcode, uint8_t* enable, uint8_t* interval);
// Carrier-phase message: stores `cph->length` first, then refuses a data length
// other than `length` + 1, more than 8 blocks, or header, blocks and trailer
// that do not fit the packet; fills `numsvs` blocks of `cph->db`.
int rpt_0x6F01(const ROWAPKT* rpt, cph1_msg_struct* cph);
// Position/velocity filter switches (nonzero = enabled).
int rpt_0x70(const ROWAPKT* rpt, uint8_t* dyn_switch, uint8_t* static_switch, uint8_t* alt_switch, uint8_t* extra);
// Position filter parameters; each byte field is the low byte of a 16-bit wire field.
int rpt_0x72(const ROWAPKT* rpt, int16_t* pf, ROWA_POS_FILT_PARMS* params);
// Altitude filter parameter; exactly -1.0 means the filter is disabled.
int rpt_0x74(const ROWAPKT* rpt, float* alt_filter_parm);
// DGPS maximum age in seconds.
int rpt_0x78(const ROWAPKT* rpt, int16_t* maxage);
// NMEA output settings: stores `subcode` first and refuses any subcode but 0.
int rpt_0x7B(const ROWAPKT* rpt, uint8_t* subcode, uint8_t* nmea_interval, uint32_t* nmea_mask);
// DGPS position mode bits.
int rpt_0x82(const ROWAPKT* rpt, uint8_t* diff_mode);
// Double-precision ECEF position into `ECEF_pos`[3].
int rpt_0x83(const ROWAPKT* rpt, double* ECEF_pos, double* clock_bias, float* time_of_fix);
// Double-precision LLA position, angles in radians.
int rpt_0x84(const ROWAPKT* rpt, double* lat, double* lon, double* alt, double* clock_bias, float* time_of_fix);
// DGPS correction status of one satellite.
int rpt_0x85(const ROWAPKT* rpt, uint8_t* sv_prn, uint8_t* summary_status, uint8_t* station_health,
             uint8_t* SV_UDRE_parm, uint8_t* iode1, uint8_t* iode2, float* z_cnt_tow, float* range_corr,
             float* range_rate_corr, float* delta_range_corr);
// Receiver configuration: stores `RowaxBB->bSubcode` first and fills the rest
// by the layout of subcode 0 or 3; any other subcode is refused.
int rpt_0xBB(const ROWAPKT* rpt, ROWA_RCVR_CFG* RowaxBB);
// Receiver serial port configuration, ten code bytes.
int rpt_0xBC(const ROWAPKT* rpt, uint8_t* port_num, uint8_t* in_baud, uint8_t* out_baud, uint8_t* data_bits,
             uint8_t* parity, uint8_t* stop_bits, uint8_t* flow_control, uint8_t* protocols_in, uint8_t* protocols_out,
             uint8_t* reserved);
// Channel B configuration, the fields of 0x3D one byte later.
int rpt_0x8F03(const ROWAPKT* rpt, uint8_t* tx_baud_index, uint8_t* rx_baud_index, uint8_t* char_format_index,
               uint8_t* stop_bits, uint8_t* tx_mode_index, uint8_t* rx_mode_index);
// Datum index and its five coefficients into `datum_coeffs`[5].
int rpt_0x8F15(const ROWAPKT* rpt, int16_t* datum_idx, double* datum_coeffs);
// Single-precision UTM position.
int rpt_0x8F17(const ROWAPKT* rpt, uint8_t* UTM_grid_letter, int16_t* UTM_grid_number, float* UTM_northing_value,
               float* UTM_easting_value, float* UTM_altitude, float* clock_bias, float* time_of_fix);
// Double-precision UTM position.
int rpt_0x8F18(const ROWAPKT* rpt, uint8_t* UTM_grid_letter, int16_t* UTM_grid_number, double* UTM_northing_value,
               double* UTM_easting_value, double* UTM_altitude, double* clock_bias, float* time_of_fix);
// UTM output state: `UTM_enabled` is 1 when the state byte is 'E', else 0.
int rpt_0x8F19(const ROWAPKT* rpt, int16_t* UTM_enabled);
// Standard position/velocity superpacket, scaled integers converted to
// radians, metres, metres per second and seconds; always fills 8 entries of
// `sv_prn` and `sv_IODC`, whatever `nsvs` says.
int rpt_0x8F20(const ROWAPKT* rpt, uint8_t* subpacket_id, uint8_t* info, double* lat, double* lon, double* alt,
               double* vel_enu, double* time_of_fix, int16_t* week_num, uint8_t* nsvs, uint8_t* sv_prn,
               int16_t* sv_IODC, int16_t* datum_index);
// Compact position/velocity superpacket: `TOW` in whole seconds, the rest raw.
int rpt_0x8F23(const ROWAPKT* rpt, uint8_t* subpacket_id, uint32_t* TOW, uint16_t* week, uint8_t* UTC_Offset,
               uint8_t* fix_type, int32_t* lat, uint32_t* lon, int32_t* alt, int16_t* east, int16_t* north,
               int16_t* up);
// Announced shutdown: seconds until it starts and its duration.
int rpt_0x8F24(const ROWAPKT* rpt, int16_t* shutdown_in, int16_t* shutdown_len);
// Mode mask.
int rpt_0x8F25(const ROWAPKT* rpt, int16_t* mode_mask);
// Non-volatile memory write status.
int rpt_0x8F26(const ROWAPKT* rpt, uint32_t* flash_write);
// Sleep period and awake time in seconds.
int rpt_0x8F27(const ROWAPKT* rpt, uint32_t* ST_period, int16_t* ST_awake_time);
// Heartbeat settings; writes 4 bytes of `VehicleID` (the caller's 5-byte buffer
// keeps its own terminator).
int rpt_0x8F40(const ROWAPKT* rpt, uint8_t* Flags, uint8_t* HeartBeatSentence, int16_t* TopOfHourOffset,
               int16_t* Frequency, int8_t* VehicleID);
