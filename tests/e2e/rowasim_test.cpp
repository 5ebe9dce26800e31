// rowasim as a program: its options, the path it announces, and the three
// ways it ends (a signal, the other end closed for good, a bad option).

#include <fcntl.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/child_process.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kAnnounce = "rowasim: receiver on ";

TEST(Rowasim, HelpListsTheOptions) {
  ChildProcess p({kRowasim, "--help"});
  ASSERT_EQ(p.exit_status(), 0);
  const std::string out = p.all_output();
  EXPECT_EQ(out.rfind("Usage: rowasim", 0), 0u) << out;
  for (const char* o : {"--lat=", "--lon=", "--alt=", "--nmea", "--garbage", "--lose-etx", "--delay=", "--silent",
                        "--seed=", "--fixed-time=", "--grace="})
    EXPECT_NE(out.find(o), std::string::npos) << o;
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

}  // namespace
