#pragma once
// The dispatch tables: the one place where report kinds are registered.

#include "display/report_kind.h"

// Kinds by report id (every id but 0x8F and 0x4A).
extern const RPT_ENTRY rpt_table[];

// Kinds of superpacket 0x8F, by subcode (the first data byte).
extern const RPT_ENTRY rpt_8f_table[];

// Kinds of report 0x4A, by data length: 20 the position, 9 the reference
// altitude.
extern const RPT_ENTRY rpt_4a_table[];

// The kind that shows `rpt`, by its id, subcode or length; nullptr when no
// formatter knows it (a 0x4A of another length included).
const RPT_KIND* find_rpt_kind(const ROWAPKT* rpt);
