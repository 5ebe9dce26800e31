// Two real consoles on the station, each rowaterm in a terminal of its own:
// both show the receiver's fixes, a command typed in one is answered on
// both, and the line's settings belong to the station as to a server.

#include <gtest/gtest.h>

#include <string>

#include "scratch_dir.h"
#include "station/station_run.h"
#include "tmux_session.h"

namespace {

const std::string kRowaterm = std::string(ROWA_BUILD_DIR) + "/rowaterm";

TEST(StationConsoles, TwoRowatermsBothShowFixesAndBothSeeTheAnswer) {
  ScratchDir logs(ScratchDir::kStayOutside);
  StationRun station({"--simulate", "--listen=0", "--log-dir=" + logs.path()});
  const int port = station.port_of("consoles");
  ASSERT_GT(port, 0) << station.messages();
  const std::string device = "tcp:127.0.0.1:" + std::to_string(port);
  TmuxSession one(kRowaterm + " --device=" + device);
  TmuxSession two(kRowaterm + " --device=" + device);
  ASSERT_TRUE(one.wait_for("SLLA:", 15.0)) << one.screen();
  ASSERT_TRUE(two.wait_for("SLLA:", 15.0)) << two.screen();
  // The status line names the station as the server of the line.
  EXPECT_TRUE(one.wait_for("tcp 127.0.0.1:" + std::to_string(port))) << one.screen();

  // Nothing has asked for the versions yet.
  ASSERT_EQ(two.screen().find("FW Versions:"), std::string::npos) << two.screen();
  one.keys("v");
  EXPECT_TRUE(one.wait_for("FW Versions:")) << one.screen();
  EXPECT_TRUE(two.wait_for("FW Versions:")) << two.screen();

  // Tab: the line's settings are the station's, as a server's are.
  two.keys("Tab");
  EXPECT_TRUE(two.wait_for("The line settings of " + device + " are set on the server.")) << two.screen();

  for (TmuxSession* t : {&one, &two}) {
    t->keys("Escape");
    ASSERT_TRUE(t->wait_for("Press ESC to exit program")) << t->screen();
    t->keys("Escape");
    EXPECT_EQ(t->exit_status(), 0);
  }
  EXPECT_NE(station.wait_for(" left"), std::string::npos) << station.messages();
  EXPECT_EQ(station.stop(), 0);
}

}  // namespace
