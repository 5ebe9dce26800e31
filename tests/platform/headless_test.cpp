/*
 * Drives the headless front end through the FRONTEND table as a session would: keys are scripted,
 * kbhit, getkey and wait are called, and the counters are read back. When the script is used up,
 * an idle hook may supply more keys. Without a hook, or with one that never delivers, reads give
 * Esc so that a session always ends.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/frontend.h"
#include "platform/screen.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { headless_open(); }
  // Uninstalls the front end, so fe() may be used only between SetUp and TearDown.
  void TearDown() override { frontend_use(nullptr); }
  static const FRONTEND& fe() { return *frontend(); }
};

TEST_F(HeadlessTest, OpenInstallsItAndResetsTheScreen) {
  scr_textattr(0x4E);
  scr_puts("old");
  // SetUp has already opened it once; this second open must wipe the text and the attribute set
  // above.
  headless_open();
  ASSERT_NE(frontend(), nullptr);
  EXPECT_EQ(scr_char(1, 1), ' ');
  EXPECT_EQ(scr_attr(1, 1), 0x07);
  fe().present();
  fe().present();
  EXPECT_EQ(headless_stats().presents, 2);
}

TEST_F(HeadlessTest, ScriptedKeysThenEscForever) {
  // One of the keys is a zero byte, so the count is passed separately and the comparison below
  // uses an explicit length.
  const char keys[] = {'a', 0, 72, 13};
  headless_keys(keys, 4);
  EXPECT_EQ(headless_keys_left(), 4);
  std::string got;
  while (headless_keys_left() > 0) {
    ASSERT_TRUE(fe().kbhit());
    got += static_cast<char>(fe().getkey());
  }
  EXPECT_EQ(got, std::string(keys, 4));
  // Used up and no idle hook: every further read is Esc, so every session ends.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(fe().kbhit());
    EXPECT_EQ(fe().getkey(), 27);
  }
  EXPECT_EQ(headless_stats().escapes_supplied, 3);
  // The supplied Escs count as read keys too: 4 scripted and 3 Esc make 7.
  EXPECT_EQ(headless_stats().keys_read, 7);
}

TEST_F(HeadlessTest, KeysBeyondCapacityAreDropped) {
  std::string many(5000, 'k');
  headless_keys(many.data(), static_cast<int>(many.size()));
  EXPECT_EQ(headless_keys_left(), 4096);
}

// A hook in the shape tests use: one step per idle call, then it removes itself.
struct Script {
  int calls = 0;
  int bytes_injected = 0;
};

void script_step(void* ctx) {
  auto* s = static_cast<Script*>(ctx);
  switch (++s->calls) {
    case 1:
      s->bytes_injected += 10;  // stands for received bytes: no key yet
      break;
    case 2:
      headless_keys("x", 1);
      break;
    default:
      // The hook is removed from inside its own call, so the caller must cope with it changing
      // during the call.
      headless_on_idle(nullptr, nullptr);
      break;
  }
}

TEST_F(HeadlessTest, IdleHookRunsInWaitAndTheSessionEndsAfterIt) {
  Script s;
  headless_on_idle(script_step, &s);
  EXPECT_FALSE(fe().kbhit()) << "an installed hook may still add keys";
  fe().wait(5, 100);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.bytes_injected, 10);
  EXPECT_FALSE(fe().kbhit()) << "received bytes alone must not end the session";
  fe().wait(5, 100);
  ASSERT_TRUE(fe().kbhit());
  EXPECT_EQ(fe().getkey(), 'x');
  fe().wait(-1, 2000);
  EXPECT_EQ(s.calls, 3);
  // The third step removed the hook, so nothing can add keys any more and Esc is offered.
  EXPECT_TRUE(fe().kbhit());
  EXPECT_EQ(fe().getkey(), 27);
  const HEADLESS_STATS st = headless_stats();
  EXPECT_EQ(st.waits, 3);
  EXPECT_EQ(st.idle_calls, 3);
  EXPECT_EQ(st.last_wait_fd, -1);
  EXPECT_EQ(st.last_wait_timeout, 2000);
}

TEST_F(HeadlessTest, WaitWithAKeyWaitingDoesNotCallTheHook) {
  Script s;
  headless_keys("q", 1);
  headless_on_idle(script_step, &s);
  fe().wait(3, 10);
  EXPECT_EQ(s.calls, 0);
  EXPECT_EQ(fe().getkey(), 'q');
}

TEST_F(HeadlessTest, GetkeyAsksTheHookUntilAKeyComes) {
  Script s;
  headless_on_idle(script_step, &s);
  EXPECT_EQ(fe().getkey(), 'x');
  // The first step adds no key and the second adds 'x', so getkey has to call the hook twice.
  EXPECT_EQ(s.calls, 2);
}

void never_adds_a_key(void* ctx) { ++*static_cast<int*>(ctx); }

TEST_F(HeadlessTest, AHookThatNeverAddsKeysCannotHangTheSession) {
  int calls = 0;
  headless_on_idle(never_adds_a_key, &calls);
  // getkey gives up after a number of fruitless hook calls and returns Esc, although the hook is
  // still installed.
  EXPECT_EQ(fe().getkey(), 27);
  EXPECT_GT(calls, 1);
  EXPECT_TRUE(fe().kbhit());
  fe().wait(-1, 0);
  EXPECT_EQ(fe().getkey(), 27);
}

}  // namespace
