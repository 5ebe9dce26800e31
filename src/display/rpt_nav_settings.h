#pragma once
// Formatters of the navigation settings reports: operating parameters,
// filters, DGPS settings, receiver configuration, datum and UTM output.

#include "protocol/struct.h"

// 0x4C: dynamics code, elevation mask in degrees, SNR and DOP masks.
void rpt_operating_parameters(const ROWAPKT* rpt);
// 0x70: the position/velocity and altitude filter switches.
void show_pv_operation(const ROWAPKT* rpt);
// 0x72: the position filter state and its parameters.
void show_pos_filter(const ROWAPKT* rpt);
// 0x74: the altitude filter length, or that it is disabled.
void show_altitude_filter(const ROWAPKT* rpt);
// 0x78: the DGPS correction maximum age.
void rpt_DGPS_maxage(const ROWAPKT* rpt);
// 0x82: whether fixes are DGPS-corrected and in which mode.
void rpt_DGPS_position_mode(const ROWAPKT* rpt);
// 0xBB: the receiver configuration record.
void rpt_vorlank_rcvr_config(const ROWAPKT* rpt);
// 0x8F-15: the datum index and its five coefficients.
void rpt_8F15(const ROWAPKT* rpt);
// 0x8F-19: whether UTM position output is on.
void rpt_8F19(const ROWAPKT* rpt);
