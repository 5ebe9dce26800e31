#pragma once
// The dispatch tables: the one place where report formatters are registered.

#include "display/formatter.h"

// Formatters by report id (every id but 0x8F and 0x4A).
extern const RPT_ENTRY rpt_table[];

// Formatters of superpacket 0x8F, by subcode (the first data byte).
extern const RPT_ENTRY rpt_8f_table[];

// Formatters of report 0x4A, by data length: 20 the position, 9 the
// reference altitude.
extern const RPT_ENTRY rpt_4a_table[];
