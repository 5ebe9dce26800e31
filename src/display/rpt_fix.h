#pragma once
// Report kinds of the navigation output: GPS time, positions, velocities and
// the time-only bias. Each kind's text and JSON fields are
// written from the record its unpacker fills.

#include "display/report_kind.h"

// 0x41: GPS time of week, week number and UTC offset.
extern const RPT_KIND rpt_GPS_time;
// 0x42: single-precision ECEF position.
extern const RPT_KIND rpt_single_ECEF_position;
// 0x43: ECEF velocity and clock bias rate.
extern const RPT_KIND rpt_single_ECEF_velocity;
// 0x4A of 20 bytes: single-precision latitude, longitude and altitude.
extern const RPT_KIND rpt_single_lla_position;
// 0x4A of 9 bytes: reference altitude and whether it is in use.
extern const RPT_KIND rpt_ref_alt;
// 0x54: clock bias and bias rate of a time-only fix.
extern const RPT_KIND rpt_1SV_bias;
// 0x56: east, north and up velocity.
extern const RPT_KIND rpt_ENU_velocity;
// 0x83: double-precision ECEF position.
extern const RPT_KIND rpt_double_ECEF_position;
// 0x84: double-precision latitude, longitude and altitude.
extern const RPT_KIND rpt_double_lla_position;
// 0x8F-17: single-precision UTM position.
extern const RPT_KIND rpt_8F17;
// 0x8F-18: double-precision UTM position.
extern const RPT_KIND rpt_8F18;
// 0x8F-20: time, fix type, position, velocity and satellites of a fix.
extern const RPT_KIND rpt_8F20;
// 0x8F-23: time, fix type, position and velocity of a compact fix.
extern const RPT_KIND rpt_8F23;
