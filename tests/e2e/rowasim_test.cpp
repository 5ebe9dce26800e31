// rowasim as a program: its options, the path it announces, and the three
// ways it ends (a signal, the other end closed for good, a bad option).

#include <fcntl.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/child_process.h"
#include "scratch_dir.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kAnnounce = "rowasim: receiver on ";

// -h is --help, as in rowadump: help on standard output and status 0.
TEST(Rowasim, HelpListsTheOptions) {
  for (const char* flag : {"--help", "-h"}) {
    ChildProcess p({kRowasim, flag});
    ASSERT_EQ(p.exit_status(), 0) << flag;
    const std::string out = p.all_output();
    EXPECT_EQ(out.rfind("Usage: rowasim", 0), 0u) << flag << ": " << out;
    for (const char* o : {"--lat=", "--lon=", "--alt=", "--nmea", "--garbage", "--lose-etx", "--delay=", "--silent",
                          "--seed=", "--fixed-time=", "--grace=", "--link=", "--record=", "--tcp=",
                          "--outage=", "--duration=", "--out="})
      EXPECT_NE(out.find(o), std::string::npos) << flag << ": " << o;
    EXPECT_EQ(p.all_errors(), "") << flag;
  }
}

TEST(Rowasim, VersionLikeRowaterm) {
  ChildProcess p({kRowasim, "--version"});
  ASSERT_EQ(p.exit_status(), 0);
  EXPECT_EQ(p.all_output(), "rowasim 1.50\n");
}

TEST(Rowasim, BadOptionsAreRefusedWithStatus2) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"latitude beyond the pole", {"--lat=91"}, "bad value for --lat: '91'"},
      {"longitude not a number", {"--lon=east"}, "bad value for --lon: 'east'"},
      {"altitude with a unit", {"--alt=300m"}, "bad value for --alt: '300m'"},
      {"negative delay", {"--delay=-5"}, "bad value for --delay: '-5'"},
      {"seed beyond 32 bits", {"--seed=4294967296"}, "bad value for --seed"},
      {"time before the GPS epoch", {"--fixed-time=1000"}, "bad value for --fixed-time"},
      {"TCP port beyond 65535", {"--tcp=65536"}, "bad value for --tcp: '65536'"},
      {"TCP port missing after the host", {"--tcp=127.0.0.1:"}, "bad value for --tcp: '127.0.0.1:'"},
      {"TCP host missing before the port", {"--tcp=:4001"}, "bad value for --tcp: ':4001'"},
      {"TCP IPv6 host without its bracket", {"--tcp=[::1:4001"}, "bad value for --tcp: '[::1:4001'"},
      {"outage without its length", {"--outage=20"}, "bad value for --outage: '20'"},
      {"outage of no seconds", {"--outage=20+0"}, "bad value for --outage: '20+0'"},
      {"outage without its start", {"--outage=+5"}, "bad value for --outage: '+5'"},
      {"outage of a negative length", {"--outage=5+-3"}, "bad value for --outage: '5+-3'"},
      {"seventeen outages",
       std::vector<std::string>(17, "--outage=1+1"),
       "at most 16 outages can be given"},
      {"duration of nothing", {"--duration=0", "--out=x"}, "bad value for --duration: '0'"},
      {"duration without a file", {"--duration=5"}, "--duration and --out go together"},
      {"file without a duration", {"--out=x"}, "--duration and --out go together"},
      {"file and a TCP port", {"--duration=5", "--out=x", "--tcp=0"}, "--out writes a file"},
      {"file and a record", {"--duration=5", "--out=x", "--record=y"}, "--out writes a file"},
      {"unknown option", {"--colour"}, "Try 'rowasim --help'."},
      {"stray argument", {"now"}, "unexpected argument 'now'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{kRowasim};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess p(argv);
    EXPECT_EQ(p.exit_status(), 2) << c.name;
    EXPECT_NE(p.all_errors().find(c.message), std::string::npos) << c.name;
    EXPECT_EQ(p.all_output(), "") << c.name;
  }
}

TEST(Rowasim, EndsCleanlyOnSigintAndSigterm) {
  for (int sig : {SIGINT, SIGTERM}) {
    ChildProcess p({kRowasim});
    const std::string line = p.first_line();
    ASSERT_EQ(line.rfind(kAnnounce + "/dev/pts/", 0), 0u) << line;
    kill(p.pid(), sig);
    EXPECT_EQ(p.exit_status(), 0) << "signal " << sig;
  }
}

// Opens `path` as a serial device and returns its descriptor once the
// receiver has sent something on it (-1 when nothing came within 5 s).
int open_served(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  pollfd p{fd, POLLIN, 0};
  char b;
  if (poll(&p, 1, 5000) == 1 && read(fd, &b, 1) == 1) return fd;
  close(fd);
  return -1;
}

TEST(Rowasim, EndsWhenTheOtherEndIsClosedForGood) {
  ChildProcess p({kRowasim, "--grace=400"});
  const std::string line = p.first_line();
  ASSERT_EQ(line.rfind(kAnnounce, 0), 0u) << line;
  const std::string path = line.substr(kAnnounce.size());
  // Nobody has opened it yet: it waits.
  EXPECT_EQ(p.exit_status(1.0), -1);
  int fd = open_served(path);
  ASSERT_GE(fd, 0) << path;
  close(fd);
  // Reopened within the grace time: it carries on and serves again.
  fd = open_served(path);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(p.exit_status(1.0), -1);
  close(fd);
  EXPECT_EQ(p.exit_status(5.0), 0);
}

std::string link_target(const std::string& link) {
  char buf[256];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

std::vector<uint8_t> file_bytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(Rowasim, LinkNamesThePseudoTerminalWhileItRuns) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string link = dir.file("receiver");
  // A link left by a rowasim that was killed is taken over.
  ASSERT_EQ(symlink("/dev/pts/stale", link.c_str()), 0);
  ChildProcess p({kRowasim, "--link=" + link});
  const std::string line = p.first_line();
  ASSERT_EQ(line.rfind(kAnnounce, 0), 0u) << line;
  EXPECT_EQ(link_target(link), line.substr(kAnnounce.size()));
  kill(p.pid(), SIGTERM);
  EXPECT_EQ(p.exit_status(), 0);
  EXPECT_EQ(link_target(link), "") << "removed at exit";

  // Anything but a link is left alone.
  { std::ofstream(link) << "keep"; }
  ChildProcess refused({kRowasim, "--link=" + link});
  EXPECT_EQ(refused.exit_status(), 1);
  EXPECT_NE(refused.all_errors().find("exists and is no symbolic link"), std::string::npos) << refused.all_errors();
  std::ifstream kept(link);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");

  ChildProcess tcp({kRowasim, "--tcp=0", "--link=" + link});
  EXPECT_EQ(tcp.exit_status(), 2);
}

// What the other end read is exactly what the record holds: a stop on a
// signal lets the last bytes sent reach it before the line closes.
TEST(Rowasim, RecordHoldsEveryByteSentOnTheLine) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string record = dir.file("sent.bin");
  ChildProcess p({kRowasim, "--record=" + record});
  const std::string line = p.first_line();
  ASSERT_EQ(line.rfind(kAnnounce, 0), 0u) << line;
  const int fd = open_served(line.substr(kAnnounce.size()));
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> got(1, 0);  // open_served took the first byte
  // The record is written just after the line, so it may lag the byte read.
  std::vector<uint8_t> head = file_bytes(record);
  for (int waited_ms = 0; head.empty() && waited_ms < 5000; waited_ms += 10) {
    usleep(10 * 1000);
    head = file_bytes(record);
  }
  ASSERT_FALSE(head.empty());
  got[0] = head[0];
  // A few seconds of reports, then the stop, read to the end of the line.
  uint8_t buf[4096];
  for (int reports = 0; reports < 3;) {
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 5000), 1);
    const ssize_t n = read(fd, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.insert(got.end(), buf, buf + n);
    ++reports;
  }
  kill(p.pid(), SIGTERM);
  for (;;) {
    pollfd pf{fd, POLLIN, 0};
    if (poll(&pf, 1, 5000) != 1) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(p.exit_status(), 0);
  close(fd);
  EXPECT_EQ(file_bytes(record), got);
}

// A log written to a file is what a live receiver at the same clock sends
// on its line: the live record (which starts when the other end opened the
// line) is found whole inside it, outages and all.
TEST(Rowasim, OutWritesWhatTheLineWouldHaveCarried) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"binary reports with an outage", {"--seed=5", "--outage=1+1"}},
      {"NMEA with stray bytes", {"--seed=9", "--nmea", "--garbage"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir(ScratchDir::kStayOutside);
    const std::string record = dir.file("live.bin"), out = dir.file("fast.bin");
    std::vector<std::string> live{kRowasim, kSimAtFixedTime, "--record=" + record};
    live.insert(live.end(), c.args.begin(), c.args.end());
    ChildProcess p(live);
    const std::string line = p.first_line();
    ASSERT_EQ(line.rfind(kAnnounce, 0), 0u) << c.name << ": " << line;
    const int fd = open_served(line.substr(kAnnounce.size()));
    ASSERT_GE(fd, 0) << c.name;
    // A few seconds of the line, so the outage and its end are in it.
    uint8_t buf[4096];
    for (int reads = 0; reads < 2; ++reads) {
      pollfd pf{fd, POLLIN, 0};
      ASSERT_EQ(poll(&pf, 1, 5000), 1) << c.name;
      const ssize_t n = read(fd, buf, sizeof buf);
      ASSERT_GT(n, 0) << c.name;
    }
    kill(p.pid(), SIGTERM);
    while (read(fd, buf, sizeof buf) > 0) {
    }
    EXPECT_EQ(p.exit_status(), 0) << c.name;
    close(fd);

    std::vector<std::string> fast{kRowasim, kSimAtFixedTime, "--duration=30", "--out=" + out};
    fast.insert(fast.end(), c.args.begin(), c.args.end());
    ChildProcess f(fast);
    ASSERT_EQ(f.exit_status(), 0) << c.name << ": " << f.all_errors();
    EXPECT_EQ(f.all_output(), "") << c.name;
    const std::vector<uint8_t> sent = file_bytes(record), written = file_bytes(out);
    ASSERT_GE(sent.size(), 100u) << c.name;
    ASSERT_GT(written.size(), sent.size()) << c.name;
    EXPECT_NE(std::search(written.begin(), written.end(), sent.begin(), sent.end()), written.end())
        << c.name << ": the live record is not part of the written log";
  }
}

TEST(Rowasim, OutThatCannotBeWrittenSaysWhy) {
  ChildProcess p({kRowasim, "--duration=5", "--out=/nonexistent-dir/log.bin"});
  EXPECT_EQ(p.exit_status(), 1);
  EXPECT_NE(p.all_errors().find("rowasim: --out: cannot write '/nonexistent-dir/log.bin': No such file"),
            std::string::npos);
}

}  // namespace
