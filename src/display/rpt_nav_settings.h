#pragma once
// Report kinds of the navigation settings reports: operating parameters,
// filters, DGPS settings, receiver configuration, datum and UTM output.

#include "display/report_kind.h"

// 0x4C: dynamics code, elevation mask in degrees, SNR and DOP masks.
extern const RPT_KIND rpt_operating_parameters;
// 0x70: the position/velocity and altitude filter switches.
extern const RPT_KIND show_pv_operation;
// 0x72: the position filter state and its parameters.
extern const RPT_KIND show_pos_filter;
// 0x74: the altitude filter length, or that it is disabled.
extern const RPT_KIND show_altitude_filter;
// 0x78: the DGPS correction maximum age.
extern const RPT_KIND rpt_DGPS_maxage;
// 0x82: whether fixes are DGPS-corrected and in which mode.
extern const RPT_KIND rpt_DGPS_position_mode;
// 0xBB: the receiver configuration record.
extern const RPT_KIND rpt_vorlank_rcvr_config;
// 0x8F-15: the datum index and its five coefficients.
extern const RPT_KIND rpt_8F15;
// 0x8F-19: whether UTM position output is on.
extern const RPT_KIND rpt_8F19;
