// The repeat-query timer: re-sends the chosen query every two seconds.

#include "control/timekeeper.h"

#include "console/line_io.h"
#include "control/routing.h"
#include "platform/clock.h"
#include "protocol/build.h"

constexpr uint32_t kRepeatIntervalMs = 2000;
static uint32_t last_repeat_clock;

struct REPEAT_QUERY {
  int16_t code;                 // reply index of the repeated report
  void (*build)(ROWAPKT* cmd);  // null: the receiver reports on its own
};

static const REPEAT_QUERY repeat_queries[] = {
    {0x41, cmd_0x21},
    {0x47, cmd_0x27},
    {0x4D, cmd_0x2D},
    {0x5C, [](ROWAPKT* cmd) { cmd_0x3C(cmd, 0); }},  // satellite 0: all of them
    {0x85, [](ROWAPKT* cmd) { cmd_0x65(cmd, 0); }},
    {0x120, nullptr},  // 0x8F-20 comes with every fix once 0x35 asked for it
    {0, nullptr},
};

static const REPEAT_QUERY* find_query(int16_t code) {
  for (const REPEAT_QUERY* q = repeat_queries; q->code; ++q) {
    if (q->code == code) return q;
  }
  return nullptr;
}

void timekeeper() {
  static ROWAPKT cmd;
  const uint32_t now_clock = clock_ms();
  if (last_repeat_clock + kRepeatIntervalMs > now_clock) return;
  if (repeat_report_code == 0) return;
  const REPEAT_QUERY* q = find_query(repeat_report_code);
  if (!q) return;
  reply[repeat_report_code] = 1;
  if (q->build) {
    q->build(&cmd);
    send_packet(&cmd);
    new_repeat_report = 1;
  }
  last_repeat_clock = now_clock;
}

int timekeeper_wait_ms() {
  if (!find_query(repeat_report_code)) return -1;
  const uint32_t due = last_repeat_clock + kRepeatIntervalMs;
  const uint32_t now = clock_ms();
  return due > now ? static_cast<int>(due - now) : 0;
}
