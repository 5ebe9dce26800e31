/*
 * Records the packets the poll sends and checks their timing: poll_wait_ms() tells how long until
 * the next round, poll_tick() sends that round once it is due, and both take the clock as an
 * argument.
 */
#include "monitor/receiver_poll.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<ROWAPKT> sent;

bool record(const ROWAPKT* p) {
  sent.push_back(*p);
  return true;
}

TEST(ReceiverPoll, AsksForTrackingLevelsAndSelectionEveryInterval) {
  sent.clear();
  poll_setup(5, record);
  EXPECT_EQ(poll_wait_ms(1000), 0) << "the first questions at once";
  poll_tick(1000);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, 0x3C);
  ASSERT_EQ(sent[0].len, 1);
  EXPECT_EQ(sent[0].buf[0], 0) << "every satellite";
  EXPECT_EQ(sent[1].code, 0x27);
  EXPECT_EQ(sent[1].len, 0);
  EXPECT_EQ(sent[2].code, 0x24);
  EXPECT_EQ(sent[2].len, 0);
  struct Case {
    uint32_t now_ms;
    int wait_ms;
  };
  // The round sent at 1000 makes the next one due at 6000, so 2500 ms remain at 3500.
  const Case cases[] = {{1000, 5000}, {3500, 2500}, {5999, 1}, {6000, 0}};
  for (const Case& c : cases) EXPECT_EQ(poll_wait_ms(c.now_ms), c.wait_ms) << c.now_ms;
  poll_tick(4000);
  EXPECT_EQ(sent.size(), 3u) << "not due yet";
  poll_tick(6000);
  EXPECT_EQ(sent.size(), 6u);
  EXPECT_EQ(poll_wait_ms(6000), 5000);
}

TEST(ReceiverPoll, ZeroKeepsTheLineQuiet) {
  sent.clear();
  poll_setup(0, record);
  // With no interval there is nothing to wait for, which -1 says; 0 would mean due now.
  EXPECT_EQ(poll_wait_ms(0), -1);
  poll_tick(0);
  poll_tick(100000);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
