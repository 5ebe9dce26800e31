#pragma once
// Formatters of the navigation output: GPS time, positions, velocities and
// the time-only bias. Each appends its text at the dispatcher's write
// position, or sets `parsed` to 2 and writes nothing when the unpacker
// refuses the packet.

#include "protocol/struct.h"

// 0x41: GPS time of week, week number and UTC offset.
void rpt_GPS_time(const ROWAPKT* rpt);
// 0x42: single-precision ECEF position.
void rpt_single_ECEF_position(const ROWAPKT* rpt);
// 0x43: ECEF velocity and clock bias rate.
void rpt_single_ECEF_velocity(const ROWAPKT* rpt);
// 0x4A of 20 bytes: single-precision latitude, longitude and altitude.
void rpt_single_lla_position(const ROWAPKT* rpt);
// 0x4A of 9 bytes: reference altitude and whether it is in use.
void rpt_ref_alt(const ROWAPKT* rpt);
// 0x54: clock bias and bias rate of a time-only fix.
void rpt_1SV_bias(const ROWAPKT* rpt);
// 0x56: east, north and up velocity.
void rpt_ENU_velocity(const ROWAPKT* rpt);
// 0x83: double-precision ECEF position.
void rpt_double_ECEF_position(const ROWAPKT* rpt);
// 0x84: double-precision latitude, longitude and altitude.
void rpt_double_lla_position(const ROWAPKT* rpt);
// 0x8F-17: single-precision UTM position.
void rpt_8F17(const ROWAPKT* rpt);
// 0x8F-18: double-precision UTM position.
void rpt_8F18(const ROWAPKT* rpt);
// 0x8F-20: time, fix type, position, velocity and satellites of a fix.
void rpt_8F20(const ROWAPKT* rpt);
// 0x8F-23: time, fix type, position and velocity of a compact fix.
void rpt_8F23(const ROWAPKT* rpt);
