#pragma once
// Report kinds of the per-satellite reports: signal levels, satellite lists,
// measurement, ephemeris, tracking and DGPS tables, satellite selection and
// the carrier-phase message.

#include "display/report_kind.h"

// 0x47: the count, then one line of PRN and signal level per satellite.
extern const RPT_KIND rpt_SNR_all_SVs;
// 0x59: the disabled or health-ignored PRNs; other list types show nothing.
extern const RPT_KIND rpt_SVs_enabled;
// 0x5A: one raw measurement table row.
extern const RPT_KIND rpt_raw_msmt;
// 0x5B: one ephemeris status table row with collection and reference times.
extern const RPT_KIND rpt_SV_ephemeris_status;
// 0x5C: one tracking status table row, angles in degrees.
extern const RPT_KIND rpt_SV_tracking_status;
// 0x6D: selection mode, the selected PRNs and the four DOPs.
extern const RPT_KIND rpt_allSV_selection;
// 0x6E: whether and how often the full measurement packet is sent.
extern const RPT_KIND rpt_full_msmt_packet_controls;
// 0x6F: the carrier-phase message header line and one line per satellite.
extern const RPT_KIND rpt_full_msmt_packet;
// 0x85: one DGPS correction status table row.
extern const RPT_KIND rpt_dgps_info;
