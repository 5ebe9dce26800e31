// Report superpacket 0x8F unpackers. Offset 0 is the subcode, by which the
// caller has already chosen the unpacker, so only the data length is tested.

#include <cstdint>

#include "protocol/unpack.h"
#include "protocol/rpt_bytes.h"

// Pi to 13 decimals, not the full double-precision value: position scaling
// and the longitude wrap must use exactly these numbers.
constexpr double kPi = 3.1415926535898;
// Exactly twice kPi as written, so an angle just past kPi wraps to just above -kPi.
constexpr double kTwoPi = 6.2831853071796;
// Radians per unit of a 32-bit angle whose full scale is pi.
constexpr double kAngleScale = kPi / 2147483648.0;

int rpt_0x8F03(const ROWAPKT* rpt, uint8_t* tx_baud_index, uint8_t* rx_baud_index, uint8_t* char_format_index,
               uint8_t* stop_bits, uint8_t* tx_mode_index, uint8_t* rx_mode_index) {
  // Seven bytes are the subcode and the six listed ones, taken from offset 1 on. The early return
  // must stay ahead of the stop bit translation, which reads back the value just stored and gives
  // 2 for every code but 7.
  if (unpack_bytes(rpt, 7, 1,
                   {tx_baud_index, rx_baud_index, char_format_index, stop_bits, tx_mode_index, rx_mode_index}))
    return 1;
  *stop_bits = (*stop_bits == 7) ? 1 : 2;  // the wire code 7 means one stop bit
  return 0;
}

// The length is 1 subcode byte, 2 for the index and 5 * 8 for the coefficients, 43 in all.
// datum_coeffs needs room for five doubles; on a wrong length nothing is written.
int rpt_0x8F15(const ROWAPKT* rpt, int16_t* datum_idx, double* datum_coeffs) {
  if (rpt->len != 43) return 1;
  const uint8_t* b = rpt->buf;
  *datum_idx = bGetShort(&b[1]);
  for (int i = 0; i < 5; ++i) datum_coeffs[i] = bGetDouble(&b[3 + 8 * i]);
  return 0;
}

int rpt_0x8F17(const ROWAPKT* rpt, uint8_t* UTM_grid_letter, int16_t* UTM_grid_number, float* UTM_northing_value,
               float* UTM_easting_value, float* UTM_altitude, float* clock_bias, float* time_of_fix) {
  if (rpt->len != 24) return 1;
  const uint8_t* b = rpt->buf;
  *UTM_grid_letter = b[1];
  *UTM_grid_number = bGetShort(&b[2]);
  *UTM_northing_value = bGetSingle(&b[4]);
  *UTM_easting_value = bGetSingle(&b[8]);
  *UTM_altitude = bGetSingle(&b[12]);
  *clock_bias = bGetSingle(&b[16]);
  *time_of_fix = bGetSingle(&b[20]);
  return 0;
}

// Same field order as rpt_0x8F17, but the four values before the time are doubles, so the length
// is 4 + 4 * 8 + 4 = 40. The time stays a single.
int rpt_0x8F18(const ROWAPKT* rpt, uint8_t* UTM_grid_letter, int16_t* UTM_grid_number, double* UTM_northing_value,
               double* UTM_easting_value, double* UTM_altitude, double* clock_bias, float* time_of_fix) {
  if (rpt->len != 40) return 1;
  const uint8_t* b = rpt->buf;
  *UTM_grid_letter = b[1];
  *UTM_grid_number = bGetShort(&b[2]);
  *UTM_northing_value = bGetDouble(&b[4]);
  *UTM_easting_value = bGetDouble(&b[12]);
  *UTM_altitude = bGetDouble(&b[20]);
  *clock_bias = bGetDouble(&b[28]);
  *time_of_fix = bGetSingle(&b[36]);
  return 0;
}

// Byte 1 is not looked at, and any value but 'E' in byte 2 gives 0.
int rpt_0x8F19(const ROWAPKT* rpt, int16_t* UTM_enabled) {
  if (rpt->len != 3) return 1;
  *UTM_enabled = (rpt->buf[2] == 'E') ? 1 : 0;
  return 0;
}

int rpt_0x8F20(const ROWAPKT* rpt, uint8_t* subpacket_id, uint8_t* info, double* lat, double* lon, double* alt,
               double* vel_enu, double* time_of_fix, int16_t* week_num, uint8_t* nsvs, uint8_t* sv_prn,
               int16_t* sv_IODC, int16_t* datum_index) {
  if (rpt->len != 56) return 1;
  const uint8_t* b = rpt->buf;
  // Bit 0 of byte 24 sets the velocity step for all three components: a raw 100 becomes 2.0 with
  // the bit set and 0.5 without.
  const double vel_scale = (b[24] & 0x01) ? 0.02 : 0.005;
  *subpacket_id = b[0];
  for (int i = 0; i < 3; ++i) vel_enu[i] = bGetShort(&b[2 + 2 * i]) * vel_scale;
  *time_of_fix = bGetULong(&b[8]) * 0.001;
  *lat = bGetLong(&b[12]) * kAngleScale;
  // The longitude travels unsigned from 0 to 2 pi; past pi it is west.
  double lon_rad = bGetULong(&b[16]) * kAngleScale;
  // Raw 0xC0000000 is 1.5 pi and becomes -0.5 pi, while 0x80000000 is exactly kPi and stays
  // positive.
  if (lon_rad > kPi) lon_rad -= kTwoPi;
  *lon = lon_rad;
  *alt = bGetLong(&b[20]) * 0.001;
  *datum_index = static_cast<int16_t>(b[26] - 1);
  *info = b[27];
  *nsvs = b[28];
  *week_num = bGetShort(&b[30]);
  // Each pair packs a 6-bit PRN with the top 2 bits of a 10-bit IODC.
  for (int i = 0; i < 8; ++i) {
    // All eight pairs are unpacked whatever nsvs says, so both arrays need eight entries. Bytes
    // 0xC5 and 0x10 give PRN 5 and IODC 3 * 256 + 16 = 784.
    const uint8_t hi = b[32 + 2 * i];
    sv_prn[i] = hi & 0x3F;
    sv_IODC[i] = static_cast<int16_t>(((hi >> 6) << 8) | b[33 + 2 * i]);
  }
  return 0;
}

// Unlike rpt_0x8F20, position and velocity are handed on as raw integers, and the longitude stays
// unsigned without a wrap past pi. Bytes 27 and 28 count towards the length but are not read.
int rpt_0x8F23(const ROWAPKT* rpt, uint8_t* subpacket_id, uint32_t* TOW, uint16_t* week, uint8_t* UTC_Offset,
               uint8_t* fix_type, int32_t* lat, uint32_t* lon, int32_t* alt, int16_t* east, int16_t* north,
               int16_t* up) {
  if (rpt->len != 29) return 1;
  const uint8_t* b = rpt->buf;
  *subpacket_id = b[0];
  // Milliseconds to whole seconds; the conversion to an integer truncates.
  *TOW = static_cast<uint32_t>(bGetULong(&b[1]) * 0.001);
  *week = static_cast<uint16_t>(bGetShort(&b[5]));
  *UTC_Offset = b[7];
  *fix_type = b[8];
  *lat = bGetLong(&b[9]);
  *lon = bGetULong(&b[13]);
  *alt = bGetLong(&b[17]);
  *east = bGetShort(&b[21]);
  *north = bGetShort(&b[23]);
  *up = bGetShort(&b[25]);
  return 0;
}

int rpt_0x8F24(const ROWAPKT* rpt, int16_t* shutdown_in, int16_t* shutdown_len) {
  if (rpt->len != 5) return 1;
  *shutdown_in = bGetShort(&rpt->buf[1]);
  *shutdown_len = bGetShort(&rpt->buf[3]);
  return 0;
}

int rpt_0x8F25(const ROWAPKT* rpt, int16_t* mode_mask) {
  if (rpt->len != 3) return 1;
  *mode_mask = bGetShort(&rpt->buf[1]);
  return 0;
}

int rpt_0x8F26(const ROWAPKT* rpt, uint32_t* flash_write) {
  if (rpt->len != 5) return 1;
  *flash_write = bGetULong(&rpt->buf[1]);
  return 0;
}

// Only the first 7 of the 14 bytes are used; the rest merely have to be there for the length to
// match.
int rpt_0x8F27(const ROWAPKT* rpt, uint32_t* ST_period, int16_t* ST_awake_time) {
  if (rpt->len != 14) return 1;
  *ST_period = bGetULong(&rpt->buf[1]);
  *ST_awake_time = bGetShort(&rpt->buf[5]);
  return 0;
}

int rpt_0x8F40(const ROWAPKT* rpt, uint8_t* Flags, uint8_t* HeartBeatSentence, int16_t* TopOfHourOffset,
               int16_t* Frequency, int8_t* VehicleID) {
  // Eleven is the length of the whole packet, not of the two bytes listed, so this one check also
  // covers the reads up to offset 10 below.
  if (unpack_bytes(rpt, 11, 1, {Flags, HeartBeatSentence})) return 1;
  const uint8_t* b = rpt->buf;
  *TopOfHourOffset = bGetShort(&b[3]);
  *Frequency = bGetShort(&b[5]);
  // VehicleID needs room for four bytes and gets no terminating zero, so it is not a C string.
  for (int i = 0; i < 4; ++i) VehicleID[i] = static_cast<int8_t>(b[7 + i]);
  return 0;
}
