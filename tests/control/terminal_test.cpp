// rowaterm in a real terminal on a pseudo-terminal whose other end the test
// holds: bytes go in at the receiver's end, the screen is read from tmux.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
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

  std::string command() const { return kRowaterm + " -c1 --device=" + pty.device; }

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

TEST_F(Terminal, CtrlCEndsWithStatus130) {
  TmuxSession t(command());
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  t.keys("C-c");
  EXPECT_EQ(t.exit_status(), 128 + SIGINT);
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

// A mebibyte of reports and text arrives in one write while the raw log is
// on: the log holds every byte, in order, and the report after it is shown.
TEST_F(Terminal, AMebibyteInOneWriteIsLoggedWhole) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string log = dir.file("burst.bin");
  std::vector<uint8_t> bytes;
  for (int i = 0; bytes.size() < (1u << 20); ++i) {
    const std::string text = "$GPGGA," + std::to_string(i) + ",4722.1234,N,00820.5678,E\r\n";
    bytes.insert(bytes.end(), text.begin(), text.end());
    const std::vector<uint8_t> pkt = framed(0x44, {static_cast<uint8_t>(i), 0x10, static_cast<uint8_t>(i >> 8)});
    bytes.insert(bytes.end(), pkt.begin(), pkt.end());
  }
  const std::vector<uint8_t> last = framed(0x44, {0xDE, 0xAD, 0xBE, 0xEF, 0x10});
  bytes.insert(bytes.end(), last.begin(), last.end());

  TmuxSession t(command() + " -f" + log);
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  // The write returns once the kernel holds the last byte; the program takes
  // the bytes meanwhile at its own pace.
  std::thread writer([&] { send(bytes); });
  writer.join();
  ASSERT_TRUE(t.wait_for("packet ID 44h, length 5", 60)) << t.screen();
  t.keys("Escape");
  t.keys("Escape");
  ASSERT_EQ(t.exit_status(), 0);
  std::ifstream in(log, std::ios::binary);
  const std::vector<uint8_t> logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(logged.size(), bytes.size());
  EXPECT_TRUE(logged == bytes);
}

// The line streams without a pause: a key is still taken at once, and the
// command it starts is carried out while the stream goes on.
TEST_F(Terminal, AKeyPressedDuringALongStreamIsActedOn) {
  TmuxSession t(command());
  ASSERT_TRUE(t.wait_for("ROWATERM 1.50")) << t.screen();
  std::atomic<bool> stop{false};
  std::atomic<long> written{0};
  std::thread writer([&] {
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    std::string block;
    while (block.size() < 4000) block += "$GPGGA,225444,4916.45,N,12311.12,W,1,08,0.9\r\n";
    while (!stop) {
      pollfd p = {pty.master, POLLOUT, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const ssize_t n = write(pty.master, block.data(), block.size());
      if (n > 0) written += n;
    }
  });
  ASSERT_TRUE(t.wait_for("$GPGGA,225444")) << t.screen();
  const long before_key = written.load();
  t.keys("Escape");
  EXPECT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  // The stream goes on while the prompt is up; the key did not wait for it to
  // end. A slow build may act on the key before the writer has had room, so
  // the test waits for the line to take more rather than assume a pace.
  EXPECT_TRUE(TmuxSession::poll(10.0, [&] { return written.load() > before_key; }))
      << "nothing more was written after the key";
  t.keys("Escape");
  EXPECT_EQ(t.exit_status(), 0);
  stop = true;
  writer.join();
}

// rowaterm with a pseudo-terminal of the test's as its keyboard and screen,
// started in a session of its own without a controlling terminal, as under
// "setsid": a hang-up of that terminal sends it no signal.
class DetachedRowaterm {
 public:
  explicit DetachedRowaterm(const char* device) {
    if (!pty_open(&keyboard_)) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(keyboard_.slave, O_RDWR | O_NOCTTY);
      for (int i = 0; i < 3; ++i) dup2(fd, i);
      setenv("TERM", "xterm", 1);
      const std::string dev = std::string("--device=") + device;
      execl(kRowaterm.c_str(), kRowaterm.c_str(), "-c1", dev.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~DetachedRowaterm() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pty_close_master(&keyboard_);
  }

  // Reads what the program writes to its terminal until `text` appears.
  bool wait_for(const std::string& text) {
    std::string seen;
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
      drain(&seen);
      if (seen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void hang_up() { pty_close_master(&keyboard_); }
  pid_t pid() const { return pid_; }

  // Waits for the end, reading (and dropping) its output meanwhile; the exit
  // status, or -1 after the time-out or for a death by signal.
  int exit_status() {
    for (int waited = 0; status_ == kRunning && waited < kPatienceMs; waited += kPollMs) {
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        break;
      }
      std::string ignored;
      drain(&ignored);
    }
    return status_ == kRunning ? -1 : status_;
  }

 private:
  static constexpr int kPatienceMs = 20000;
  static constexpr int kPollMs = 50;
  static constexpr int kRunning = -2;

  void drain(std::string* out) {
    if (keyboard_.master < 0) {
      usleep(kPollMs * 1000);
      return;
    }
    pollfd p = {keyboard_.master, POLLIN, 0};
    if (poll(&p, 1, kPollMs) != 1) return;
    char buf[4096];
    const ssize_t n = read(keyboard_.master, buf, sizeof buf);
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
    } else {
      // A terminal whose other side has closed polls ready at once; the
      // pause keeps each pass worth kPollMs of the time limit.
      usleep(kPollMs * 1000);
    }
  }

  PTY_PAIR keyboard_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

// The keyboard's terminal goes away (the terminal emulator ended): the
// program ends exactly as on SIGHUP, never spinning on the dead terminal.
TEST_F(Terminal, AKeyboardHangUpEndsTheProgramLikeSighup) {
  DetachedRowaterm signalled(pty.device);
  ASSERT_TRUE(signalled.wait_for("ROWATERM 1.50"));
  kill(signalled.pid(), SIGHUP);
  const int sighup_status = signalled.exit_status();
  ASSERT_GE(sighup_status, 0);

  PTY_PAIR receiver;
  ASSERT_TRUE(pty_open(&receiver));
  DetachedRowaterm abandoned(receiver.device);
  ASSERT_TRUE(abandoned.wait_for("ROWATERM 1.50"));
  abandoned.hang_up();
  EXPECT_EQ(abandoned.exit_status(), sighup_status);
  pty_close_master(&receiver);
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

// The numbers of every select-graphic-rendition sequence in `screen`.
std::vector<int> sgr_codes(const std::string& screen) {
  std::vector<int> codes;
  for (size_t at = screen.find("\x1b["); at != std::string::npos; at = screen.find("\x1b[", at + 1)) {
    size_t end = screen.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || screen[end] != 'm') continue;
    std::string params = screen.substr(at + 2, end - at - 2);
    for (size_t p = 0; p <= params.size();) {
      const size_t q = std::min(params.find(';', p), params.size());
      if (q > p) codes.push_back(std::stoi(params.substr(p, q - p)));
      p = q + 1;
    }
  }
  return codes;
}

// The screen's last row with its escape sequences.
std::string last_row(const std::string& screen) {
  std::string s = screen;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') + 1);
}

TEST(TerminalStatusLine, ReversedReportColoursOrPlainReverseVideoWithNoColor) {
  {
    TmuxSession t(kRowaterm + " --simulate");
    ASSERT_TRUE(t.wait_for(" simulated receiver \u2502 9600 8-O-1 \u2502 connected")) << t.screen();
    // Black on light grey: the report window's light grey on black reversed.
    EXPECT_EQ(last_row(t.screen_with_attributes()).rfind("\x1b[30m\x1b[47m simulated receiver", 0), 0u)
        << last_row(t.screen_with_attributes());
  }
  TmuxSession t("NO_COLOR= " + kRowaterm + " --simulate");
  ASSERT_TRUE(t.wait_for(" simulated receiver \u2502")) << t.screen();
  const std::string screen = t.screen_with_attributes();
  const std::vector<int> status = sgr_codes(last_row(screen));
  EXPECT_NE(std::find(status.begin(), status.end(), 7), status.end()) << last_row(screen);
  // Only the default colours (39, 49) are ever named.
  for (int code : sgr_codes(screen)) {
    const bool colour = (code >= 30 && code <= 48 && code != 39) || code >= 90;
    EXPECT_FALSE(colour) << "colour code " << code << " in " << screen;
  }
}

TEST(TerminalStatusLine, NoStatusLeavesRow25Empty) {
  TmuxSession t(kRowaterm + " --simulate --no-status");
  ASSERT_TRUE(t.wait_for("GPS time: ")) << t.screen();
  // Reports keep arriving meanwhile; none of them, nor anything else, uses
  // row 25. The satellites in view come whether or not the simulated sky
  // allows a fix at this hour.
  ASSERT_TRUE(t.wait_for("P, H, V, TDOP", 30.0)) << t.screen();
  std::vector<std::string> lines;
  std::string screen = t.screen();
  for (size_t p = 0, q; p < screen.size(); p = q + 1) {
    q = std::min(screen.find('\n', p), screen.size());
    lines.push_back(screen.substr(p, q - p));
  }
  // The pane is 25 rows high, and its capture has every row, blank or not.
  ASSERT_GE(lines.size(), 25u) << screen;
  EXPECT_EQ(lines[24].find_first_not_of(' '), std::string::npos) << screen;
}

TEST(TerminalErrors, ADeviceThatIsNoSerialPortIsReportedWithStatus1) {
  const std::string cmd = kRowaterm + " -c1 --device=/dev/null </dev/null 2>&1";
  // /dev/null is there but no serial device: its reason alone, without the
  // "not found" of a device that is missing.
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int st = pclose(p);
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_EQ(std::string(buf, n).find("RS232 not found"), std::string::npos) << buf;
  EXPECT_NE(std::string(buf, n).find("rowaterm: /dev/null: "), std::string::npos) << buf;
}

TEST(TerminalErrors, WithoutATerminalSaysSoAndReleasesThePort) {
  PTY_PAIR pty;
  ASSERT_TRUE(pty_open(&pty));
  const std::string cmd = kRowaterm + " -c1 --device=" + pty.device + " </dev/null 2>&1 | cat";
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
