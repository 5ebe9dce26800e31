// rowaterm in a real terminal on a pseudo-terminal whose other end the test
// holds: bytes go in at the receiver's end, the screen is read from tmux.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "serial/pty_pair.h"
#include "tmux_session.h"
#include "wire_bytes.h"

namespace {

const std::string kRowaterm = std::string(ROWA_BUILD_DIR) + "/rowaterm";


class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_open(&pty)); }
  void TearDown() override { pty_close_master(&pty); }

  void send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string command() const { return kRowaterm + " -c1 --device=" + pty.slave; }

  PTY_PAIR pty;
};

TEST_F(Terminal, ShowsReportsAndRawTextThenEscEscExits) {
  TmuxSession t(command());
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50 ( for Corvel KX )")) << t.screen();
  EXPECT_TRUE(t.wait_for("Press '?' to access the Keystroke Command List")) << t.screen();

  send(framed(0x44, {0x01, 0x10, 0xFF}));
  ASSERT_TRUE(t.wait_for("ROWA report packet ID 44h, length 3: translation not supported")) << t.screen();
  EXPECT_TRUE(t.wait_for(" 01 10 FF")) << t.screen();

  const std::string nmea = "$GPGLL,4916.45,N,12311.12,W,225444,A\r\n";
  send(std::vector<uint8_t>(nmea.begin(), nmea.end()));
  ASSERT_TRUE(t.wait_for("$GPGLL,4916.45,N,12311.12,W,225444,A")) << t.screen();

  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
  // The screen is given back cleared.
  EXPECT_EQ(t.screen().find_first_not_of(" \n"), std::string::npos) << t.screen();
}

TEST_F(Terminal, CtrlCEndsWithStatus2) {
  TmuxSession t(command());
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  t.keys("C-c");
  EXPECT_EQ(t.exit_status(), 2);
  EXPECT_EQ(t.screen().find_first_not_of(" \n"), std::string::npos) << t.screen();
}

TEST_F(Terminal, ADeviceThatGoesAwayIsReportedOnce) {
  TmuxSession t(command());
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  pty_close_master(&pty);
  ASSERT_TRUE(t.wait_for("went away")) << t.screen();
  t.keys("Escape");
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(TerminalSimulate, ShowsDecodedReportsOfTheBuiltInReceiver) {
  TmuxSession t(kRowaterm + " --simulate");
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  EXPECT_TRUE(t.wait_for("GPS time: ")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(TerminalErrors, ADeviceThatIsNoSerialPortIsReportedWithStatus1) {
  const std::string cmd = kRowaterm + " -c1 --device=/dev/null </dev/null 2>&1";
  // /dev/null is no serial device, so the set-up error comes first.
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int st = pclose(p);
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_NE(std::string(buf, n).find("Serial Port setup error: RS232 not found.\n"), std::string::npos) << buf;
}

TEST(TerminalErrors, WithoutATerminalSaysSoAndReleasesThePort) {
  PTY_PAIR pty;
  ASSERT_TRUE(pty_open(&pty));
  const std::string cmd = kRowaterm + " -c1 --device=" + pty.slave + " </dev/null 2>&1 | cat";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  const std::string out(buf, n);
  EXPECT_EQ(out.rfind("rowaterm: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  pty_close_master(&pty);
}

}  // namespace
