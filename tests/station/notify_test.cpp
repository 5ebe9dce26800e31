// The station under a service manager: the notifications read from the
// test's own notify socket, priority prefixes for the journal, and the
// orderly end on SIGTERM and SIGINT.

#include "station/notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "station/station_fixture.h"

namespace {

// A datagram socket standing for the service manager's notify socket.
class NotifySocket {
 public:
  // Binds at construction, so the socket exists before a station is started with its path. The
  // path has to fit in sun_path with its closing NUL.
  explicit NotifySocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
  }
  ~NotifySocket() { close(fd_); }

  // Collects datagrams until one holds `text`; false after `seconds`.
  bool wait_for(const std::string& text, double seconds = 10.0) {
    // Everything received since the last forget() is searched, so a text that came during an
    // earlier wait is found at once, and waits need not follow the order of arrival.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p = {fd_, POLLIN, 0};
      // The short timeout brings the loop back to its deadline even when nothing arrives.
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // One recv takes one datagram; the newline after it keeps a text from matching across two of
      // them.
      if (n > 0) got_ += std::string(buf, static_cast<size_t>(n)) + "\n";
    }
    return got_.find(text) != std::string::npos;
  }
  const std::string& got() const { return got_; }
  // Without this a repeated message would be matched by its earlier copy.
  void forget() { got_.clear(); }

 private:
  std::string path_;
  int fd_ = -1;
  std::string got_;
};

TEST_F(StationOnPty, TellsTheServiceManagerReadyStatusWatchdogAndStopping) {
  ScratchDir dir;
  // Bound before start(), which hands the station this path in its environment.
  NotifySocket manager(dir.file("notify"));
  start({}, {"NOTIFY_SOCKET=" + dir.file("notify"), "WATCHDOG_USEC=200000"});
  EXPECT_TRUE(manager.wait_for("READY=1")) << manager.got();
  EXPECT_TRUE(manager.wait_for("STATUS=receiver connected, no fix report yet, logging nothing yet, 0 consoles"))
      << manager.got();
  // A fix report changes the status line.
  receiver_sends(packet(0x6D, {0x34, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F,
                               0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 3,    7,    9}));
  EXPECT_TRUE(manager.wait_for("STATUS=receiver connected, 3-D fix with 3 satellites")) << manager.got();
  // Fed at half the interval: several within a second.
  manager.forget();
  EXPECT_TRUE(manager.wait_for("WATCHDOG=1"));
  manager.forget();
  // The first keep-alive has been forgotten, so this takes another datagram and shows that the
  // feeding repeats.
  EXPECT_TRUE(manager.wait_for("WATCHDOG=1"));
  pty_close_master(&pty);
  EXPECT_TRUE(manager.wait_for("STATUS=receiver gone")) << manager.got();
  EXPECT_EQ(station->stop(SIGTERM), 0);
  // A datagram stays queued in the socket after its sender has ended, so it can still be read once
  // stop() has returned.
  EXPECT_TRUE(manager.wait_for("STOPPING=1", 1.0)) << manager.got();
}

TEST_F(StationOnPty, UnderTheJournalEachLineCarriesItsPriority) {
  start({}, {"JOURNAL_STREAM=8:1234"});
  // rfind with position 0 matches at the very beginning only: the prefix must open the first line.
  EXPECT_EQ(station->messages().rfind("<6>started on ", 0), 0u) << station->messages();
  // A sentence and no time report: nothing can name a file for it.
  CONSOLE_CLIENT console = attach(ro_port);
  // 7 characters up to the comma, 19 of text and CR LF make the 28 bytes reported at the end.
  const std::string sentence = "$GPGGA,no time report here\r\n";
  receiver_sends(sentence);
  std::string seen;
  // Once the console has the sentence, the station has surely read it, so closing the line cannot
  // lose part of the count.
  ASSERT_TRUE(read_until(console.fd, &seen, sentence.size()));
  pty_close_master(&pty);
  EXPECT_NE(station->wait_for("\n<4>device " + std::string(pty.device) + " lost"), std::string::npos)
      << station->messages();
  EXPECT_EQ(station->stop(SIGINT), 0);
  const std::string& said = station->messages();
  // Searched as one string, so the three lines must come in this order with nothing between them;
  // the loss of data is a warning (4), the others are informational (6).
  EXPECT_NE(said.find("\n<6>stopping on Interrupt\n<4>28 bytes received are not logged: no time report came to open a "
                      "file\n<6>stopped\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("rowastation: "), std::string::npos) << said;
}

TEST_F(StationOnPty, OutsideAServiceManagerLinesCarryTheProgramsName) {
  const struct {
    const char* name;
    int sig;
    const char* said;
  } cases[] = {{"SIGTERM", SIGTERM, "rowastation: stopping on Terminated\n"},
               {"SIGINT", SIGINT, "rowastation: stopping on Interrupt\n"}};
  for (const auto& c : cases) {
    start();
    EXPECT_EQ(station->stop(c.sig), 0) << c.name;
    const std::string& said = station->messages();
    EXPECT_EQ(said.rfind("rowastation: started on ", 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
    // Ends this round's station before the next start(); the framework calls TearDown() once more
    // after the test body.
    TearDown();
  }
}

}  // namespace
