#pragma once
// Formatters of the per-satellite reports: signal levels, satellite lists,
// measurement, ephemeris, tracking and DGPS tables, satellite selection and
// the carrier-phase message.

#include "protocol/struct.h"

// 0x47: the count, then one line of PRN and signal level per satellite.
void rpt_SNR_all_SVs(const ROWAPKT* rpt);
// 0x59: the disabled or health-ignored PRNs; other list types show nothing.
void rpt_SVs_enabled(const ROWAPKT* rpt);
// 0x5A: one raw measurement table row.
void rpt_raw_msmt(const ROWAPKT* rpt);
// 0x5B: one ephemeris status table row with collection and reference times.
void rpt_SV_ephemeris_status(const ROWAPKT* rpt);
// 0x5C: one tracking status table row, angles in degrees.
void rpt_SV_tracking_status(const ROWAPKT* rpt);
// 0x6D: selection mode, the selected PRNs and the four DOPs.
void rpt_allSV_selection(const ROWAPKT* rpt);
// 0x6E: whether and how often the full measurement packet is sent.
void rpt_full_msmt_packet_controls(const ROWAPKT* rpt);
// 0x6F: the carrier-phase message header line and one line per satellite.
void rpt_full_msmt_packet(const ROWAPKT* rpt);
// 0x85: one DGPS correction status table row.
void rpt_dgps_info(const ROWAPKT* rpt);
