#pragma once
// Report kinds of the GPS system data the receiver holds: the system data
// report in all its data types, and the older almanac page, almanac health
// page and UTC reports. Each kind's text and JSON fields are
// written from the record its unpacker fills.

#include "display/report_kind.h"

// 0x40: almanac data page of one satellite.
extern const RPT_KIND rpt_almanac_data_page;
// 0x49: health of the 32 satellites from the almanac.
extern const RPT_KIND rpt_almanac_health_page;
// 0x4F: UTC correction parameters.
extern const RPT_KIND rpt_UTC_offset;
// 0x58: system data header, then the record of its data type when it
// carries one.
extern const RPT_KIND rpt_GPS_system_data;
