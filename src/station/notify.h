#pragma once
// The service manager's notifications: ready, one status line, the watchdog
// and stopping. Outside a service manager (no NOTIFY_SOCKET) nothing is sent.

#include <cstdint>

// Reads the watchdog interval the manager asks for (WATCHDOG_USEC).
void notify_init();

// Tells the manager the station is up.
void notify_ready();

// Sends STATUS=`line` when it differs from the last one sent.
void notify_status(const char* line);

// Milliseconds until the watchdog is due again, counted from `now_ms`; -1
// when the manager keeps no watchdog.
int notify_watchdog_wait_ms(uint32_t now_ms);

// Sends WATCHDOG=1 when it is due at `now_ms`.
void notify_watchdog_tick(uint32_t now_ms);

// Tells the manager the station is stopping.
void notify_stopping();
