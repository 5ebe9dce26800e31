#pragma once
// Test helper: the receiver's side of an almanac transfer over the loopback
// device. It answers each command the program sends while the program
// waits, and presses a key whenever it has nothing to say.

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "protocol/unpack.h"
#include "serial/loopback.h"
#include "serial/serial.h"
#include "wire_bytes.h"

using Bytes = std::vector<uint8_t>;

// The receiver's side of a transfer.
struct FakeRcvr {
  Bytes io = {0x12, 0x02, 0x03, 0x08};             // I/O options it reports
  std::map<std::pair<int, int>, Bytes> data;       // (type, SV) -> data bytes of report 0x58
  Bytes noise;                                     // arrives before every answer
  // Given a command, may put the answer's wire bytes in `out` (empty: no
  // answer) and return true; false leaves the answer to the defaults.
  std::function<bool(const ROWAPKT& c, Bytes* out)> custom;
  char silent_key = 'q';  // pressed when the program waits and nothing comes (0: none)

  Bytes wire;                    // every byte the program sent
  std::vector<ROWAPKT> commands;  // the same, framed
  Bytes received;                // every byte the program was given
  std::vector<std::pair<int, int>> loaded;  // (type, SV) of every load acknowledged
  int keys_pressed = 0;
  ROWAPKT rx{};

  Bytes answer(const ROWAPKT& c) {
    Bytes out;
    if (custom && custom(c, &out)) return out;
    if (c.code == 0x35 && (c.len == 0 || c.len == 4)) {
      // The receiver answers a set with the options now in force.
      return framed(0x55, c.len == 4 ? Bytes(c.buf, c.buf + 4) : io);
    }
    if (c.code != 0x38 || c.len < 3) return out;
    const uint8_t op = c.buf[0], type = c.buf[1], sv = c.buf[2];
    if (op == 1) {
      auto it = data.find({type, sv});
      if (it == data.end()) return framed(0x58, {0, type, sv});
      Bytes r = {2, type, sv, static_cast<uint8_t>(it->second.size())};
      r.insert(r.end(), it->second.begin(), it->second.end());
      return framed(0x58, r);
    }
    loaded.push_back({type, sv});
    return framed(0x58, {1, type, sv});
  }

  static void on_idle(void* ctx) { static_cast<FakeRcvr*>(ctx)->serve(); }

  void serve() {
    uint8_t sent[kLoopbackSentSize];
    const int n = loopback_sent(sent, kLoopbackSentSize);
    loopback_clear();
    Bytes reply;
    for (int i = 0; i < n; ++i) {
      wire.push_back(sent[i]);
      rowa_input_proc(&rx, sent[i]);
      if (rx.status != PS_COMPLETE) continue;
      commands.push_back(rx);
      Bytes a = answer(rx);
      if (a.empty()) continue;
      reply.insert(reply.end(), noise.begin(), noise.end());
      reply.insert(reply.end(), a.begin(), a.end());
    }
    if (reply.empty()) {
      if (silent_key) {
        ++keys_pressed;
        headless_keys(&silent_key, 1);
      }
      return;
    }
    received.insert(received.end(), reply.begin(), reply.end());
    serial_receive(reply.data(), static_cast<int>(reply.size()));
  }
};
