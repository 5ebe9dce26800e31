#pragma once
// Reports as JSON objects, from the same records as the report window's
// text (see formatter.h).

#include "display/json_line.h"
#include "protocol/struct.h"

// Writes the members of the JSON object of the complete report `rpt` into
// `out`, after whatever the caller began it with: "id", "sub" for 0x8F,
// then "name" and "fields", or, for a report the window shows as a notice,
// "error" ("bad length" or "not supported"), "len" and "hex". Times are
// completed from `out->clock`.
void rpt_json(const ROWAPKT* rpt, JSON_LINE* out);

// Brings `clock` up to date with the complete report `rpt`: a GPS time
// report with a valid time sets the week and the UTC offset; any other
// report changes nothing.
void gps_clock_update(GPS_CLOCK* clock, const ROWAPKT* rpt);
