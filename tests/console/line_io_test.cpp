// The one wait that serves the line: its passes, its blocks and the wake-up
// it blocks on, with the loopback port open and the headless front end.

#include "console/line_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "serial/loopback.h"
#include "serial/serial.h"

namespace {

// A scripted wait: each pass gives the next outcome of the script, and the
// wait is over when the script is used up. What happened is written to
// `events`: S a pass, B a block (about to block, then the wait).
struct SCRIPTED_WAIT {
  std::vector<LINE_PASS> passes;
  size_t next = 0;
  std::string events;
  int timeout = 0;
};

bool script_done(void* ctx) {
  auto* w = static_cast<SCRIPTED_WAIT*>(ctx);
  return w->next >= w->passes.size();
}

LINE_PASS script_pass(void* ctx) {
  auto* w = static_cast<SCRIPTED_WAIT*>(ctx);
  w->events += 'S';
  return w->passes[w->next++];
}

void script_block(void* ctx) { static_cast<SCRIPTED_WAIT*>(ctx)->events += 'B'; }

int script_timeout(void* ctx) { return static_cast<SCRIPTED_WAIT*>(ctx)->timeout; }

class ServeLine : public ::testing::Test {
 protected:
  void SetUp() override {
    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
    PORT_DEF def = {1, 7, 3, 0, 8};
    ASSERT_TRUE(initsio(&def));
    headless_open();
  }
  void TearDown() override {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
  }

  static std::string run(SCRIPTED_WAIT* w) {
    const LINE_WAIT wait = {script_done, script_pass, script_block, script_timeout, w};
    serve_line_until(&wait);
    return w->events;
  }
};

TEST_F(ServeLine, BlocksOnlyOnceAPassAfterTheDrainedWakeUpFoundNothing) {
  const struct {
    const char* name;
    std::vector<LINE_PASS> passes;
    const char* events;
  } cases[] = {
      // The first empty pass drains the wake-up; a byte that came just
      // before that is found by the second pass, so only it may block.
      {"an empty line", {LINE_EMPTIED, LINE_EMPTIED, LINE_EMPTIED}, "SSBS"},
      {"a byte after the drain", {LINE_EMPTIED, LINE_MORE, LINE_EMPTIED, LINE_EMPTIED}, "SSSSB"},
      {"passes that stop early go on at once", {LINE_MORE, LINE_MORE, LINE_EMPTIED, LINE_EMPTIED}, "SSSSB"},
      {"each block is followed by a fresh drain", {LINE_EMPTIED, LINE_EMPTIED, LINE_EMPTIED, LINE_EMPTIED, LINE_MORE},
       "SSBSSBS"},
      {"a held line blocks at once", {LINE_HELD, LINE_HELD}, "SBSB"},
      {"nothing to do", {}, ""},
  };
  for (const auto& c : cases) {
    SCRIPTED_WAIT w;
    w.passes = c.passes;
    EXPECT_EQ(run(&w), c.events) << c.name;
  }
}

TEST_F(ServeLine, BlocksOnTheWakeUpWithTheTimeOutUnlessHeld) {
  const struct {
    const char* name;
    LINE_PASS pass;
    int timeout;
    bool on_device;
  } cases[] = {
      {"emptied, no time limit", LINE_EMPTIED, -1, true},
      {"emptied, a due time", LINE_EMPTIED, 80, true},
      {"held", LINE_HELD, 250, false},
  };
  for (const auto& c : cases) {
    headless_open();
    SCRIPTED_WAIT w;
    w.passes = {c.pass, c.pass, c.pass};
    w.timeout = c.timeout;
    run(&w);
    ASSERT_GE(headless_stats().waits, 1) << c.name;
    EXPECT_EQ(headless_stats().last_wait_fd, c.on_device ? serial_wake_fd() : -1) << c.name;
    EXPECT_EQ(headless_stats().last_wait_timeout, c.timeout) << c.name;
  }
}

TEST(LineIo, WithoutALineNothingIsReceivedOrSent) {
  install_line_io(nullptr);
  ROWAPKT cmd = {};
  cmd.code = 0x21;
  EXPECT_EQ(getb(), -1);
  EXPECT_EQ(send_packet(&cmd), -1);
}

TEST(LineIo, TheInstalledLineIsTheOneUsed) {
  static int sent_code;
  static const LINE_IO fake = {[] { return 0x41; },
                               [](const ROWAPKT* cmd) {
                                 sent_code = cmd->code;
                                 return 0;
                               }};
  install_line_io(&fake);
  ROWAPKT cmd = {};
  cmd.code = 0x21;
  EXPECT_EQ(getb(), 0x41);
  EXPECT_EQ(send_packet(&cmd), 0);
  EXPECT_EQ(sent_code, 0x21);
  install_line_io(nullptr);
}

}  // namespace
