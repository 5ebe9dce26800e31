// Whole sessions on the headless front end: keys and received bytes in,
// screen rows and sent bytes out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/pc_port.h"
#include "control/cmdline.h"
#include "control/main_loop.h"
#include "control/routing.h"
#include "control/status_line.h"
#include "control/session_script.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "rawlog/rawlog.h"
#include "scratch_dir.h"
#include "serial/loopback.h"
#include "wire_bytes.h"

namespace {

TEST_F(Session, BannerThenReportsAndRawText) {
  Script s;
  s.steps = {
      {.capture = true},
      {.received = framed(0x44, {0x01, 0x02, 0xFF})},
      {.received = {'A', 'B', '\r', '\n', 'C', 'D'}},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 2u);

  const Screen& banner = s.screens[0];
  EXPECT_EQ(banner[0], "   ROWATERM 1.50 ( for Corvel KX ), ROWA Receiver Control Interface Software");
  EXPECT_EQ(banner[1].substr(0, 15), std::string(14, ' ') + "C");
  EXPECT_EQ(banner[2], "               Press '?' to access the Keystroke Command List");
  EXPECT_EQ(banner[3], "");

  const Screen& after = s.screens[1];
  EXPECT_EQ(after[0], banner[0]);
  // Report lines begin with a line break, so the first report line sits
  // one row below the report window's top row 4.
  EXPECT_EQ(after[3], "");
  EXPECT_EQ(after[4], "ROWA report packet ID 44h, length 3: translation not supported");
  // Raw text goes on right after the report's last character.
  EXPECT_EQ(after[5], " 01 02 FFAB");
  EXPECT_EQ(after[6], "CD");
}

// What rowadump prints for `stream`, split into lines without trailing blanks.
std::vector<std::string> rowadump_lines(const std::vector<uint8_t>& stream) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string log = dir.file("RX.ROW");
  FILE* f = fopen(log.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  fwrite(stream.data(), 1, stream.size(), f);
  fclose(f);
  FILE* p = popen((std::string(ROWA_BUILD_DIR) + "/rowadump '" + log + "'").c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = out.substr(at, nl - at);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

std::string as_utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += cp437_utf8(static_cast<uint8_t>(c));
  return out;
}

// Bytes copied from a packet into report text are glyphs on the screen, as
// rowadump shows them: no carriage return, backspace or escape moves the
// cursor, so the labels stay as the program wrote them.
TEST_F(Session, ControlBytesInReportTextShowAsTheGlyphsRowadumpPrints) {
  const auto message = [](const char* text) {
    std::vector<uint8_t> m(text, text + std::strlen(text));
    m.resize(22, ' ');
    return framed(0x48, m);
  };
  const struct {
    const char* name;
    std::vector<uint8_t> packet;
    std::vector<std::string> screen;  // the report's rows, code page 437
  } cases[] = {
      {"carriage returns", message("LEGIT TEXT\r\r\rFAKE!!!!!"), {"GPS message: LEGIT TEXT\r\r\rFAKE!!!!!"}},
      {"backspace, bell, escape", message("OK\b\b\a\x1b[2JNO"), {"GPS message: OK\b\b\a\x1b[2JNO"}},
      // Line feeds would otherwise add rows that look like reports of their own.
      {"line feeds stay on the line", message("AB\b\b\b\b\b\b\b\b\bXY\n\n\n\nZ\x1b[2J"),
       {"GPS message: AB\b\b\b\b\b\b\b\b\bXY\n\n\n\nZ\x1b[2J"}},
      {"a line feed first and last", message("\nEND\n"), {"GPS message: \nEND\n"}},
      {"vehicle id of 0x8F-40",
       framed(0x8F, {0x40, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, '\r', '\b', 0x1B, 0x07}),
       {"Flags (1): ID", "   Heartbeat Sentence: AL (0)", "   Top-of-hour offset 0, Frequency 1",
        "   VehicleID = \r\b\x1b\a"}},
      {"line feeds in the vehicle id of 0x8F-40",
       framed(0x8F, {0x40, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, '\n', 'n', 0x1B, '\n'}),
       {"Flags (1): ID", "   Heartbeat Sentence: AL (0)", "   Top-of-hour offset 0, Frequency 1",
        "   VehicleID = \nn\x1b\n"}},
  };
  for (const auto& c : cases) {
    Script s;
    s.steps = {{.received = c.packet}, {.capture = true}};
    EXPECT_EQ(run(&s), 0) << c.name;
    ASSERT_EQ(s.screens.size(), 1u) << c.name;
    const Screen& sc = s.screens[0];
    const std::vector<std::string> dumped = rowadump_lines(c.packet);
    ASSERT_EQ(dumped.size(), c.screen.size()) << c.name;
    for (size_t i = 0; i < c.screen.size(); ++i) {
      // The report starts one row below the report window's top row 4.
      EXPECT_EQ(sc[4 + i], c.screen[i]) << c.name;
      EXPECT_EQ(as_utf8(sc[4 + i]), dumped[i]) << c.name;
    }
    EXPECT_EQ(sc[4 + c.screen.size()], "") << c.name;
  }
}

TEST_F(Session, RepliesGoToTheCommandWindowAsCounted) {
  Script s;
  s.steps = {
      {.keys = "\r"},  // a fresh command window: header on row 1, report window from row 2
      {.arm_reply = 0x44},
      {.received = framed(0x44, {0x01})},
      {.arm_reply = 0x120},
      {.received = framed(0x8F, {0x20, 0x03})},
      {.arm_reply = 0x8F},
      {.received = framed(0x8F, {0x21, 0x04})},
      {.received = framed(0x44, {0x02})},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  const std::string text = [&] {
    std::string all;
    for (const auto& r : sc) all += r + "|";
    return all;
  }();
  // Coming back to the command window clears its cursor line, which is the
  // header line until the command has written below it.
  EXPECT_EQ(sc[0], "") << text;
  // First 0x44 answers (command window, right below the header line).
  EXPECT_EQ(sc[1], "ROWA report packet ID 44h, length 1: translation not supported") << text;
  EXPECT_EQ(sc[2], " 01") << text;
  // 0x8F-20 is counted at reply index 0x120 and also goes to the command window.
  // (Whether 0x8F-20 is decoded or refused does not matter here: either
  // way its data are dumped.)
  EXPECT_EQ(sc[3].rfind("ROWA report packet ID 8Fh, length 2: ", 0), 0u) << text;
  EXPECT_EQ(sc[4], " 20 03") << text;
  // The 0x8F-21 (armed only at 0x8F) and the second 0x44 (its count used
  // up) went to the report window, below the command window.
  EXPECT_EQ(sc[6], "ROWA report packet ID 8Fh, length 2: translation not supported") << text;
  EXPECT_EQ(sc[7], " 21 04") << text;
  EXPECT_EQ(sc[8], "ROWA report packet ID 44h, length 1: translation not supported") << text;
  EXPECT_EQ(sc[9], " 02") << text;
}

// A 0x8F without data has no subcode, so it answers no superpacket query;
// the subcode of an earlier packet must not make it one.
TEST_F(Session, SuperpacketWithoutDataIsNoReply) {
  Script s;
  s.steps = {
      {.keys = "\r"},
      {.received = framed(0x8F, {0x20, 0x05})},
      {.arm_reply = 0x120},
      {.received = framed(0x8F, {})},
      {.received = framed(0x8F, {0x20, 0x06})},
      {.capture = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  std::string text;
  for (const auto& r : sc) text += r + "|";
  // The awaited 0x8F-20 in the command window, right below the header row.
  EXPECT_EQ(sc[1].rfind("ROWA report packet ID 8Fh, length 2: ", 0), 0u) << text;
  EXPECT_EQ(sc[2], " 20 06") << text;
  // Both earlier packets in the report window below it.
  EXPECT_EQ(sc[4].rfind("ROWA report packet ID 8Fh, length 2: ", 0), 0u) << text;
  EXPECT_EQ(sc[5], " 20 05") << text;
  EXPECT_EQ(sc[6], "ROWA report packet ID 8Fh, length 0: translation not supported") << text;
}

// Asked for all satellites, every one the receiver tracks (here nine, more
// than the eight a receiver of old had channels for) answers into the
// command window under the table heading; the report window gets none.
TEST_F(Session, TrackingStatusOfNineSatellitesAllInTheCommandWindow) {
  Script s;
  s.steps = {{.keys = ">"}, {.keys = "0\r"}};
  for (uint8_t prn = 1; prn <= 9; ++prn) {
    std::vector<uint8_t> data(24, 0);
    data[0] = prn;
    s.steps.push_back({.received = framed(0x5C, data)});
  }
  s.steps.push_back({.capture = true});
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  std::string text;
  for (const auto& r : sc) text += r + "|";
  int heading = 0;
  while (heading < static_cast<int>(sc.size()) && sc[heading] != "Tracking Info") ++heading;
  ASSERT_LT(heading + 11, static_cast<int>(sc.size())) << text;
  for (int i = 1; i <= 9; ++i) {
    const std::string prn = " SV " + std::to_string(i) + " ";
    EXPECT_EQ(sc[heading + 1 + i].rfind(prn, 0), 0u) << "satellite " << i << ": " << text;
  }
  // Below the table the report window is empty.
  for (size_t r = heading + 11; r < 24; ++r) EXPECT_EQ(sc[r], "") << "row " << r + 1 << ": " << text;
}

// Clock values far beyond any real elapsed time, so that an earlier repeat
// query of this process never delays the first one of a test.
constexpr uint32_t kRepeatStart = 100000000;

TEST_F(Session, RepeatQueryEveryTwoSecondsUnderAFreshHeading) {
  const std::vector<uint8_t> query = {0x10, 0x3C, 0x00, 0x10, 0x03};  // DLE, 0x3C, satellite 0 (all), DLE ETX
  Script s;
  s.steps = {
      {.keys = "\r"},
      {.repeat = 0x5C, .clock = kRepeatStart},
      {.take_sent = true},
      {.received = framed(0x5C, {1})},
      {.received = framed(0x5C, {2})},
      {.clock = kRepeatStart + 1999},
      {.capture = true, .take_sent = true},
      {.clock = kRepeatStart + 2000},
      {.received = framed(0x5C, {3}), .take_sent = true},
      {.capture = true},
      {.keys = "x"},
      {.clock = kRepeatStart + 10000},
      {.take_sent = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.sent.size(), 4u);
  EXPECT_EQ(s.sent[0], query) << "due at once: the last query is long past";
  EXPECT_EQ(s.sent[1], std::vector<uint8_t>{}) << "1999 ms after the query";
  EXPECT_EQ(s.sent[2], query) << "2000 ms after the query";
  EXPECT_EQ(s.sent[3], std::vector<uint8_t>{}) << "after a key";

  ASSERT_EQ(s.screens.size(), 2u);
  const std::string title = "Tracking Info";
  const std::string columns = "   SV  C S Acq Eph   SNR     Time of Meas       Elev  Azim   Old Msec BadD DCol";
  const std::string notice = "ROWA report packet ID 5Ch, length 1: Bad length";
  // Both answers to the first query under one heading in the command window;
  // the answer to the next query replaces them.
  EXPECT_EQ(rows(s.screens[0], 2, 7), (Screen{title, columns, notice, " 01", notice, " 02"}));
  EXPECT_EQ(rows(s.screens[1], 2, 7), (Screen{title, columns, notice, " 03", "", ""}));
  EXPECT_EQ(s.screens[1][0].find("ROWATERM 1.50(7.82)"), 7u);
}

// 0x8F-20 comes with every fix without a query, and each one replaces the last.
TEST_F(Session, RepeatedFixReportsEachStartAFreshCommandWindow) {
  Script s;
  s.steps = {
      {.keys = "\r"},
      {.repeat = 0x120, .clock = kRepeatStart + 20000},
      {.received = framed(0x8F, {0x20, 0x01})},
      {.received = framed(0x8F, {0x20, 0x02})},
      {.capture = true, .take_sent = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], std::vector<uint8_t>{});
  ASSERT_EQ(s.screens.size(), 1u);
  EXPECT_EQ(rows(s.screens[0], 2, 5), (Screen{"ROWA report packet ID 8Fh, length 2: Bad length", " 20 02", "", ""}));
  EXPECT_EQ(s.screens[0][0].find("ROWATERM 1.50(7.82)"), 7u);
}

// While the port is held (its settings being replaced) nothing is read from
// it and no repeat query goes out; afterwards the waiting bytes are shown.
TEST_F(Session, HeldPortIsNeitherReadNorQueried) {
  Script s;
  s.steps = {
      {.received = {'A', 'B'}, .repeat = 0x41, .clock = kRepeatStart + 40000, .hold = 1},
      {.capture = true, .take_sent = true},
      {.hold = 0},
      {.capture = true, .take_sent = true},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 2u);
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.screens[0][3], "");
  EXPECT_EQ(s.sent[0], std::vector<uint8_t>{});
  EXPECT_EQ(s.screens[1][3], "AB");
  EXPECT_EQ(s.sent[1], (std::vector<uint8_t>{0x10, 0x21, 0x10, 0x03}));  // DLE, 0x21 (GPS time), DLE ETX
}

TEST_F(Session, EscXEscDoesNotExitEscEscDoes) {
  Script s;
  s.steps = {
      {.keys = "\x1bx\x1b"},
      {.capture = true},
      {.keys = "\x1b"},
  };
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  int prompts = 0;
  for (const auto& row : sc) {
    if (row == "******** Press ESC to exit program; or press any other key to continue *********") ++prompts;
  }
  EXPECT_EQ(prompts, 1);
  // The program ended on the last Esc, with the screen given back cleared.
  EXPECT_EQ(capture_screen(), Screen(kScreenRows, ""));
  EXPECT_FALSE(loopback_is_open());
}

TEST_F(Session, WaitsBlockOnTheLineWithoutATimeoutWhenIdle) {
  Script s;
  s.steps = {{.capture = true}};
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "--no-status"}), 0);
  const HEADLESS_STATS st = headless_stats();
  EXPECT_GE(st.waits, 1);
  // The screen is presented before the loop blocks for good: a wait without
  // a time-out follows only once everything is shown.
  EXPECT_GE(st.presents, 1);
  EXPECT_EQ(st.last_wait_timeout, -1);
  EXPECT_EQ(s.screens[0][24], "") << "--no-status leaves row 25 empty";
}

TEST_F(Session, OnASilentLineTheStatusLineWakesOnlyToCountSeconds) {
  // Nothing arrives: the first wake-up is due when the line has been silent
  // for 5 s, and from then on one at each new second of silence.
  clock_set_fake(true, 1000, 0);
  Script quiet;
  quiet.steps = {{.capture = true}};
  EXPECT_EQ(run(&quiet), 0);
  EXPECT_EQ(headless_stats().last_wait_timeout, static_cast<int>(kSilenceMs));

  clock_set_fake(true, 1000, 0);
  Script silent;
  silent.steps = {{.clock = 7400}, {.capture = true}};
  EXPECT_EQ(run(&silent), 0);
  EXPECT_EQ(headless_stats().last_wait_timeout, 600);
  EXPECT_NE(silent.screens[0][24].find("no data for 6 s"), std::string::npos) << silent.screens[0][24];
}

TEST_F(Session, ReportsAndRawTextNeverReachRow25) {
  // The report window scrolls above row 25, which stays empty without the
  // status line.
  std::vector<uint8_t> flood;
  for (int i = 0; i < 30; ++i) {  // 780 bytes: the ring holds them all
    const std::vector<uint8_t> r = framed(0x44, {0x01, 0x02});
    flood.insert(flood.end(), r.begin(), r.end());
    const std::string raw = "$GPGGA,raw line " + std::to_string(i) + "\r\n";
    flood.insert(flood.end(), raw.begin(), raw.end());
  }
  Script s;
  s.steps = {{.received = flood}, {.capture = true}};
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "--no-status"}), 0);
  ASSERT_EQ(s.screens.size(), 1u);
  EXPECT_EQ(s.screens[0][22], "$GPGGA,raw line 29");
  EXPECT_EQ(s.screens[0][23], "");
  EXPECT_EQ(s.screens[0][24], "");
}

TEST_F(Session, ADeviceThatGoesAwayIsWaitedForAndTheSessionCarriesOn) {
  const std::string kGone = "Serial device loop0 went away; waiting for it to come back.";
  const std::string kBack = "Serial device loop0 is back.";
  Script s;
  s.steps = {{.unplug = "No such file or directory"},
             {.capture = true},
             {.replug = true},
             {.received = framed(0x44, {0x01})},
             {.capture = true},
             {.keys = "t"},
             {.take_sent = true},
             {.capture = true}};
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 3u);
  const auto count = [](const Screen& sc, const std::string& row) { return std::count(sc.begin(), sc.end(), row); };
  EXPECT_EQ(count(s.screens[0], kGone), 1) << "told once";
  EXPECT_NE(s.screens[0][24].find("lost, waiting"), std::string::npos) << s.screens[0][24];
  EXPECT_EQ(count(s.screens[1], kGone), 1);
  EXPECT_EQ(count(s.screens[1], kBack), 1);
  EXPECT_NE(s.screens[1][24].find("\xB3 connected \xB3"), std::string::npos) << s.screens[1][24];
  // The report after the return is shown, and commands are sent again.
  const auto back_row = std::find(s.screens[1].begin(), s.screens[1].end(), kBack);
  ASSERT_NE(back_row, s.screens[1].end());
  EXPECT_EQ(*(back_row + 1), "ROWA report packet ID 44h, length 1: translation not supported");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0], framed(0x21, {}));
  EXPECT_EQ(s.screens[2][1], "...waiting for reply (0x41)");
}

// Bytes the UART lost are shown once per change, each kind with its total
// since the port was opened.
TEST_F(Session, LineLossesAreShownOncePerChange) {
  const SERIAL_LOSSES three_overruns = {3, 0, 0}, more = {5, 2, 0};
  Script s;
  s.steps = {{.losses = &three_overruns}, {.capture = true}, {.losses = &three_overruns},
             {.capture = true},           {.losses = &more},  {.capture = true}};
  EXPECT_EQ(run(&s), 0);
  ASSERT_EQ(s.screens.size(), 3u);
  const auto count = [](const Screen& sc, const std::string& line) { return std::count(sc.begin(), sc.end(), line); };
  const std::string first = "Serial device loop0: 3 bytes lost by the UART (overrun)";
  EXPECT_EQ(count(s.screens[0], first), 1);
  EXPECT_EQ(s.screens[1], s.screens[0]) << "an unchanged count is not shown again";
  EXPECT_EQ(count(s.screens[2], first), 1);
  EXPECT_EQ(count(s.screens[2], "Serial device loop0: 5 bytes lost by the UART (overrun)"), 1);
  EXPECT_EQ(count(s.screens[2], "Serial device loop0: 2 bytes lost by the UART (framing error)"), 1);
  for (const std::string& row : s.screens[2]) EXPECT_EQ(row.find("parity"), std::string::npos) << row;
}

struct CmdLineCase {
  const char* name;
  std::vector<const char*> args;
  int result;
  int16_t port;  // port open afterwards, 0 for none
};

TEST_F(Session, ParseCommandLine) {
  const CmdLineCase cases[] = {
      {"no arguments", {"rowaterm"}, 1, 0},
      {"only a file", {"rowaterm", "-fLOG.ROW"}, 1, 0},
      {"port 3", {"rowaterm", "-c3"}, 1, 0},
      {"port x", {"rowaterm", "-cx"}, 1, 0},
      {"bare -c", {"rowaterm", "-c"}, 1, 0},
      {"slash and upper case", {"rowaterm", "/C2"}, 0, 2},
      {"first digit only", {"rowaterm", "-c12"}, 0, 1},
      {"the last -c counts", {"rowaterm", "-c1", "-c2"}, 0, 2},
      {"another letter is refused", {"rowaterm", "-x", "-c1"}, 1, 0},
      {"a stray word is refused", {"rowaterm", "-c1", "plain"}, 1, 0},
      {"a word after a bare -f is refused", {"rowaterm", "-c1", "-f", "LOG.ROW"}, 1, 0},
      {"program path read as a bad -c", {"/cad/bin/rowaterm", "-c1"}, 0, 1},
      {"program path read as -c2", {"/c2/rowaterm"}, 1, 0},
  };
  for (const auto& c : cases) {
    std::memset(&pdef, 0, sizeof pdef);
    closeserial();
    std::vector<const char*> argv = c.args;
    argv.push_back(nullptr);
    EXPECT_EQ(ParseCommandLine(static_cast<int>(c.args.size()), const_cast<char**>(argv.data())), c.result)
        << c.name;
    // The port is opened afterwards, as rowaterm's start does.
    EXPECT_FALSE(loopback_is_open()) << c.name;
    if (c.result == 0) {
      EXPECT_TRUE(initsio(&pdef)) << c.name;
    }
    EXPECT_EQ(loopback_is_open() ? loopback_settings()->port : 0, c.port) << c.name;
    if (c.port) {
      const PORT_DEF* d = loopback_settings();
      EXPECT_EQ(d->baud_code, 7) << c.name;
      EXPECT_EQ(d->databits, 3) << c.name;
      EXPECT_EQ(d->parity_code, 8) << c.name;
      EXPECT_EQ(d->stopbits, 0) << c.name;
    }
  }
}

TEST_F(Session, BareFSelectsHourlyFiles) {
  rowafiletype = 1;
  const char* argv[] = {"rowaterm", "-f", "-c1", nullptr};
  EXPECT_EQ(ParseCommandLine(3, const_cast<char**>(argv)), 0);
  EXPECT_EQ(rowafiletype, 2);
}

TEST_F(Session, ProgramPathIsNoFileOption) {
  rowafiletype = 1;
  const char* argv[] = {"/f/rowaterm", "-c1", nullptr};
  EXPECT_EQ(ParseCommandLine(2, const_cast<char**>(argv)), 0);
  EXPECT_EQ(rowafiletype, 1);
}

// The usage text of a refused command line, and the line after it that
// leads a user of today's machines on.
const char kUsage[] =
    "\n\n\nSyntax error. Correct Syntax:"
    "\nROWATERM -c<n> -f<filename>"
    "\nComm Port must be specified by command line argument"
    "\n-c1 for COM1, -c2 for COM2, -c0 for KWELBOX"
    "\nBinary output file name optional: -f<filename>"
    "\nIf no filename specified, output is divided into hourly files.\n"
    "Try 'rowaterm --device=PATH' for a serial device, 'rowaterm --simulate' without one, or 'rowaterm --help'.\n";

TEST_F(Session, SyntaxErrorPrintsUsageExitsWithStatus1AndReleasesThePort) {
  const struct {
    const char* name;
    std::vector<const char*> args;
  } cases[] = {
      {"no -c", {"rowaterm"}},
      {"-c3", {"rowaterm", "-c3"}},
      {"-h", {"rowaterm", "-h"}},
      {"/?", {"rowaterm", "/?"}},
      {"port opened, then -c9", {"rowaterm", "-c1", "-c9"}},
  };
  for (const auto& c : cases) {
    Script s;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(&s, c.args), 1) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, kUsage) << c.name;
    EXPECT_FALSE(loopback_is_open()) << c.name;
  }
}

TEST_F(Session, DeviceAloneStandsForPort1) {
  Script s;
  EXPECT_EQ(run(&s, {"rowaterm", "--device=loop1"}), 0);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->port, 1);
  EXPECT_STREQ(serial_device_path(1), "loop1");
}

// Command lines as users type them: what each leads to (the device opened
// and its line, or the log), or the refusal with the usage, the line that
// names the word not used, and status 1. Nothing given is dropped.
struct CMDLINE_RUN {
  const char* name;
  std::vector<const char*> args;
  int status;
  bool usage;           // the usage text on standard output
  const char* said;     // standard error
  const char* device;   // the device of the open port, null for none
  int16_t port;
  PORT_DEF line;        // its settings: baud code, data bits, parity code, stop bits
  int16_t log_type;     // rowafiletype afterwards
  const char* log_name = nullptr;  // the named log written, when one is
};

TEST_F(Session, CommandLinesAndWhereTheyLead) {
  const PORT_DEF k9600_8O1 = {0, 7, 3, 0, 8};
  const CMDLINE_RUN cases[] = {
      {"a lone device path is --device", {"rowaterm", "/dev/ttyUSB0"}, 0, false, "", "/dev/ttyUSB0", 1, k9600_8O1, 1},
      {"a name by id", {"rowaterm", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"}, 0, false, "",
       "/dev/serial/by-id/usb-FTDI_A1-if00-port0", 1, k9600_8O1, 1},
      {"a TCP port server", {"rowaterm", "tcp:127.0.0.1:4001"}, 0, false, "", "tcp:127.0.0.1:4001", 1, k9600_8O1, 1},
      {"-c1 and a device path open the path", {"rowaterm", "-c1", "/dev/ttyUSB0"}, 0, false, "", "/dev/ttyUSB0", 1,
       k9600_8O1, 1},
      {"-c2 and a device path", {"rowaterm", "/dev/ttyUSB1", "-c2"}, 0, false, "", "/dev/ttyUSB1", 2, k9600_8O1, 1},
      {"--line sets the line", {"rowaterm", "/dev/ttyUSB0", "--line=4800,7,E,2"}, 0, false, "", "/dev/ttyUSB0", 1,
       {0, 6, 2, 1, 24}, 1},
      {"--line before -c still counts", {"rowaterm", "--line=38400,8,N,1", "-c2", "--device=loop2"}, 0, false, "",
       "loop2", 2, {0, 9, 3, 0, 0}, 1},
      {"a bare -f logs hourly", {"rowaterm", "-f", "/dev/ttyUSB0"}, 0, false, "", "/dev/ttyUSB0", 1, k9600_8O1, 2},
      {"a log name after a space", {"rowaterm", "--simulate", "-f", "mylog.ROW"}, 1, true,
       "rowaterm: 'mylog.ROW' is not used: for a named log write -fNAME, without a space\n", nullptr, 0, {}, 2},
      {"-b is no option", {"rowaterm", "--device=X", "-b", "115200"}, 1, true, "rowaterm: unknown option '-b'\n",
       nullptr, 0, {}, 1},
      {"-x is no option", {"rowaterm", "-c1", "-x"}, 1, true, "rowaterm: unknown option '-x'\n", nullptr, 0, {}, 1},
      {"a stray word", {"rowaterm", "-c1", "now"}, 1, true, "rowaterm: unexpected argument 'now'\n", nullptr, 0, {}, 1},
      {"-h", {"rowaterm", "-h"}, 1, true, "rowaterm: unknown option '-h'\n", nullptr, 0, {}, 1},
      {"no arguments", {"rowaterm"}, 1, true, "", nullptr, 0, {}, 1},
      {"two devices", {"rowaterm", "/dev/ttyUSB0", "--device=/dev/ttyUSB1"}, 1, false,
       "rowaterm: '/dev/ttyUSB0' and another argument both name the receiver; give one of them\n", nullptr, 0, {}, 1},
      {"a wrong part of --line", {"rowaterm", "--device=X", "--line=9600,9,N,1"}, 1, false,
       "rowaterm: --line=9600,9,N,1: data bits '9': give 5, 6, 7 or 8\n", nullptr, 0, {}, 1},
      {"--log-dir takes a -f name without a directory", {"rowaterm", "/dev/ttyUSB0", "--log-dir=logs", "-fmy.ROW"}, 0,
       false, "", "/dev/ttyUSB0", 1, k9600_8O1, 1, "logs/my.ROW"},
      {"--log-dir leaves a name with one", {"rowaterm", "/dev/ttyUSB0", "--log-dir=logs/", "-f./my.ROW"}, 0, false,
       "", "/dev/ttyUSB0", 1, k9600_8O1, 1, "./my.ROW"},
      {"--log-dir that is not there", {"rowaterm", "/dev/ttyUSB0", "--log-dir=nowhere"}, 1, false,
       "rowaterm: --log-dir=nowhere: No such file or directory\n", nullptr, 0, {}, 1},
      {"--log-dir that is a file", {"rowaterm", "/dev/ttyUSB0", "--log-dir=logs/a.ROW"}, 1, false,
       "rowaterm: --log-dir=logs/a.ROW: not a directory\n", nullptr, 0, {}, 1},
      {"--line at 57600", {"rowaterm", "/dev/ttyUSB0", "--line=57600,8,N,1"}, 0, false, "", "/dev/ttyUSB0", 1,
       {0, 10, 3, 0, 0}, 1},
      {"--line at 115200", {"rowaterm", "--line=115200,8,N,1", "--device=/dev/ttyUSB0"}, 0, false, "", "/dev/ttyUSB0",
       1, {0, 11, 3, 0, 0}, 1},
      {"a speed the port has no code for", {"rowaterm", "--device=X", "--line=460800,8,N,1"}, 1, false,
       "rowaterm: --line=460800,8,N,1: speed '460800': give 75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, "
       "38400, 57600, 115200 or 230400\n",
       nullptr, 0, {}, 1},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    ScratchDir dir;
    ASSERT_EQ(mkdir("logs", 0700), 0);
    std::fclose(std::fopen("logs/a.ROW", "w"));
    Script s;
    s.steps = {{.capture = true}};  // taken only by a session that started
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run(&s, c.args);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(out, c.usage ? kUsage : "") << c.name;
    EXPECT_EQ(err, c.said) << c.name;
    EXPECT_EQ(rowafiletype, c.log_type) << c.name;
    if (c.log_name) {
      EXPECT_STREQ(rowafilename, c.log_name) << c.name;
      EXPECT_EQ(access(c.log_name, F_OK), 0) << c.name << ": not written";
    }
    if (!c.device) {
      EXPECT_TRUE(s.screens.empty()) << c.name << ": the session started";
      continue;
    }
    EXPECT_EQ(s.screens.size(), 1u) << c.name << ": the session did not start";
    const PORT_DEF* d = loopback_settings();
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->port, c.port) << c.name;
    EXPECT_STREQ(serial_device_path(c.port), c.device) << c.name;
    EXPECT_EQ(d->baud_code, c.line.baud_code) << c.name;
    EXPECT_EQ(d->databits, c.line.databits) << c.name;
    EXPECT_EQ(d->parity_code, c.line.parity_code) << c.name;
    EXPECT_EQ(d->stopbits, c.line.stopbits) << c.name;
  }
}

TEST_F(Session, LongOptionValueIsNotTakenForAShortOption) {
  Script s;
  // "/c2" here is the device path, not the option /c2.
  EXPECT_EQ(run(&s, {"rowaterm", "--device", "/c2"}), 0);
  ASSERT_NE(loopback_settings(), nullptr);
  EXPECT_EQ(loopback_settings()->port, 1);
}

TEST(SessionDeath, Port0IsRefusedByTheDriver) {
  const char* argv[] = {"rowaterm", "-c0", nullptr};
  EXPECT_EXIT(exit(rowaterm_main(2, const_cast<char**>(argv))), testing::ExitedWithCode(1),
              "Serial Port setup error 1\\.");
}

// The command line only selects the port; rowaterm's start opens it, and
// when it cannot, gives the terminal back before it says why, and ends with
// status 1.
TEST(SessionDeath, APortThatCannotBeSetUpEndsTheStart) {
  static const FRONTEND screen = {nullptr, nullptr, nullptr, nullptr,
                                  [] { fputs("[terminal given back]\n", stderr); }};
  const struct {
    const char* name;
    std::vector<const char*> argv;
    const char* said;
  } cases[] = {
      {"port 0", {"rowaterm", "-c0"}, "^\\[terminal given back\\]\nSerial Port setup error 1\\.\n$"},
      {"a device that is not there", {"rowaterm", "-c2", "--device=/nonexistent/ttyQ9"},
       "^\\[terminal given back\\]\nSerial Port setup error: RS232 not found\\.\n"
       "rowaterm: /nonexistent/ttyQ9: No such file or directory\n$"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    const int argc = static_cast<int>(c.argv.size());
    EXPECT_EXIT(
        {
          frontend_use(&screen);
          exit(rowaterm_main(argc, const_cast<char**>(argv.data())));
        },
        testing::ExitedWithCode(1), c.said)
        << c.name;
  }
}

// Parsing opens nothing: the port is opened once the whole line is read.
TEST(CommandLine, ParsingOpensNoPort) {
  const PORT_DEF before = pdef;
  const char* argv[] = {"rowaterm", "-c2", nullptr};
  EXPECT_EQ(ParseCommandLine(2, const_cast<char**>(argv)), 0);
  EXPECT_EQ(pdef.port, 2);
  EXPECT_EQ(serial_wake_fd(), -1);
  pdef = before;
}

TEST(SessionDeath, DeviceWithoutAPath) {
  const char* argv[] = {"rowaterm", "--device", nullptr};
  EXPECT_EXIT(exit(rowaterm_main(2, const_cast<char**>(argv))), testing::ExitedWithCode(1),
              "--device needs a device path");
}

TEST(SessionHelp, EveryOptionOnALineOfItsOwn) {
  const char* argv[] = {"rowaterm", "--help", nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(rowaterm_main(2, const_cast<char**>(argv)), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Usage: rowaterm ", 0), 0u) << out;
  EXPECT_EQ(out.find("Syntax error"), std::string::npos) << out;
  for (const char* o : {"\n  -c1, -c2 ", "\n  -fNAME ", "\n  -f ", "\n  --device=PATH ", "\n  --simulate ",
                        "\n  --list ", "\n  --help ", "\n  --version "})
    EXPECT_NE(out.find(o), std::string::npos) << o;
}

TEST(SessionHelp, VersionWithStatus0) {
  const char* argv[] = {"rowaterm", "--version", nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(rowaterm_main(2, const_cast<char**>(argv)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rowaterm 1.50\n");
}

TEST(SessionHelp, ListPrintsOneDeviceALineAndEnds) {
  const char* argv[] = {"rowaterm", "--list", nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(rowaterm_main(2, const_cast<char**>(argv)), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  // Whatever this machine has: device paths, or the one line for none.
  if (out != "no serial devices found\n") {
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
      EXPECT_EQ(out.compare(at, 5, "/dev/"), 0) << out;
  }
}

TEST(SessionDeath, UnknownLongOption) {
  const char* argv[] = {"rowaterm", "--bogus", nullptr};
  EXPECT_EXIT(exit(rowaterm_main(2, const_cast<char**>(argv))), testing::ExitedWithCode(1),
              "unknown option '--bogus'");
}

}  // namespace
