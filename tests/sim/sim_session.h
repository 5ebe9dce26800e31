#pragma once
// Test harness for the simulated receiver's core: commands built by the PC's
// builders go in, the answer comes out as decoded packets plus the bytes
// that fell outside any packet, and the clock moves only when a test says so.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "protocol/build.h"
#include "protocol/unpack.h"
#include "sim/sim.h"
#include "wire_bytes.h"

// 2025-01-01 00:00:00 UTC: a Wednesday, so the GPS time of week starts at
// 3 days plus the 18 leap seconds.
constexpr int64_t kStartUnixMs = 1735689600000;
constexpr double kStartTow = 3 * 86400.0 + 18.0;
constexpr int16_t kStartWeek = 2347;

inline SIM_OPTIONS test_options() {
  SIM_OPTIONS o;
  sim_default_options(&o);
  o.seed = 7;
  // A receiver served on a pseudo-terminal or TCP starts here too, not at
  // the host's time: at some hours the simulated sky allows no fix.
  o.fixed_time = kStartUnixMs / 1000;
  return o;
}

// The reply index of a report: its id, or 0x100 plus the subcode for 0x8F.
inline int report_key(const ROWAPKT& p) { return p.code == 0x8F && p.len > 0 ? 0x100 + p.buf[0] : p.code; }

inline std::vector<int> keys_of(const std::vector<ROWAPKT>& ps) {
  std::vector<int> k;
  for (const ROWAPKT& p : ps) k.push_back(report_key(p));
  return k;
}

// The wire bytes of `cmd` as the PC sends them.
inline std::vector<uint8_t> wire_of(const ROWAPKT& cmd) {
  return framed(cmd.code, std::vector<uint8_t>(cmd.buf, cmd.buf + cmd.len));
}

// Returns the result of the PC's unpacker for `p` (0 accepted, 1 refused), or
// -1 when the report has no unpacker.
int unpack_result(const ROWAPKT& p);

class SimSession {
 public:
  explicit SimSession(const SIM_OPTIONS& o = test_options(), int64_t start_unix_ms = kStartUnixMs) {
    sim_init(&o, start_unix_ms);
  }

  // Sends `cmd` now, byte by byte.
  void send(const ROWAPKT& cmd) {
    for (uint8_t b : wire_of(cmd)) sim_from_pc(b);
  }

  // Sends the raw bytes `b`.
  void send_bytes(const std::vector<uint8_t>& b) {
    for (uint8_t x : b) sim_from_pc(x);
  }

  // Moves the clock to `ms` and returns the packets completed since the last
  // call; the bytes received are appended to `bytes`, those outside any
  // packet also to `outside`.
  std::vector<ROWAPKT> run_to(uint64_t ms) {
    sim_advance(ms);
    return drain();
  }

  // The packets completed from what the receiver has queued so far.
  std::vector<ROWAPKT> drain() {
    std::vector<ROWAPKT> got;
    uint8_t buf[1024];
    size_t n;
    while ((n = sim_to_pc(buf, sizeof buf)) > 0) {
      for (size_t i = 0; i < n; ++i) {
        bytes.push_back(buf[i]);
        rowa_input_proc(&rx_, buf[i]);
        if (rx_.status == PS_COMPLETE) {
          got.push_back(rx_);
          rx_.status = PS_OUTSIDE;
        } else if (rx_.status == PS_OUTSIDE) {
          outside.push_back(buf[i]);
        }
      }
    }
    return got;
  }

  // Sends `cmd` and returns what it provoked at once.
  std::vector<ROWAPKT> ask(const ROWAPKT& cmd) {
    drain();
    send(cmd);
    return drain();
  }

  std::vector<uint8_t> bytes;
  std::vector<uint8_t> outside;

 private:
  ROWAPKT rx_{};
};

// Builds a command with one of the PC's builders into a fresh record.
template <class F>
ROWAPKT command(F build) {
  ROWAPKT c{};
  build(&c);
  return c;
}

// The first packet of `ps` with reply index `key`, or nullptr.
inline const ROWAPKT* find_key(const std::vector<ROWAPKT>& ps, int key) {
  for (const ROWAPKT& p : ps)
    if (report_key(p) == key) return &p;
  return nullptr;
}
