#pragma once
// The Prometheus text exposition (format 0.0.4) of a station snapshot.

#include <cstdint>

#include "monitor/station_state.h"
#include "monitor/text_out.h"

constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// Writes every metric family of `s` into `out`, as seen at `now_ms` on the
// station's clock and `now_wall_s` in Unix seconds. A receiver's value whose
// report is older than `stale_s` seconds is left out.
void metrics_text(const MON_STATE* s, uint32_t now_ms, double now_wall_s, double stale_s, TEXT_OUT* out);
