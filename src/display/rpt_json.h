#pragma once
// Reports as JSON objects, from the same records as the report window's
// text (see formatter.h).

#include "display/json_line.h"
#include "protocol/packet.h"

// Writes the members of the JSON object of the complete report `rpt` into
// `out`, after whatever the caller began it with: "id", "sub" for 0x8F,
// then "name" and "fields", or, for a report the window shows as a notice,
// "error" ("bad length" or "not supported"), "len" and "hex". Times are
// completed from `out->clock`.
void rpt_json(const ROWAPKT* rpt, JSON_LINE* out);
