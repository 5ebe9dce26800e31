// rowaterm against rowasim in a real terminal: the whole way from the
// simulated receiver over a pseudo-terminal, the serial driver and the
// decoder to the screen, and the three ways out of the program.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "display/angles.h"
#include "display/sky_view.h"
#include "protocol/build.h"
#include "protocol/unpack.h"
#include "sim/sim.h"
#include "scratch_dir.h"
#include "tmux_session.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kRowaterm = std::string(ROWA_BUILD_DIR) + "/rowaterm";
const std::string kAnnounce = "rowasim: receiver on ";
constexpr int64_t kFixedTime = kSimFixedTime;

// rowasim running with `args`, and rowaterm in a terminal opening its port
// through the link rowasim keeps, never the pseudo-terminal's own name.
class Session {
 public:
  // `before` and `after` are shell text around the rowaterm command line.
  explicit Session(const std::vector<std::string>& args, const std::string& after = "",
                   const std::string& before = "", int cols = 80, int term_rows = 25)
      : link_(dir_.file("receiver")), sim_(with_program(args, link_)) {
    const std::string line = sim_.first_line();
    if (line.rfind(kAnnounce, 0) == 0) device_ = link_;
    term_ = std::make_unique<TmuxSession>(before + rowaterm_command() + after, cols, term_rows);
  }
  // rowaterm may outlive its terminal for a moment, and rowasim, killed,
  // leaves its link at a name the kernel gives the next pseudo-terminal
  // opened: the link goes first, so rowaterm finds no device rather than
  // another test's.
  ~Session() { unlink(link_.c_str()); }

  bool ready() const { return !device_.empty(); }
  TmuxSession& term() { return *term_; }
  std::string rowaterm_command() const { return kRowaterm + " -c1 --device=" + device_; }

 private:
  static std::vector<std::string> with_program(std::vector<std::string> args, const std::string& link) {
    args.insert(args.begin(), kRowasim);
    args.push_back("--link=" + link);
    bool timed = false;
    for (const std::string& a : args) timed |= a.rfind("--fixed-time=", 0) == 0;
    if (!timed) args.push_back(kSimAtFixedTime);
    return args;
  }

  ScratchDir dir_{ScratchDir::kStayOutside};
  std::string link_;
  ChildProcess sim_;
  std::string device_;
  std::unique_ptr<TmuxSession> term_;
};

std::vector<std::string> rows(const std::string& screen) {
  std::vector<std::string> out;
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

bool has_row(const std::string& screen, const std::string& row) {
  for (const std::string& r : rows(screen))
    if (r == row) return true;
  return false;
}

// The receiver's output over its first `seconds`, from the core itself with
// the options rowasim is given; the same seed and clock give the same bytes.
std::vector<uint8_t> expected_stream(SIM_OPTIONS o, int seconds) {
  o.fixed_time = kFixedTime;
  sim_init(&o, kFixedTime * 1000);
  std::vector<uint8_t> out;
  for (int t = 0; t <= seconds; ++t) {
    sim_advance(t * 1000u);
    uint8_t buf[4096];
    size_t n;
    while ((n = sim_to_pc(buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  }
  return out;
}

TEST(Terminal, BannerThenDecodedReportsOfTheSimulatedReceiver) {
  // 46 deg 54.25' N, 7 deg 24.75' E: minutes far from a rounding edge.
  Session s({"--lat=46.9041667", "--lon=7.4125", "--seed=1"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50 ( for Corvel KX ), ROWA Receiver Control Interface Software")) << t.screen();
  EXPECT_TRUE(t.wait_for("Press '?' to access the Keystroke Command List")) << t.screen();
  ASSERT_TRUE(t.wait_for("SLLA:   46: 54.2")) << t.screen();
  EXPECT_TRUE(t.wait_for("N    7:24.7")) << t.screen();
  EXPECT_TRUE(t.wait_for("Vel ENU:")) << t.screen();
  EXPECT_TRUE(t.wait_for("GPS time: ")) << t.screen();
  EXPECT_EQ(t.screen().find("translation not supported"), std::string::npos) << t.screen();
}

TEST(Terminal, NmeaSentencesAreEchoedLineByLine) {
  Session s({"--nmea", "--seed=2"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("$GPGGA,")) << t.screen();

  SIM_OPTIONS o;
  sim_default_options(&o);
  o.nmea = true;
  o.seed = 2;
  const std::vector<uint8_t> stream = expected_stream(o, 120);
  std::vector<std::string> whole;  // sentences short enough to stay on one row
  std::string text(stream.begin(), stream.end());
  for (size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    if (end - pos <= 75 && (text.compare(pos, 6, "$GPGGA") == 0 || text.compare(pos, 6, "$GPRMC") == 0))
      whole.push_back(text.substr(pos, end - pos));
  ASSERT_GT(whole.size(), 100u);
  const bool seen = TmuxSession::poll(15.0, [&] {
    const std::string screen = t.screen();
    int n = 0;
    for (const std::string& w : whole) n += has_row(screen, w);
    return n >= 2;
  });
  EXPECT_TRUE(seen) << "no two sentences of the receiver shown whole on their own rows\n" << t.screen();
}

struct GARBAGE_RUN {
  std::string text;
  uint8_t next;  // id of the packet that follows
};

TEST(Terminal, GarbageIsEchoedAndThePacketAfterItStillDecoded) {
  Session s({"--garbage", "--seed=11"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();

  SIM_OPTIONS o;
  sim_default_options(&o);
  o.garbage = true;
  o.seed = 11;
  std::vector<GARBAGE_RUN> runs;
  ROWAPKT rx{};
  std::string run;
  for (uint8_t b : expected_stream(o, 120)) {
    rowa_input_proc(&rx, b);
    if (rx.status == PS_OUTSIDE) run += static_cast<char>(b);
    if (rx.status == PS_COMPLETE) {
      if (run.size() >= 6) runs.push_back({run, rx.code});
      run.clear();
    }
  }
  ASSERT_GT(runs.size(), 20u);
  const struct {
    uint8_t code;
    const char* label;
  } labels[] = {{0x4A, "SLLA:"}, {0x56, "Vel ENU:"}, {0x41, "GPS time:"}, {0x6D, "Mode:"}, {0x46, "Rcvr status"}};

  // On the screen a run follows the text of the report before it (it may
  // wrap onto the next row), and the next report starts on a row of its own.
  const bool seen = TmuxSession::poll(20.0, [&] {
    std::string flat;
    for (const std::string& r : rows(t.screen())) flat += r;
    for (const GARBAGE_RUN& g : runs) {
      const size_t at = flat.find(g.text);
      if (at == std::string::npos) continue;
      const size_t next = flat.find_first_not_of(' ', at + g.text.size());
      for (const auto& l : labels)
        if (l.code == g.next && next != std::string::npos && flat.compare(next, std::strlen(l.label), l.label) == 0)
          return true;
    }
    return false;
  });
  EXPECT_TRUE(seen) << "no garbage run followed by the decoded report after it\n" << t.screen();
}

std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(Terminal, AKeystrokeCommandIsAnsweredInTheCommandWindow) {
  Session s({"--seed=4"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("SLLA:")) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.wait_for("FW Versions:")) << t.screen();
  const std::vector<std::string> r = rows(t.screen());
  EXPECT_EQ(r[0], " ' v' 0x1F show S/W version");
  EXPECT_EQ(r[2].rfind("FW Versions:  Nav Proc ", 0), 0u) << t.screen();
}

TEST(Terminal, TheReceiverPortIsSwitchedToNmeaFromTheKeyboard) {
  Session s({"--seed=5"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("SLLA:")) << t.screen();
  // U: set; 9600 baud, 8 data bits, odd parity, 1 stop bit (as the PC port
  // stays); RETURN at the input protocol notice; NMEA out; set it? yes; the
  // PC to match? no.
  for (const char* k : {"U", "1", "Enter", "7", "Enter", "3", "Enter", "1", "Enter", "0", "Enter", "Enter", "2",
                        "Enter", "y", "n"})
    t.keys(k);
  ASSERT_TRUE(t.wait_for("Output protocols: NMEA")) << t.screen();
  EXPECT_TRUE(t.wait_for("$GPRMC,", 15.0)) << t.screen();
}

std::vector<uint8_t> file_bytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The row index of the last row of `screen` that equals `row`, or -1.
int last_row_index(const std::string& screen, const std::string& row) {
  const std::vector<std::string> r = rows(screen);
  for (int i = static_cast<int>(r.size()) - 1; i >= 0; --i)
    if (r[static_cast<size_t>(i)] == row) return i;
  return -1;
}

// A fix shown below the row `after` of the screen.
bool fix_below(const std::string& screen, int after) {
  const std::vector<std::string> r = rows(screen);
  for (size_t i = static_cast<size_t>(after) + 1; i < r.size(); ++i)
    if (r[i].rfind("SLLA:", 0) == 0) return true;
  return false;
}

// The receiver unplugged and plugged in again: one rowasim stops, another
// starts behind the same name, and rowaterm carries on without a restart
// and without losing a byte of its log.
TEST(Terminal, AReceiverUnpluggedAndPluggedInAgainIsPickedUpAgain) {
  ScratchDir dir(ScratchDir::kStayOutside);
  ASSERT_FALSE(dir.path().empty());
  const std::string link = dir.file("receiver");
  const std::string kBar = " \u2502 ";
  const std::string kGone = "Serial device receiver went away; waiting for it to come back.";
  const std::string kBack = "Serial device receiver is back.";
  auto sim = std::make_unique<ChildProcess>(
      std::vector<std::string>{kRowasim, "--link=" + link, "--record=" + dir.file("sent1.bin"), kSimAtFixedTime});
  ASSERT_EQ(sim->first_line().rfind(kAnnounce, 0), 0u);
  TmuxSession t("cd " + TmuxSession::quote(dir.path()) + " && " + kRowaterm + " --device=receiver -flog.bin");
  ASSERT_TRUE(t.wait_for("Saving to 'log.bin'.")) << t.screen();
  ASSERT_TRUE(t.wait_for("SLLA:", 15.0)) << t.screen();
  EXPECT_TRUE(t.wait_for(" receiver" + kBar + "9600 8-O-1" + kBar + "connected" + kBar)) << t.screen();

  kill(sim->pid(), SIGTERM);
  ASSERT_EQ(sim->exit_status(), 0);
  ASSERT_TRUE(t.wait_for(kGone)) << t.screen();
  EXPECT_TRUE(t.wait_for(kBar + "lost, waiting" + kBar)) << t.screen();
  t.keys("t");
  EXPECT_TRUE(t.wait_for("-- not sent: receiver is not connected --")) << t.screen();

  sim = std::make_unique<ChildProcess>(
      std::vector<std::string>{kRowasim, "--link=" + link, "--record=" + dir.file("sent2.bin"), kSimAtFixedTime});
  ASSERT_EQ(sim->first_line().rfind(kAnnounce, 0), 0u);
  ASSERT_TRUE(t.wait_for(kBack)) << t.screen();
  EXPECT_TRUE(t.wait_for(kBar + "connected" + kBar)) << t.screen();
  EXPECT_TRUE(TmuxSession::poll(15.0, [&] {
    const std::string sc = t.screen();
    const int back = last_row_index(sc, kBack);
    return back >= 0 && fix_below(sc, back);
  })) << t.screen();
  t.keys("t");
  EXPECT_TRUE(TmuxSession::poll(10.0, [&] {
    const std::vector<std::string> r = rows(t.screen());
    for (size_t i = 1; i < 5 && i < r.size(); ++i)
      if (r[i].rfind("GPS time: ", 0) == 0) return true;
    return false;
  })) << "the time query is answered in the command window\n" << t.screen();

  kill(sim->pid(), SIGTERM);
  ASSERT_EQ(sim->exit_status(), 0);
  ASSERT_TRUE(t.wait_for(kGone)) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  ASSERT_EQ(t.exit_status(), 0);

  std::vector<uint8_t> sent = file_bytes(dir.file("sent1.bin"));
  const std::vector<uint8_t> second = file_bytes(dir.file("sent2.bin"));
  ASSERT_FALSE(sent.empty());
  ASSERT_FALSE(second.empty());
  sent.insert(sent.end(), second.begin(), second.end());
  EXPECT_EQ(file_bytes(dir.file("log.bin")), sent) << "the log holds exactly what both receivers sent";
}

TEST(Terminal, TheRawLogDecodesToWhatTheScreenShowed) {
  ScratchDir dir(ScratchDir::kStayOutside);
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.file("RUN.ROW");
  Session s({"--seed=6"}, " -f" + log);
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("Saving to '" + log + "'.")) << t.screen();
  ASSERT_TRUE(t.wait_for("GPS time: ", 15.0)) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  ASSERT_EQ(t.exit_status(), 0);

  FILE* p = popen((std::string(ROWA_BUILD_DIR) + "/rowadump " + TmuxSession::quote(log)).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string decoded;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) decoded.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(decoded.find("SLLA:"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("GPS time: "), std::string::npos) << decoded;
  EXPECT_EQ(decoded.find("translation not supported"), std::string::npos) << decoded;
}

// Another program reading the log sees the reports while rowaterm runs,
// not only once it has ended.
TEST(Terminal, TheRawLogGrowsWhileTheProgramRuns) {
  ScratchDir dir(ScratchDir::kStayOutside);
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.file("LIVE.ROW");
  Session s({"--seed=8"}, " -f" + log);
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("Saving to '" + log + "'.")) << t.screen();
  ASSERT_TRUE(t.wait_for("GPS time: ", 15.0)) << t.screen();
  size_t first = 0;
  ASSERT_TRUE(TmuxSession::poll(15.0, [&] { return (first = read_file(log).size()) > 0; })) << t.screen();
  // The receiver reports every second; each report reaches the file.
  EXPECT_TRUE(TmuxSession::poll(15.0, [&] { return read_file(log).size() > first; })) << first;
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

TEST(Terminal, AlmanacDownloadAndUploadThroughGpsalmDat) {
  ScratchDir dir(ScratchDir::kStayOutside);
  ASSERT_FALSE(dir.path().empty());
  Session s({"--seed=7"}, "", "cd " + TmuxSession::quote(dir.path()) + " && ");
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("SLLA:")) << t.screen();
  t.keys("!");
  ASSERT_TRUE(t.wait_for("Transfer GPSALM.DAT from rcvr to PC? (Y/N)")) << t.screen();
  t.keys("y");
  ASSERT_TRUE(t.wait_for("System data load into GPSALM.DAT ended.", 30.0)) << t.screen();
  const std::string stored = read_file(dir.file("GPSALM.DAT"));
  // Two header bytes, the health page, 32 almanacs, ionosphere and UTC.
  EXPECT_GT(stored.size(), 2u + 32u * 4u) << stored.size();

  t.keys("@");
  ASSERT_TRUE(t.wait_for("Transfer GPSALM.DAT from PC to rcvr? (Y/N)")) << t.screen();
  t.keys("y");
  ASSERT_TRUE(t.wait_for("System data load function ended", 30.0)) << t.screen();
  EXPECT_EQ(t.screen().find("Data block rejected"), std::string::npos) << t.screen();
}

TEST(Terminal, ATerminalThatCannotPositionTheCursorIsRefusedUntouched) {
  TmuxSession t("TERM=dumb " + kRowaterm + " --simulate");
  ASSERT_EQ(t.exit_status(), 1) << t.screen();
  // The line is longer than the terminal is wide and wraps once.
  const std::vector<std::string> r = rows(t.screen());
  ASSERT_GE(r.size(), 2u) << t.screen();
  EXPECT_EQ(r[0] + r[1], "rowaterm: terminal type 'dumb' cannot position the cursor; run ROWATERM in a full terminal")
      << t.screen();
  EXPECT_EQ(t.screen().find("ROWATERM 1.50"), std::string::npos) << t.screen();
}

// How a session ends: keys typed or a signal sent, and the exit status.
struct ENDING {
  const char* name;
  std::vector<const char*> keys;
  int signal;
  int status;
};

TEST(Terminal, EveryWayOutGivesTheTerminalBack) {
  const ENDING cases[] = {
      {"Esc Esc", {"Escape", "Escape"}, 0, 0},
      {"Ctrl-C", {"C-c"}, 0, 128 + SIGINT},
      {"SIGTERM", {}, SIGTERM, 128 + SIGTERM},
      {"SIGHUP", {}, SIGHUP, 128 + SIGHUP},
  };
  for (const ENDING& c : cases) {
    const std::string modes = "/tmp/rowa-e2e-stty-" + std::to_string(getpid());
    std::remove(modes.c_str());
    // After rowaterm the shell records the terminal's modes, then hands on
    // rowaterm's status.
    Session s({"--seed=3"}, "; st=$?; stty -a > " + modes + "; (exit $st)");
    ASSERT_TRUE(s.ready()) << c.name;
    TmuxSession& t = s.term();
    ASSERT_TRUE(t.wait_for("SLLA:")) << c.name << "\n" << t.screen();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      t.keys(c.keys[i]);
      if (i + 1 < c.keys.size()) {
        ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << c.name << "\n" << t.screen();
      }
    }
    if (c.signal) {
      // Anchored, so that neither the shell around rowaterm nor the one that
      // runs the search matches.
      const int pid = TmuxSession::pid_of("^" + s.rowaterm_command() + "$");
      ASSERT_GT(pid, 0) << c.name;
      kill(pid, c.signal);
    }
    EXPECT_EQ(t.exit_status(), c.status) << c.name;
    EXPECT_EQ(t.screen().find_first_not_of(" \n"), std::string::npos) << c.name << ": screen not cleared\n"
                                                                      << t.screen();
    std::ifstream f(modes);
    const std::string stty((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << c.name << "\n" << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << c.name << "\n" << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << c.name << "\n" << stty;
    std::remove(modes.c_str());
  }
}

struct SKY_LOOK {
  uint8_t prn;
  int col, row;  // the first cell of the PRN's label in the sky view
};

// The satellites the simulated receiver tracks `seconds` after its start, as
// its own 0x5C answers to a query for all satellites give them, and where
// the sky view puts them.
std::vector<SKY_LOOK> simulated_sky(SIM_OPTIONS o, int seconds) {
  sim_init(&o, o.fixed_time * 1000);
  uint8_t buf[65536];
  sim_advance(seconds * 1000u);
  while (sim_to_pc(buf, sizeof buf) > 0) {
  }
  ROWAPKT cmd;
  cmd_0x3C(&cmd, 0);
  send_cmd(&cmd, [](int b) {
    sim_from_pc(static_cast<uint8_t>(b));
    return 0;
  });
  sim_advance(seconds * 1000u + 1000u);
  std::vector<SKY_LOOK> out;
  ROWAPKT rx{};
  for (size_t n; (n = sim_to_pc(buf, sizeof buf)) > 0;) {
    for (size_t i = 0; i < n; ++i) {
      rowa_input_proc(&rx, buf[i]);
      if (rx.status != PS_COMPLETE) continue;
      rx.status = PS_OUTSIDE;
      uint8_t prn, slot, chan, acq, eph, old_msmt, msec, bad, collect;
      float level, when, elev, azim;
      if (rx.code != 0x5C || rpt_0x5C(&rx, &prn, &slot, &chan, &acq, &eph, &level, &when, &elev, &azim, &old_msmt,
                                      &msec, &bad, &collect) != 0)
        continue;
      int col, row;
      sky_plot_cell(elev * kDegPerRad, azim * kDegPerRad, &col, &row);
      out.push_back({prn, col > kSkyPlotCol ? col - 1 : col, row});
    }
  }
  return out;
}

// A screen row as its cells, one code point each.
std::u32string cells(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out += cp;
    i += static_cast<size_t>(n);
  }
  return out;
}

// The label of `prn` on the screen within a cell of where it belongs (the
// satellites move on while the test runs).
bool label_near(const std::vector<std::u32string>& screen, const SKY_LOOK& s) {
  const std::u32string label = {static_cast<char32_t>('0' + s.prn / 10), static_cast<char32_t>('0' + s.prn % 10)};
  for (int row = s.row - 1; row <= s.row + 1; ++row) {
    if (row < 1 || row > static_cast<int>(screen.size())) continue;
    const std::u32string& r = screen[static_cast<size_t>(row - 1)];
    for (int col = s.col - 1; col <= s.col + 1; ++col)
      if (col >= 1 && r.compare(static_cast<size_t>(col - 1), 2, label) == 0) return true;
  }
  return false;
}

TEST(Terminal, SkyViewShowsTheSatellitesTheReceiverTracks) {
  // Two hours into the year the simulated receiver at its default place
  // tracks eight satellites, none of them close to another in the plot.
  constexpr int64_t kEightInView = kFixedTime + 7200;
  SIM_OPTIONS o;
  sim_default_options(&o);
  o.seed = 3;
  o.fixed_time = kEightInView;
  const std::vector<SKY_LOOK> sky = simulated_sky(o, 5);
  ASSERT_EQ(sky.size(), 8u);

  Session s({"--seed=3", "--fixed-time=" + std::to_string(kEightInView)});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("SLLA:")) << t.screen();
  t.keys("S");
  ASSERT_TRUE(t.wait_for("ROWATERM sky view")) << t.screen();
  std::string missing;
  const bool all = TmuxSession::poll(20.0, [&] {
    std::vector<std::u32string> screen;
    for (const std::string& r : rows(t.screen())) screen.push_back(cells(r));
    missing.clear();
    for (const SKY_LOOK& sv : sky)
      if (!label_near(screen, sv))
        missing += " " + std::to_string(sv.prn) + " at " + std::to_string(sv.col) + "," + std::to_string(sv.row);
    return missing.empty();
  });
  EXPECT_TRUE(all) << "not in their places:" << missing << "\n" << t.screen();
  // Its queries are answered while it is open: the signal levels stay fresh.
  EXPECT_TRUE(TmuxSession::poll(20.0, [&] {
    const std::vector<std::string> r = rows(t.screen());
    return r.size() > 1 && (r[1].find("Signal levels          0 s ago") != std::string::npos ||
                            r[1].find("Signal levels          1 s ago") != std::string::npos);
  })) << t.screen();
  EXPECT_TRUE(t.wait_for("3-D, Auto; 8 satellites used")) << t.screen();

  t.keys("S");
  ASSERT_TRUE(t.wait_for("Press '?' to access the Keystroke Command List")) << t.screen();
  EXPECT_EQ(t.screen().find("ROWATERM sky view"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("SNR for satellites: 8"), std::string::npos)
      << "the view's answers are in the report window\n" << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

// The screen's rows, as many as the terminal has (capture-pane leaves out
// none, blank ones included).
std::vector<std::string> all_rows(const TmuxSession& t, int n) {
  std::vector<std::string> r = rows(t.screen());
  r.resize(static_cast<size_t>(n));
  return r;
}

// The row that holds the status line (its packet counts), 0 when none does.
int status_line_row(const std::vector<std::string>& r) {
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].find(" tx ") != std::string::npos && r[i].find("rx ") != std::string::npos) return static_cast<int>(i) + 1;
  return 0;
}

struct TERMINAL_SIZE {
  const char* name;
  int cols, rows;
  int status_row;   // 0: no status line
  int report_row;   // a row below row 25 the report window reaches; 0: none to wait for
  int view_top;     // the sky view's title row
  int view_col;     // columns left of the sky view
};

// The console uses the terminal it is given: 24 rows are 25 without the
// status line and with nothing said about it; a larger terminal gives the
// report window its rows and the status line its last, the sky view
// centred; the banner and the columns stay where they are at 80x25.
TEST(Terminal, TheScreenFitsTheTerminal) {
  const TERMINAL_SIZE cases[] = {
      {"80x24", 80, 24, 0, 0, 1, 0},
      {"80x25", 80, 25, 25, 0, 1, 0},
      {"120x40", 120, 40, 40, 26, 8, 20},
  };
  for (const TERMINAL_SIZE& c : cases) {
    Session s({"--seed=4"}, "", "", c.cols, c.rows);
    ASSERT_TRUE(s.ready()) << c.name;
    TmuxSession& t = s.term();
    ASSERT_TRUE(t.wait_for("SLLA:")) << c.name << "\n" << t.screen();
    // Reports run on into the rows the report window has beyond 25 (the
    // headless tests lay out every height; this is the terminal's part).
    if (c.report_row) {
      EXPECT_TRUE(TmuxSession::poll(20.0, [&] { return !all_rows(t, c.rows)[c.report_row - 1].empty(); }))
          << c.name << "\n" << t.screen();
    }
    const std::vector<std::string> r = all_rows(t, c.rows);
    EXPECT_EQ(r[0], "   ROWATERM 1.50 ( for Corvel KX ), ROWA Receiver Control Interface Software") << c.name;
    EXPECT_EQ(r[2], "               Press '?' to access the Keystroke Command List") << c.name;
    EXPECT_EQ(status_line_row(r), c.status_row) << c.name << "\n" << t.screen();
    EXPECT_EQ(t.screen().find("Terminal is"), std::string::npos) << c.name << "\n" << t.screen();
    for (size_t i = 0; i < r.size(); ++i) EXPECT_LE(cells(r[i]).size(), 80u) << c.name << " row " << i + 1;

    t.keys("S");
    ASSERT_TRUE(t.wait_for("ROWATERM sky view")) << c.name << "\n" << t.screen();
    const std::vector<std::string> v = all_rows(t, c.rows);
    const std::string indent(static_cast<size_t>(c.view_col), ' ');
    EXPECT_EQ(v[c.view_top - 1].rfind(indent + "  ROWATERM sky view", 0), 0u) << c.name << "\n" << t.screen();
    const int legend = c.view_top + (c.rows < 25 ? 23 : 24);
    EXPECT_EQ(v[legend - 1].rfind(indent + "in fix / tracked", 0), 0u) << c.name << "\n" << t.screen();
    t.keys("S");
    ASSERT_TRUE(t.wait_for("Press '?' to access the Keystroke Command List")) << c.name << "\n" << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << c.name << "\n" << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.exit_status(), 0) << c.name;
  }
}

// A terminal smaller than 80x24 shows what fits above a notice that says
// what it needs; the program runs on and ends as usual.
TEST(Terminal, ATerminalTooSmallSaysWhatItNeeds) {
  Session s({"--seed=10"}, "", "", 70, 20);
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  EXPECT_TRUE(t.wait_for("Terminal is 70x20: ROWATERM needs 80x24")) << t.screen();
  t.keys("Escape");
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

// Resizing while it runs re-lays the screen: the status line follows the
// last row, and the report window the rows in between.
TEST(Terminal, AResizeReLaysTheScreen) {
  Session s({"--seed=5"});
  ASSERT_TRUE(s.ready());
  TmuxSession& t = s.term();
  ASSERT_TRUE(t.wait_for("SLLA:")) << t.screen();
  ASSERT_TRUE(TmuxSession::poll(10.0, [&] { return status_line_row(all_rows(t, 25)) == 25; })) << t.screen();
  const struct {
    int cols, rows, status_row;
  } steps[] = {{120, 40, 40}, {80, 24, 0}, {80, 25, 25}};
  for (const auto& st : steps) {
    t.resize(st.cols, st.rows);
    EXPECT_TRUE(TmuxSession::poll(10.0, [&] {
      const std::vector<std::string> r = all_rows(t, st.rows);
      return status_line_row(r) == st.status_row;
    })) << st.cols << "x" << st.rows << "\n" << t.screen();
  }
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
}

// Two receivers logged hourly in one directory: both consoles would write
// the same Twww-hhh.ROW. The first holds it; the second says who writes it
// and writes nothing into it. A station's file is held the same way.
TEST(Terminal, TwoLogsNeverMixInOneFile) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string before = "cd " + TmuxSession::quote(dir.path()) + " && ";
  Session first({"--seed=6"}, " -f", before);
  ASSERT_TRUE(first.ready());
  ASSERT_TRUE(first.term().wait_for("Opened 'T")) << first.term().screen();
  const int first_pid = TmuxSession::pid_of("^" + first.rowaterm_command() + " -f$");
  ASSERT_GT(first_pid, 0);

  Session second({"--seed=7"}, " -f", before);
  ASSERT_TRUE(second.ready());
  const std::string in_use = "is being written by another program (pid " + std::to_string(first_pid) + ")";
  EXPECT_TRUE(second.term().wait_for(in_use)) << second.term().screen();
  EXPECT_EQ(second.term().screen().find("Appending to"), std::string::npos) << second.term().screen();

  // A station logging the same receiver's time in the directory holds its
  // file against a console too.
  for (Session* s : {&first, &second}) {
    s->term().keys("Escape");
    ASSERT_TRUE(s->term().wait_for("Press ESC to exit program")) << s->term().screen();
    s->term().keys("Escape");
    EXPECT_EQ(s->term().exit_status(), 0);
  }
  ScratchDir station_dir(ScratchDir::kStayOutside), link_dir(ScratchDir::kStayOutside);
  const std::string link = link_dir.file("receiver");
  ChildProcess sim({kRowasim, kSimAtFixedTime, "--seed=8", "--link=" + link});
  const std::string line = sim.first_line();
  ASSERT_EQ(line.rfind(kAnnounce, 0), 0u) << line;
  ChildProcess station({std::string(ROWA_BUILD_DIR) + "/rowastation", "--device=" + link,
                        "--log-dir=" + station_dir.path(), "--poll=0"});
  EXPECT_TRUE(TmuxSession::poll(10.0, [&] {
    for (const auto& e : std::filesystem::directory_iterator(station_dir.path()))
      if (e.path().extension() == ".ROW") return true;
    return false;
  })) << "the station wrote no hourly file";
  Session console({"--seed=9"}, " -f", "cd " + TmuxSession::quote(station_dir.path()) + " && ");
  ASSERT_TRUE(console.ready());
  const std::string held = "is being written by another program (pid " + std::to_string(station.pid()) + ")";
  EXPECT_TRUE(console.term().wait_for(held)) << console.term().screen();
  // The console is ended with its keys rather than left to the hang-up of
  // its terminal: under the leak checker, a console ended by the hang-up was
  // seen stuck in the check at exit, spinning, long after the test.
  console.term().keys("Escape");
  ASSERT_TRUE(console.term().wait_for("Press ESC to exit program")) << console.term().screen();
  console.term().keys("Escape");
  EXPECT_EQ(console.term().exit_status(), 0);
  kill(station.pid(), SIGTERM);
  EXPECT_EQ(station.exit_status(), 0);
}

}  // namespace
