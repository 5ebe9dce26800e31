#pragma once
// The station's state as one JSON object (GET /api/state).

#include <cstdint>

#include "monitor/station_state.h"
#include "monitor/text_out.h"

// Writes the JSON object of `s` into `out`, as seen at `now_ms` on the
// station's clock. Each receiver's value is an object of "value", "age_s"
// and "stale" (true once older than `stale_s` seconds), so a reader can show
// how old it is; values never reported are left out. `uptime_s` is how long
// the station has been running.
void state_json(const MON_STATE* s, uint32_t now_ms, double uptime_s, double stale_s, TEXT_OUT* out);
