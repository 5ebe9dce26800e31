// Command builders. Each one writes its data bytes in offset order, then
// `len` and `code`; `counter`, `status` and the bytes of `buf` past `len`
// are left as an earlier packet left them, since `send_cmd` never reads them.

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "protocol/build.h"
#include "protocol/rcvr_cfg_layout.h"

static void put_header(ROWAPKT* cmd, uint8_t code, int16_t len) {
  cmd->len = len;
  cmd->code = code;
}

static void put_bytes(ROWAPKT* cmd, uint8_t code, std::initializer_list<uint8_t> data) {
  int16_t n = 0;
  for (uint8_t b : data) cmd->buf[n++] = b;
  put_header(cmd, code, n);
}

// Singles go on the wire back to back from offset 0, as positions do.
static void put_floats(ROWAPKT* cmd, uint8_t code, const float* values, int16_t count) {
  for (int16_t i = 0; i < count; ++i) bPutFloat(&values[i], &cmd->buf[4 * i]);
  put_header(cmd, code, static_cast<int16_t>(4 * count));
}

void cmd_0x1E(ROWAPKT* cmd, uint8_t reset_type) { put_bytes(cmd, 0x1E, {reset_type}); }

void cmd_0x1F(ROWAPKT* cmd) { put_bytes(cmd, 0x1F, {}); }

void cmd_0x21(ROWAPKT* cmd) { put_bytes(cmd, 0x21, {}); }

void cmd_0x23(ROWAPKT* cmd, const float* pos_ECEF) { put_floats(cmd, 0x23, pos_ECEF, 3); }

void cmd_0x24(ROWAPKT* cmd) { put_bytes(cmd, 0x24, {}); }

void cmd_0x25(ROWAPKT* cmd) { put_bytes(cmd, 0x25, {}); }

void cmd_0x26(ROWAPKT* cmd) { put_bytes(cmd, 0x26, {}); }

void cmd_0x27(ROWAPKT* cmd) { put_bytes(cmd, 0x27, {}); }

void cmd_0x2Aq(ROWAPKT* cmd) { put_bytes(cmd, 0x2A, {}); }

void cmd_0x2As(ROWAPKT* cmd, float alt) { put_floats(cmd, 0x2A, &alt, 1); }

void cmd_0x2Ad(ROWAPKT* cmd) { put_bytes(cmd, 0x2A, {0xFF}); }

void cmd_0x2B(ROWAPKT* cmd, float lat, float lon, float alt) {
  const float lla[3] = {lat, lon, alt};
  put_floats(cmd, 0x2B, lla, 3);
}

void cmd_0x2D(ROWAPKT* cmd) { put_bytes(cmd, 0x2D, {}); }

void cmd_0x2E(ROWAPKT* cmd, float time_of_week, int16_t week_num) {
  bPutFloat(&time_of_week, &cmd->buf[0]);
  bPutShort(&week_num, &cmd->buf[4]);
  put_header(cmd, 0x2E, 6);
}

void cmd_0x31(ROWAPKT* cmd, const float* ECEF_pos) { put_floats(cmd, 0x31, ECEF_pos, 3); }

void cmd_0x32(ROWAPKT* cmd, float lat, float lon, float alt) {
  const float lla[3] = {lat, lon, alt};
  put_floats(cmd, 0x32, lla, 3);
}

void cmd_0x35q(ROWAPKT* cmd) { put_bytes(cmd, 0x35, {}); }

void cmd_0x35s(ROWAPKT* cmd, uint8_t pos_code, uint8_t vel_code, uint8_t time_code, uint8_t opts_code) {
  put_bytes(cmd, 0x35, {pos_code, vel_code, time_code, opts_code});
}

void cmd_0x37(ROWAPKT* cmd) { put_bytes(cmd, 0x37, {}); }

void cmd_0x38q(ROWAPKT* cmd, uint8_t data_type, uint8_t sv_prn) { put_bytes(cmd, 0x38, {1, data_type, sv_prn}); }

void cmd_0x38s(ROWAPKT* cmd, uint8_t data_type, uint8_t sv_prn, uint8_t data_length, const uint8_t* databuf) {
  // The 4 header bytes leave room for 252 data bytes; a longer block would
  // overrun `buf`, and a cut one would reach the receiver with a length byte
  // that lies, so the record is marked as holding nothing to send.
  if (data_length > kMaxCmd38Data) {
    put_header(cmd, 0, 0);
    return;
  }
  cmd->buf[0] = 2;
  cmd->buf[1] = data_type;
  cmd->buf[2] = sv_prn;
  cmd->buf[3] = data_length;
  std::copy_n(databuf, data_length, &cmd->buf[4]);
  put_header(cmd, 0x38, static_cast<int16_t>(data_length + 4));
}

void cmd_0x3C(ROWAPKT* cmd, uint8_t sv_prn) { put_bytes(cmd, 0x3C, {sv_prn}); }

void cmd_0x62q(ROWAPKT* cmd) { put_bytes(cmd, 0x62, {0xFF}); }

void cmd_0x62s(ROWAPKT* cmd, uint8_t dgps_mode) { put_bytes(cmd, 0x62, {dgps_mode}); }

void cmd_0x65(ROWAPKT* cmd, uint8_t sv_prn) { put_bytes(cmd, 0x65, {sv_prn}); }

void cmd_0x70q(ROWAPKT* cmd) { put_bytes(cmd, 0x70, {}); }

void cmd_0x70s(ROWAPKT* cmd, uint8_t dyn_switch, uint8_t static_switch, uint8_t alt_switch, uint8_t extra) {
  put_bytes(cmd, 0x70, {dyn_switch, static_switch, alt_switch, extra});
}

void cmd_0x7A_0q(ROWAPKT* cmd) { put_bytes(cmd, 0x7A, {0}); }

void cmd_0x7A_0s(ROWAPKT* cmd, uint8_t nmea_interval, uint32_t nmea_mask) {
  cmd->buf[0] = 0;
  cmd->buf[1] = nmea_interval;
  bPutULong(&nmea_mask, &cmd->buf[2]);
  put_header(cmd, 0x7A, 6);
}

void cmd_0xBBq(ROWAPKT* cmd, uint8_t subcode) { put_bytes(cmd, 0xBB, {subcode}); }

void cmd_0xBBs(ROWAPKT* cmd, const ROWA_RCVR_CFG* RowaxBB) {
  std::memset(cmd->buf, 0, kRcvrCfgLength);
  put_header(cmd, 0xBB, kRcvrCfgLength);
  // An unknown subcode goes out as 40 zero bytes, which the receiver reads as
  // subcode 0 with zero values.
  const RCVR_CFG_LAYOUT* l = rcvr_cfg_layout(RowaxBB->bSubcode);
  if (l == nullptr) return;
  cmd->buf[0] = RowaxBB->bSubcode;
  cmd->buf[1] = RowaxBB->operating_mode;
  cmd->buf[2] = RowaxBB->dgps_mode;
  cmd->buf[3] = RowaxBB->dyn_code;
  if (l->trackmode_set >= 0) cmd->buf[l->trackmode_set] = RowaxBB->trackmode;
  bPutFloat(&RowaxBB->elev_mask, &cmd->buf[l->elev_mask]);
  bPutFloat(&RowaxBB->cno_mask, &cmd->buf[l->cno_mask]);
  bPutFloat(&RowaxBB->dop_mask, &cmd->buf[l->dop_mask]);
  bPutFloat(&RowaxBB->dop_switch, &cmd->buf[l->dop_switch]);
  cmd->buf[l->dgps_age_limit] = RowaxBB->dgps_age_limit;
}

void cmd_0xBCq(ROWAPKT* cmd, uint8_t port_num) { put_bytes(cmd, 0xBC, {port_num}); }

void cmd_0xBCs(ROWAPKT* cmd, uint8_t port_num, uint8_t in_baud, uint8_t out_baud, uint8_t data_bits, uint8_t parity,
               uint8_t stop_bits, uint8_t flow_control, uint8_t protocols_in, uint8_t protocols_out, uint8_t reserved) {
  put_bytes(
      cmd, 0xBC,
      {port_num, in_baud, out_baud, data_bits, parity, stop_bits, flow_control, protocols_in, protocols_out, reserved});
}

void cmd_0x8E15q(ROWAPKT* cmd) { put_bytes(cmd, 0x8E, {0x15}); }

void cmd_0x8E15s(ROWAPKT* cmd, uint8_t datum_index) { put_bytes(cmd, 0x8E, {0x15, 0, datum_index}); }

void cmd_0x8E19q(ROWAPKT* cmd) { put_bytes(cmd, 0x8E, {0x19}); }

void cmd_0x8E19e(ROWAPKT* cmd) { put_bytes(cmd, 0x8E, {0x19, 'E'}); }

void cmd_0x8E19d(ROWAPKT* cmd) { put_bytes(cmd, 0x8E, {0x19, 'D'}); }

void cmd_0x8E26s(ROWAPKT* cmd) { put_bytes(cmd, 0x8E, {0x26}); }

void cmd_0x8E(ROWAPKT* cmd, const uint8_t* hexbyte, uint8_t hexnum) { cmd_0xxx(cmd, 0x8E, hexbyte, hexnum); }

// An unsigned char count of at most 255 always fits `buf`.
void cmd_0xxx(ROWAPKT* cmd, uint8_t hexcode, const uint8_t* hexbyte, uint8_t hexnum) {
  std::copy_n(hexbyte, hexnum, cmd->buf);
  put_header(cmd, hexcode, hexnum);
}
