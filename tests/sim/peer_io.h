#pragma once
// Test helper: the other end of a served simulated receiver, on any
// descriptor (a pseudo-terminal's slave side, a TCP connection).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "sim/sim_session.h"

// Reads from `fd` until a packet with id `code` completes or 5 s pass.
inline bool wait_for_packet(int fd, uint8_t code) {
  ROWAPKT rx{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
      rowa_input_proc(&rx, buf[i]);
      if (rx.status == PS_COMPLETE && rx.code == code) return true;
    }
  }
  return false;
}

inline bool send_command(int fd, const ROWAPKT& cmd) {
  const std::vector<uint8_t> w = wire_of(cmd);
  return write(fd, w.data(), w.size()) == static_cast<ssize_t>(w.size());
}

template <class F>
inline bool eventually(F done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
