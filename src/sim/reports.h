#pragma once
// Report packets of the simulated receiver, built from its state in the
// layouts the PC's unpackers read. Each builder fills `p` (id, length, data).

#include <cstdint>

#include "protocol/packet.h"
#include "sim/rcvr_state.h"

// Offsets of the fields of a receiver configuration packet 0xBB for one
// subcode; the subcode, operating mode, DGPS mode and dynamics code are the
// bytes 0 to 3 of every layout.
struct SIM_CFG_LAYOUT {
  uint8_t subcode;
  int8_t trackmode;
  bool trackmode_in_set;  // the set command of subcode 0 leaves it out
  int8_t elev_mask;
  int8_t cno_mask;
  int8_t dop_mask;
  int8_t dop_switch;
  int8_t dgps_age_limit;
};
constexpr int16_t kCfgLen = 40;

// Returns the layout of `subcode`, or nullptr when it has none.
const SIM_CFG_LAYOUT* sim_cfg_layout(uint8_t subcode);

// Returns the time tag of `gps_s` as the I/O options ask for it: seconds of
// the GPS week, or of the UTC week.
float time_tag(const SIM_STATE* st, double gps_s);

// GPS time at `gps_s`.
void make_0x41(double gps_s, ROWAPKT* p);
// Single-precision ECEF position of `fix`.
void make_0x42(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// ECEF velocity of `fix`.
void make_0x43(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// Software versions.
void make_0x45(ROWAPKT* p);
// Receiver health.
void make_0x46(const SIM_STATE* st, ROWAPKT* p);
// Signal levels of the tracked satellites.
void make_0x47(const SIM_STATE* st, ROWAPKT* p);
// Single-precision LLA position of `fix`, the 20-byte form.
void make_0x4A(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// Reference altitude, the 9-byte form of 0x4A.
void make_0x4A_ref(const SIM_STATE* st, ROWAPKT* p);
// Machine code and status.
void make_0x4B(ROWAPKT* p);
// Oscillator offset.
void make_0x4D(const SIM_STATE* st, ROWAPKT* p);
// Answer to a time set: the receiver keeps the time of the satellites.
void make_0x4E(ROWAPKT* p);
// I/O options.
void make_0x55(const SIM_STATE* st, ROWAPKT* p);
// ENU velocity of `fix`.
void make_0x56(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// Last fix information.
void make_0x57(const SIM_STATE* st, ROWAPKT* p);
// System data answer with operation `op` for `type` and `prn`; with op 2 the
// `len` bytes of `data` follow.
void make_0x58(uint8_t op, uint8_t type, uint8_t prn, const uint8_t* data, int len, ROWAPKT* p);
// Raw measurement of tracked satellite `prn` at `gps_s`.
void make_0x5A(const SIM_STATE* st, uint8_t prn, double gps_s, ROWAPKT* p);
// Tracking status of satellite `prn` (1 to 32).
void make_0x5C(const SIM_STATE* st, uint8_t prn, ROWAPKT* p);
// All-in-view satellite selection and DOPs.
void make_0x6D(const SIM_STATE* st, ROWAPKT* p);
// Filter switches.
void make_0x70(const SIM_STATE* st, ROWAPKT* p);
// NMEA output settings.
void make_0x7B(const SIM_STATE* st, ROWAPKT* p);
// DGPS position mode.
void make_0x82(const SIM_STATE* st, ROWAPKT* p);
// Double-precision ECEF position of `fix`.
void make_0x83(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// Double-precision LLA position of `fix`.
void make_0x84(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// DGPS correction status of satellite `prn`: no corrections are received.
void make_0x85(const SIM_STATE* st, uint8_t prn, ROWAPKT* p);
// Receiver configuration in the layout of `layout`.
void make_0xBB(const SIM_STATE* st, const SIM_CFG_LAYOUT& layout, ROWAPKT* p);
// Configuration of receiver port `port` (0 or 1).
void make_0xBC(const SIM_STATE* st, uint8_t port, ROWAPKT* p);
// Datum in use.
void make_0x8F15(const SIM_STATE* st, ROWAPKT* p);
// UTM position of `fix`: 0x8F-17 in single precision, 0x8F-18 in double
// when `dbl` is true.
void make_utm(const SIM_STATE* st, const SIM_FIX& fix, bool dbl, ROWAPKT* p);
// UTM output state.
void make_0x8F19(const SIM_STATE* st, ROWAPKT* p);
// Standard position/velocity superpacket of `fix`.
void make_0x8F20(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p);
// Result of a save to non-volatile memory: written.
void make_0x8F26(ROWAPKT* p);
