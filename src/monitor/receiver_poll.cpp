#include "monitor/receiver_poll.h"

#include "protocol/build.h"

namespace {

uint32_t interval_ms;
POLL_SEND sender;
bool asked;
uint32_t last_ms;

}  // namespace

void poll_setup(double interval_s, POLL_SEND send) {
  interval_ms = interval_s > 0 ? static_cast<uint32_t>(interval_s * 1000 + 0.5) : 0;
  if (interval_s > 0 && interval_ms == 0) interval_ms = 1;
  sender = send;
  asked = false;
}

int poll_wait_ms(uint32_t now_ms) {
  if (!interval_ms || !sender) return -1;
  if (!asked) return 0;
  const uint32_t since = now_ms - last_ms;
  return since >= interval_ms ? 0 : static_cast<int>(interval_ms - since);
}

void poll_tick(uint32_t now_ms) {
  if (poll_wait_ms(now_ms) != 0) return;
  // Their answers are reports like any other: nothing waits for them.
  ROWAPKT cmd;
  cmd_0x3C(&cmd, 0);  // satellite 0: all of them
  sender(&cmd);
  cmd_0x27(&cmd);
  sender(&cmd);
  // The satellites in the fix and the DOPs, which a receiver may report
  // less often than the views call stale.
  cmd_0x24(&cmd);
  sender(&cmd);
  asked = true;
  last_ms = now_ms;
}
