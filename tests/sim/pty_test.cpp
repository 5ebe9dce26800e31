// The simulated receiver on a pseudo-terminal: a program that opens the slave
// side as a serial device is answered, a reconnect within the grace period
// is served again, and a peer gone for good is noticed.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/peer_io.h"
#include "sim/sim_pty.h"

namespace {

int open_raw(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

class SimPty : public ::testing::Test {
 protected:
  void TearDown() override { sim_stop(); }

  void start(uint32_t grace_ms) {
    SIM_OPTIONS o = test_options();
    o.grace_ms = grace_ms;
    char err[128];
    ASSERT_EQ(sim_start_pty(&o, path, sizeof path, err, sizeof err), 0) << err;
  }

  char path[128];
};

TEST_F(SimPty, AnswersAProgramThatOpensTheOtherEnd) {
  start(200);
  const int fd = open_raw(path);
  ASSERT_GE(fd, 0) << path;
  ASSERT_TRUE(send_command(fd, command(cmd_0x21)));
  EXPECT_TRUE(wait_for_packet(fd, 0x41));
  EXPECT_TRUE(wait_for_packet(fd, 0x4A)) << "no fix within 5 s";
  EXPECT_FALSE(sim_peer_gone());
  close(fd);
  EXPECT_TRUE(eventually([] { return sim_peer_gone(); }, 5000));
}

TEST_F(SimPty, AReconnectWithinTheGracePeriodIsServed) {
  start(3000);
  int fd = open_raw(path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(wait_for_packet(fd, 0x4A));
  close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fd = open_raw(path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_command(fd, command(cmd_0x1F)));
  EXPECT_TRUE(wait_for_packet(fd, 0x45));
  EXPECT_FALSE(sim_peer_gone());
  close(fd);
}

TEST_F(SimPty, OnlyOneReceiverRunsAtATime) {
  start(200);
  SIM_OPTIONS o = test_options();
  char second[128], err[128] = "";
  EXPECT_EQ(sim_start_pty(&o, second, sizeof second, err, sizeof err), -1);
  EXPECT_STRNE(err, "");
  sim_stop();
  EXPECT_EQ(sim_start_pty(&o, second, sizeof second, err, sizeof err), 0) << err;
}

TEST_F(SimPty, APathBufferTooSmallIsRefused) {
  SIM_OPTIONS o = test_options();
  char tiny[4], err[128] = "";
  EXPECT_EQ(sim_start_pty(&o, tiny, sizeof tiny, err, sizeof err), -1);
  EXPECT_NE(std::string(err).find("/dev/pts/"), std::string::npos) << err;
  // Nothing was left running: a proper start succeeds.
  start(200);
}

}  // namespace
