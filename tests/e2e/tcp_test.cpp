// rowaterm on a TCP connection in a real terminal: against rowasim serving
// on a TCP port, and the ways a connection fails at start.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/child_process.h"
#include "serial/loopback_tcp.h"
#include "tmux_session.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kRowaterm = std::string(ROWA_BUILD_DIR) + "/rowaterm";
const std::string kAnnounce = "rowasim: receiver on ";

TEST(TcpTerminal, RowatermOnRowasimsTcpPortShowsFixesAndAnswersKeys) {
  ChildProcess sim({kRowasim, "--tcp=0", "--seed=4", kSimAtFixedTime});
  const std::string line = sim.first_line();
  ASSERT_EQ(line.rfind(kAnnounce + "tcp:127.0.0.1:", 0), 0u) << line;
  const std::string device = line.substr(kAnnounce.size());

  // --device alone stands for -c1.
  TmuxSession t(kRowaterm + " --device=" + device);
  ASSERT_TRUE(t.wait_for("SLLA:", 15.0)) << t.screen();
  EXPECT_TRUE(t.wait_for("GPS time: ")) << t.screen();
  // The status line names the server where a local port shows its settings.
  EXPECT_TRUE(t.wait_for("tcp " + device.substr(4))) << t.screen();
  EXPECT_EQ(t.screen().find("9600 8-O-1"), std::string::npos) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.wait_for("FW Versions:")) << t.screen();
  const std::string screen = t.screen();
  EXPECT_EQ(screen.rfind(" ' v' 0x1F show S/W version", 0), 0u) << screen;
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(TcpTerminal, AConnectionThatFailsAtStartSaysWhyAndEndsWithStatus1) {
  int port = 0;
  // Bound but not listening: connections to it are refused.
  const int bound = loopback_socket("127.0.0.1", -1, &port);
  ASSERT_GE(bound, 0);
  const std::string refused = tcp_path("127.0.0.1", port);
  const struct {
    const char* name;
    std::string device, line;
  } cases[] = {
      {"refused", refused, "rowaterm: " + refused + ": Connection refused\n"},
      {"unresolvable", "tcp:no such host:4001",
       "rowaterm: tcp:no such host:4001: cannot resolve the name no such host: Name or service not known\n"},
  };
  for (const auto& c : cases) {
    ChildProcess p({kRowaterm, "--device=" + c.device});
    EXPECT_EQ(p.exit_status(10.0), 1) << c.name;
    const std::string err = p.all_errors();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
  }
  close(bound);
}

}  // namespace
