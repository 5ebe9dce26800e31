#pragma once
// Whole sessions on the headless front end: a script of what the line and
// the user do while the program waits, and what the screen and the line
// showed meanwhile.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <cstring>
#include <string>
#include <vector>

#include "control/main_loop.h"
#include "control/routing.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "serial/loopback.h"

using Screen = std::vector<std::string>;  // rows 1..25 at index 0..24

inline Screen capture_screen() { return screen_trimmed(); }

// Screen rows `first` to `last` (1-based).
inline Screen rows(const Screen& sc, int first, int last) { return Screen(sc.begin() + first - 1, sc.begin() + last); }

// One thing the line or the user does while the program waits.
struct STEP {
  std::vector<uint8_t> received;  // bytes arriving on the line
  std::string keys;               // keys pressed
  bool capture = false;           // take a copy of the screen
  int16_t arm_reply = -1;         // a reply counter to arm (reply index)
  bool take_sent = false;         // first take the bytes sent since the last take
  int16_t repeat = 0;             // a repeat query to start (its reply index)
  uint32_t clock = 0;             // the clock to move to (ms since start)
  int16_t hold = -1;              // a value for serial_port_hold
  const char* unplug = nullptr;   // the device goes away, and reopening it fails with this reason
  bool replug = false;            // reopening works again; the step ends once the driver has it back
  const SERIAL_LOSSES* losses = nullptr;  // the line's error counts, as the device reports them
  int signal = 0;                 // a signal raised at the program (SIGTERM, say), which ends it
  void (*act)() = nullptr;        // what else the world does meanwhile (a file removed, say)
};

struct Script {
  std::vector<STEP> steps;
  size_t next = 0;
  std::vector<Screen> screens;
  std::vector<std::vector<uint8_t>> sent;
};

inline void on_idle(void* ctx) {
  auto* s = static_cast<Script*>(ctx);
  if (s->next >= s->steps.size()) {
    // The script is done: from now on every key is Esc, and the session ends.
    headless_on_idle(nullptr, nullptr);
    return;
  }
  const STEP& st = s->steps[s->next++];
  if (st.take_sent) {
    std::vector<uint8_t> out(kLoopbackSentSize);
    out.resize(static_cast<size_t>(loopback_sent(out.data(), kLoopbackSentSize)));
    s->sent.push_back(out);
    loopback_clear();
  }
  if (st.arm_reply >= 0) reply[st.arm_reply] = 1;
  if (st.repeat) repeat_report_code = st.repeat;
  if (st.clock) clock_set_fake(true, st.clock, 0);
  if (st.hold >= 0) serial_port_hold = st.hold;
  if (st.losses) serial_count_losses(*st.losses);
  if (st.unplug) {
    loopback_fail_open(st.unplug);
    serial_device_gone();
  }
  if (st.replug) {
    const uint32_t returns = serial_back_count();
    loopback_fail_open(nullptr);
    for (int i = 0; i < 5000 && serial_back_count() == returns; ++i) usleep(1000);
  }
  if (!st.received.empty()) serial_receive(st.received.data(), static_cast<int>(st.received.size()));
  if (!st.keys.empty()) headless_keys(st.keys.data(), static_cast<int>(st.keys.size()));
  if (st.act) st.act();
  if (st.signal) raise(st.signal);
  if (st.capture) s->screens.push_back(capture_screen());
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  // The loopback device as the port's device, for the test and for each
  // session of a cases[] table.
  void start() {
    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
  }
  void stop() {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    headless_on_idle(nullptr, nullptr);
    clock_set_fake(false, 0, 0);
  }

  int run(Script* s, std::vector<const char*> args = {"rowaterm", "-c1"}) {
    headless_open();
    headless_on_idle(on_idle, s);
    args.push_back(nullptr);
    return rowaterm_main(static_cast<int>(args.size()) - 1, const_cast<char**>(args.data()));
  }
};
