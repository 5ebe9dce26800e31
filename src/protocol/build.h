#pragma once
// Transmit side of the protocol: framing, big-endian field writers and the
// command builders.

#include <cstdint>

#include "protocol/packet.h"

// Writes `cmd` (code, len, buf) to the line through `sendb`, one call per
// wire byte: DLE, id, data with every 0x10 doubled, DLE, ETX.
void send_cmd(const ROWAPKT* cmd, int (*sendb)(int));

// Big-endian writers: each writes the host value at `in` to the field at `out`.
void bPutShort(const void* in, uint8_t* out);
void bPutFloat(const float* in, uint8_t* out);
void bPutULong(const void* in, uint8_t* out);

// ---- Command builders ----
// Each fills `cmd` with the command id in `code`, the data length in `len`
// and the first `len` bytes of `buf`; nothing else of the record changes and
// nothing is sent.

// Reset: 0x4B erases RAM and restarts, 0x46 also restores factory settings.
void cmd_0x1E(ROWAPKT* cmd, uint8_t reset_type);
// Software version request.
void cmd_0x1F(ROWAPKT* cmd);
// GPS time request.
void cmd_0x21(ROWAPKT* cmd);
// Initial ECEF position from `pos_ECEF`[3].
void cmd_0x23(ROWAPKT* cmd, const float* pos_ECEF);
// Satellite selection request.
void cmd_0x24(ROWAPKT* cmd);
// Receiver reset.
void cmd_0x25(ROWAPKT* cmd);
// Receiver health request.
void cmd_0x26(ROWAPKT* cmd);
// Signal levels request.
void cmd_0x27(ROWAPKT* cmd);
// Reference altitude query.
void cmd_0x2Aq(ROWAPKT* cmd);
// Reference altitude set, metres.
void cmd_0x2As(ROWAPKT* cmd, float alt);
// Reference altitude disable.
void cmd_0x2Ad(ROWAPKT* cmd);
// Initial LLA position, angles in radians, altitude in metres.
void cmd_0x2B(ROWAPKT* cmd, float lat, float lon, float alt);
// Oscillator offset request.
void cmd_0x2D(ROWAPKT* cmd);
// GPS time set.
void cmd_0x2E(ROWAPKT* cmd, float time_of_week, int16_t week_num);
// Accurate initial ECEF position from `ECEF_pos`[3].
void cmd_0x31(ROWAPKT* cmd, const float* ECEF_pos);
// Accurate initial LLA position, angles in radians, altitude in metres.
void cmd_0x32(ROWAPKT* cmd, float lat, float lon, float alt);
// I/O options query.
void cmd_0x35q(ROWAPKT* cmd);
// I/O options set, the four option bytes in wire order.
void cmd_0x35s(ROWAPKT* cmd, uint8_t pos_code, uint8_t vel_code, uint8_t time_code, uint8_t opts_code);
// Last fix request.
void cmd_0x37(ROWAPKT* cmd);
// System data request of `data_type` for `sv_prn`.
void cmd_0x38q(ROWAPKT* cmd, uint8_t data_type, uint8_t sv_prn);
// Largest system data block a 0x38 load can carry after its 4 header bytes.
constexpr uint8_t kMaxCmd38Data = kMaxPacketData - 4;
// System data load of `data_length` bytes from `databuf`; a block longer than
// kMaxCmd38Data cannot be framed: it leaves `code` 0 and `len` 0 (nothing to
// send) and `buf` untouched.
void cmd_0x38s(ROWAPKT* cmd, uint8_t data_type, uint8_t sv_prn, uint8_t data_length, const uint8_t* databuf);
// Satellite tracking status request, `sv_prn` 0 for all satellites.
void cmd_0x3C(ROWAPKT* cmd, uint8_t sv_prn);

// DGPS mode query.
void cmd_0x62q(ROWAPKT* cmd);
// DGPS mode set: 0 GPS only, 1 DGPS required, 2 automatic.
void cmd_0x62s(ROWAPKT* cmd, uint8_t dgps_mode);
// DGPS correction status request, `sv_prn` 0 for all satellites.
void cmd_0x65(ROWAPKT* cmd, uint8_t sv_prn);
// Filter switches query.
void cmd_0x70q(ROWAPKT* cmd);
// Filter switches set (nonzero = enabled).
void cmd_0x70s(ROWAPKT* cmd, uint8_t dyn_switch, uint8_t static_switch, uint8_t alt_switch, uint8_t extra);
// NMEA settings query.
void cmd_0x7A_0q(ROWAPKT* cmd);
// NMEA settings set: interval in seconds, bit i of `nmea_mask` enables sentence i.
void cmd_0x7A_0s(ROWAPKT* cmd, uint8_t nmea_interval, uint32_t nmea_mask);
// Receiver configuration query.
void cmd_0xBBq(ROWAPKT* cmd, uint8_t subcode);
// Receiver configuration set: 40 bytes laid out by `RowaxBB->bSubcode` (0 or
// 3; the subcode 0 form leaves `trackmode` out); any other subcode sends 40
// zero bytes.
void cmd_0xBBs(ROWAPKT* cmd, const ROWA_RCVR_CFG* RowaxBB);
// Serial port configuration query.
void cmd_0xBCq(ROWAPKT* cmd, uint8_t port_num);
// Serial port configuration set, the ten code bytes of report 0xBC.
void cmd_0xBCs(ROWAPKT* cmd, uint8_t port_num, uint8_t in_baud, uint8_t out_baud, uint8_t data_bits, uint8_t parity,
               uint8_t stop_bits, uint8_t flow_control, uint8_t protocols_in, uint8_t protocols_out, uint8_t reserved);
// Datum query.
void cmd_0x8E15q(ROWAPKT* cmd);
// Datum set; the index travels as a 16-bit value whose high byte is 0.
void cmd_0x8E15s(ROWAPKT* cmd, uint8_t datum_index);
// UTM output state query.
void cmd_0x8E19q(ROWAPKT* cmd);
// UTM output enable.
void cmd_0x8E19e(ROWAPKT* cmd);
// UTM output disable.
void cmd_0x8E19d(ROWAPKT* cmd);
// Save the settings to non-volatile memory.
void cmd_0x8E26s(ROWAPKT* cmd);
// Superpacket 0x8E of the `hexnum` bytes at `hexbyte`, subcode first.
void cmd_0x8E(ROWAPKT* cmd, const uint8_t* hexbyte, uint8_t hexnum);
// Packet of any id `hexcode` carrying the `hexnum` bytes at `hexbyte`.
void cmd_0xxx(ROWAPKT* cmd, uint8_t hexcode, const uint8_t* hexbyte, uint8_t hexnum);
