#pragma once
// Formatters of the GPS system data the receiver holds: the system data
// report in all its data types, and the older almanac page, almanac health
// page and UTC reports. Each appends its text at the dispatcher's write
// position, or sets `parsed` to 2 and writes nothing when the unpacker
// refuses the packet.

#include "protocol/struct.h"

// 0x40: almanac data page of one satellite.
void rpt_almanac_data_page(const ROWAPKT* rpt);
// 0x49: health of the 32 satellites from the almanac.
void rpt_almanac_health_page(const ROWAPKT* rpt);
// 0x4F: UTC correction parameters.
void rpt_UTC_offset(const ROWAPKT* rpt);
// 0x58: system data header, then the record of its data type when it
// carries one.
void rpt_GPS_system_data(const ROWAPKT* rpt);
