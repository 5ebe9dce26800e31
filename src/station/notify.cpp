/*
 * Sends the station's state to the service manager through sd_notify, remembering the last status
 * line to skip repeats and the last feeding to time the next; notify_init comes first, as it sets
 * the interval that the wait and the tick share.
 */
#include "station/notify.h"

#include <systemd/sd-daemon.h>

#include <cstdio>
#include <cstring>

#include "station/service_loop.h"

constexpr size_t kStatusMax = 512;
// The watchdog is fed at half its interval, as the manager advises, so one
// late turn of the loop never kills a healthy station.
static uint32_t watchdog_interval_ms = 0;
static uint32_t watchdog_last_ms = 0;
static char last_status[kStatusMax];

void notify_init() {
  uint64_t usec = 0;
  watchdog_interval_ms = 0;
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
    // Microseconds halved and turned to milliseconds: 30000000 gives 15000. Under 2000 gives 0,
    // raised to 1 because an interval of 0 means no watchdog.
    const uint64_t half_ms = usec / 2000;
    watchdog_interval_ms = half_ms == 0 ? 1 : half_ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(half_ms);
  }
  last_status[0] = '\0';
}

void notify_ready() { sd_notify(0, "READY=1"); }

void notify_status(const char* line) {
  if (std::strncmp(line, last_status, sizeof last_status) == 0) return;
  std::snprintf(last_status, sizeof last_status, "%s", line);
  char message[kStatusMax + 8];
  std::snprintf(message, sizeof message, "STATUS=%s", last_status);
  sd_notify(0, message);
}

int notify_watchdog_wait_ms(uint32_t now_ms) {
  return watchdog_interval_ms ? loop_due_in_ms(now_ms, watchdog_last_ms, watchdog_interval_ms) : -1;
}

void notify_watchdog_tick(uint32_t now_ms) {
  // Without a watchdog the wait is -1, so this returns too.
  if (notify_watchdog_wait_ms(now_ms) != 0) return;
  watchdog_last_ms = now_ms;
  sd_notify(0, "WATCHDOG=1");
}

void notify_stopping() { sd_notify(0, "STOPPING=1"); }
