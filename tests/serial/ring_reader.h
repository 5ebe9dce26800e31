#pragma once
// Test helper: collects what a device delivered to the driver's ring, the
// way the main loop does: drain the ring, clear the wake-up, look once more,
// then block on the descriptor.

#include <poll.h>

#include <cstdint>
#include <vector>

#include "serial/serial.h"
#include "thread_count.h"

// Up to `want` received bytes; fewer when nothing more came within
// `patience_ms` of the last wake-up.
inline std::vector<uint8_t> receive_from_ring(int port, size_t want, int patience_ms) {
  std::vector<uint8_t> got;
  while (got.size() < want) {
    for (int b; (b = get_char(port)) >= 0;) got.push_back(static_cast<uint8_t>(b));
    if (got.size() >= want) break;
    serial_clear_wake();
    if (const int b = get_char(port); b >= 0) {
      got.push_back(static_cast<uint8_t>(b));
      continue;
    }
    pollfd p = {serial_wake_fd(), POLLIN, 0};
    if (poll(&p, 1, patience_ms) != 1) break;
  }
  return got;
}
