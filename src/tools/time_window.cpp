#include "tools/time_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/gps_clock.h"
#include "protocol/unpack.h"
#include "stats/fix_stream.h"

namespace {

constexpr double kWeekSeconds = 604800.0;
// A packet is held until its end tells whether it is inside the window:
// its data, DLE-stuffed, and the framing bytes.
constexpr size_t kHeldSize = 2 * kMaxPacketData + 8;

double from_s, to_s;
void (*pass_on)(const uint8_t*, size_t);
void (*leave_out)(size_t, const ROWAPKT*);
ROWAPKT rpt;
uint8_t held[kHeldSize];
size_t held_len;
const FIX_SINK kNoSink = {nullptr, nullptr};

bool inside() {
  const double now = fixes_now();
  return !std::isnan(now) && now >= from_s && now < to_s;
}

// `packet`: the packet the bytes complete, or null.
void decide(const uint8_t* bytes, size_t n, const ROWAPKT* packet = nullptr) {
  if (n == 0) return;
  if (inside())
    pass_on(bytes, n);
  else
    leave_out(n, packet);
}

}  // namespace

bool window_parse_time(const char* t, double* gps_s) {
  int week, used = 0;
  double sec;
  if (std::sscanf(t, "%d:%lf%n", &week, &sec, &used) == 2 && t[used] == '\0' && std::strchr(t, '-') == nullptr) {
    if (week < 0 || week > 9999 || !(sec >= 0 && sec < kWeekSeconds)) return false;
    *gps_s = week * kWeekSeconds + sec;
    return true;
  }
  int y, mo, d, h = 0, mi = 0;
  double s = 0;
  used = 0;
  const int got = std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &used);
  if (got != 3 || used != 10) return false;
  const char* rest = t + used;
  if (*rest == 'T' || *rest == ' ') {
    int n = 0;
    if (std::sscanf(rest + 1, "%2d:%2d%n", &h, &mi, &n) != 2 || n != 5) return false;
    rest += 1 + n;
    if (*rest == ':') {
      char* end;
      s = std::strtod(rest + 1, &end);
      if (end == rest + 1 || !(s >= 0 && s < 61)) return false;
      rest = end;
    }
  }
  if (*rest == 'Z') ++rest;
  if (*rest || y < 1980 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return false;
  *gps_s = gps_from_utc(y, mo, d, h * 3600.0 + mi * 60.0 + s, kUtcOffsetSince2017);
  return *gps_s >= 0;
}

void window_start(double from, double to, void (*feed)(const uint8_t*, size_t), void (*skip)(size_t, const ROWAPKT*)) {
  from_s = from;
  to_s = to;
  pass_on = feed;
  leave_out = skip;
  fixes_start(&kNoSink);
  window_new_stream();
}

void window_new_stream() {
  // A packet cut at the end of a file is decided by the time so far.
  decide(held, held_len);
  held_len = 0;
  std::memset(&rpt, 0, sizeof rpt);
  fixes_new_stream();
}

void window_feed(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n;) {
    const size_t took = rowa_input_run(&rpt, bytes + i, n - i);
    // A packet's bytes wait for its end; a packet longer than any report
    // is decided in pieces.
    if (held_len + took > kHeldSize) {
      decide(held, held_len);
      held_len = 0;
    }
    if (took <= kHeldSize) {
      std::memcpy(held + held_len, bytes + i, took);
      held_len += took;
    } else {
      decide(bytes + i, took);
    }
    i += took;
    if (rpt.status == PS_COMPLETE) {
      fixes_report(&rpt);
      decide(held, held_len, &rpt);
      rpt.status = PS_OUTSIDE;
      held_len = 0;
    } else if (rpt.status == PS_OUTSIDE) {
      fixes_raw(bytes[i - 1]);
      decide(held, held_len);
      held_len = 0;
    }
  }
}
