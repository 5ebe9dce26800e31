// Whole sessions of the keystroke dispatcher: the keys it carries out itself,
// and what every key does first.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/pc_port.h"
#include "control/dispatcher.h"
#include "control/main_loop.h"
#include "control/routing.h"
#include "control/session_script.h"
#include "rawlog/rawlog.h"
#include "serial/loopback.h"
#include "scratch_dir.h"
#include "wire_bytes.h"

namespace {

const char kHeader[] = "       ROWATERM 1.50(7.82)    Use <Esc> to Exit; Use '?' for Help Screen";

// The bytes sent during the step that pressed the keys, taken at the next step.
std::vector<uint8_t> sent_by(const Script& s, size_t take) { return take < s.sent.size() ? s.sent[take] : std::vector<uint8_t>{}; }

TEST_F(Session, EveryKeyEndsTheRepeatAndClearsTheReplyCounters) {
  Script s;
  s.steps = {
      {.arm_reply = 0x44},
      {.keys = "x"},  // in no table
      {.received = framed(0x44, {0x01})},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  const Screen& sc = s.screens[0];
  // The message replaces the header line, as every command output that does
  // not begin with a line break does.
  EXPECT_EQ(sc[0], "Keystroke Unknown");
  // The counter armed before the key was cleared: the report goes on in the
  // report window where its last line ended, below the banner.
  EXPECT_EQ(sc[4], "ROWA report packet ID 44h, length 1: translation not supported") << testing::PrintToString(sc);
}

TEST_F(Session, EscThenCarriageReturnLeavesABareHeader) {
  Script s;
  s.steps = {
      {.keys = "\x1b"},
      {.capture = true},
      {.keys = "\r"},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(s.screens[0][0], "");
  EXPECT_EQ(s.screens[0][2], "******** Press ESC to exit program; or press any other key to continue *********");
  EXPECT_EQ(rows(s.screens[1], 1, 24), Screen({kHeader, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                               "", "", "", "", "", "", "", ""}));
}

TEST_F(Session, VersionTypedOrChosenFromTheHelpScreen) {
  Script s;
  s.steps = {
      {.keys = "V"},
      {.capture = true},
      {.keys = "?V"},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(rows(s.screens[0], 1, 3),
            Screen({"ROWATERM part number: 60418", "ROWATERM version:     1.03  13 May 2002", ""}));
  // The chosen key runs in a fresh command window of its own, exactly as typed.
  EXPECT_EQ(rows(s.screens[1], 1, 4), rows(s.screens[0], 1, 4));
}

struct RAW_CASE {
  const char* name;
  std::string keys;
  std::vector<uint8_t> sent;
};

TEST_F(Session, RawCommandString) {
  const RAW_CASE cases[] = {
      {"id only", "%21\r", framed(0x21, {})},
      {"id and data", "%8e 26\r", framed(0x8E, {0x26})},
      {"stuffed data byte", "%35 10 00 00 00\r", framed(0x35, {0x10, 0x00, 0x00, 0x00})},
      {"empty line sends nothing", "%\r", {}},
      {"aborted sends nothing", "%21\x1b", {}},
  };
  for (const auto& c : cases) {
    start();
    Script s;
    s.steps = {{.keys = c.keys}, {.take_sent = true}};
    EXPECT_EQ(run(&s), 0) << c.name;
    ASSERT_EQ(s.sent.size(), 1u) << c.name;
    EXPECT_EQ(s.sent[0], c.sent) << c.name;
    stop();
  }
}

TEST_F(Session, RepeatMenuLeftWithEscStartsNothing) {
  Script s;
  s.steps = {{.keys = std::string("\x17\x1b")}, {.take_sent = true}, {.clock = 5000}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(sent_by(s, 0), std::vector<uint8_t>{});
  EXPECT_EQ(sent_by(s, 1), std::vector<uint8_t>{});
}

TEST_F(Session, RepeatOfTheFixesSwitchesThemOnAtOnce) {
  Script s;
  s.steps = {{.clock = 1}, {.keys = "\x17="}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(sent_by(s, 0), framed(0x35, {0x20, 0x00, 0x00, 0x00}));
}

TEST_F(Session, PcPortDialogAnsweredNoLeavesThePortAndItsBytes) {
  Script s;
  s.steps = {
      {.received = framed(0x44, {0x07})},
      {.keys = "\tn"},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->baud_code, 7);
  // The report that was waiting in the buffer is shown after the dialog.
  bool shown = false;
  for (const std::string& row : s.screens[0]) shown |= row.find("packet ID 44h") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(Session, PcPortDialogReopensThePortWithTheNewSettings) {
  Script s;
  s.steps = {{.keys = "\tyy"}, {.capture = true}};  // change? yes; 4800 8-none-1? yes
  EXPECT_EQ(run(&s), 0);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->baud_code, 6);
  EXPECT_EQ(loopback_settings()->parity_code, 0);
  EXPECT_EQ(loopback_settings()->port, 1);
}

// Bytes that arrive while the dialog waits for its answers stay unread:
// after a no they are shown; once settings were stored, even the current
// ones again, the reopened port has dropped them.
TEST_F(Session, PcPortDialogLeavesTheLineUnreadWhileItAsks) {
  const struct {
    const char* name;
    const char* answers;
    bool shown_after;
  } cases[] = {
      {"no change", "n", true},
      {"4800 8-none-1", "yy", false},
      {"the current setting confirmed step by step", "yn7\r3\r1\r0\ry", false},
  };
  const auto shows_report = [](const Screen& sc) {
    for (const std::string& row : sc)
      if (row.find("packet ID 44h") != std::string::npos) return true;
    return false;
  };
  for (const auto& c : cases) {
    start();
    Script s;
    s.steps = {
        {.keys = "\t"},
        {.received = framed(0x44, {0x07})},
        {.capture = true},
        {.keys = c.answers},
        {.capture = true},
    };
    EXPECT_EQ(run(&s), 0) << c.name;
    ASSERT_EQ(s.screens.size(), 2u) << c.name;
    EXPECT_FALSE(shows_report(s.screens[0])) << c.name << ": read during the dialog";
    EXPECT_EQ(shows_report(s.screens[1]), c.shown_after) << c.name;
    EXPECT_EQ(serial_port_hold, 0) << c.name;
    stop();
  }
}

TEST_F(Session, HourlyLoggingAsksForTheTime) {
  Script s;
  s.steps = {{.keys = "\x07"}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(sent_by(s, 0), framed(0x21, {}));
  EXPECT_EQ(rowafiletype, 2);
}

TEST_F(Session, AlmanacTransferDeclinedDoesNothing) {
  Script s;
  s.steps = {{.keys = "!n"}, {.capture = true}, {.keys = "@n"}, {.capture = true}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(s.screens[0][0], "Transfer GPSALM.DAT from rcvr to PC? (Y/N) NO");
  EXPECT_EQ(s.screens[1][0], "Transfer GPSALM.DAT from PC to rcvr? (Y/N) NO");
  EXPECT_EQ(sent_by(s, 0), std::vector<uint8_t>{});
}

// A transfer that fails is reported on a line of its own below its
// question; run in a scratch directory, where GPSALM.DAT is first missing
// and then a directory that cannot be written as a file.
TEST_F(Session, FailedAlmanacTransfersAreReported) {
  Script load, store;
  {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    load.steps = {{.keys = "@y"}, {.capture = true}};
    EXPECT_EQ(run(&load), 0);
    ASSERT_EQ(mkdir("GPSALM.DAT", 0700), 0);
    stop();
    start();
    store.steps = {{.keys = "!y"}, {.capture = true}};
    EXPECT_EQ(run(&store), 0);
  }
  ASSERT_EQ(load.screens.size(), 1u);
  ASSERT_EQ(store.screens.size(), 1u);
  EXPECT_EQ(rows(load.screens[0], 1, 4), Screen({"Transfer GPSALM.DAT from PC to rcvr? (Y/N) YES",
                                                 "Couldn't open almanac data file!", "Loading aborted", ""}));
  EXPECT_EQ(rows(store.screens[0], 1, 5),
            Screen({"Transfer GPSALM.DAT from rcvr to PC? (Y/N) YES", "Couldn't open almanac data file!",
                    "GPSALM.DAT unchanged.", "Storage aborted", ""}));
}

TEST_F(Session, WhileTheDeviceIsGoneCommandsSayTheyWereNotSent) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  Script s;
  s.steps = {{.unplug = "No such file or directory"},
             {.keys = "t"},
             {.capture = true},
             {.keys = "%21\r"},
             {.capture = true},
             {.keys = "!y"},
             {.capture = true},
             {.received = framed(0x41, {0x48, 0x00, 0x00, 0x00, 0x08, 0x00, 0x41, 0x00, 0x00, 0x00})},
             {.capture = true},
             {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 4u);
  EXPECT_EQ(rows(s.screens[0], 1, 3), Screen({" ' t' 0x21 show time", "-- not sent: loop0 is not connected --", ""}))
      << "the line that would wait for the reply says why none will come";
  EXPECT_EQ(rows(s.screens[1], 1, 4), Screen({"ROWA command string (ID, then 0-19 data bytes in Hex):", "21",
                                              "-- not sent: loop0 is not connected --", ""}));
  EXPECT_EQ(rows(s.screens[2], 1, 5), Screen({"Transfer GPSALM.DAT from rcvr to PC? (Y/N) YES", "Almanac data file opened",
                                              "Hit <CR> to abort binary acquisition process", "No GPSALM.DAT written.",
                                              "Storage aborted"}));
  EXPECT_NE(std::find(s.screens[2].begin(), s.screens[2].end(), "Storage aborted"), s.screens[2].end());
  // A report that still arrives is no reply: nothing was asked.
  EXPECT_EQ(rows(s.screens[3], 1, 5), rows(s.screens[2], 1, 5));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_TRUE(s.sent[0].empty());
}

}  // namespace

namespace {

TEST_F(Session, ThePcPortFollowsTheReceiverPortASecondAfterTheCommand) {
  Script s;
  // U: set; 4800 baud, 8 data bits, no parity, 1 stop bit; RETURN at the
  // input protocol notice; ROWA out; set the receiver port? yes; PC to match? yes.
  s.steps = {{.clock = 1}, {.keys = "U1\r6\r3\r0\r0\r\r1\ryy"}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], framed(0xBC, {0x00, 0x06, 0x06, 0x03, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00}));
  // The command went out first; then, one second later, the port was opened
  // again with the receiver's new settings.
  EXPECT_EQ(clock_ms(), 1001u);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->port, 1);
  EXPECT_EQ(loopback_settings()->baud_code, 6);
  EXPECT_EQ(loopback_settings()->databits, 3);
  EXPECT_EQ(loopback_settings()->parity_code, 0);
  EXPECT_EQ(loopback_settings()->stopbits, 0);
  EXPECT_EQ(pc_change_com, 0);
}

TEST_F(Session, AReceiverPortChangeWithoutThePcLeavesThePort) {
  Script s;
  s.steps = {{.clock = 1}, {.keys = "U1\r6\r3\r0\r0\r\r1\ryn"}, {.take_sent = true}};
  EXPECT_EQ(run(&s), 0);
  EXPECT_EQ(clock_ms(), 1u);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->baud_code, 7);
  EXPECT_EQ(loopback_settings()->parity_code, 8);
}

}  // namespace

// Over a TCP connection the server owns the line settings: Tab says so
// instead of asking, and the receiver port dialog still sends its packet but
// leaves the port alone.
TEST_F(Session, OnATcpConnectionThePcPortIsLeftToTheServer) {
  Script s;
  s.steps = {
      {.keys = "\t"},
      {.capture = true},
      {.keys = "U1\r7\r3\r1\r0\r\r1\ryy"},
      {.take_sent = true},
      {.capture = true},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "--device=tcp:127.0.0.1:4001", "-c1"}), 0);
  const std::string told = "The line settings of tcp:127.0.0.1:4001 are set on the server.";
  for (const std::string& row : s.screens[0]) EXPECT_EQ(row.find("Change port parameters?"), std::string::npos);
  EXPECT_EQ(rows(s.screens[0], 1, 2), Screen({told, ""}));
  EXPECT_EQ(rows(s.screens[1], 12, 14), Screen({"Change PC serial configuration to match? (Y/N) YES", told,
                                                "...waiting for reply (0xBC)"}));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], framed(0xBC, {0x00, 0x07, 0x07, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00}));
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->baud_code, 7);
  EXPECT_EQ(pc_change_com, 0);
}
