// The tests' pseudo-terminal: programs under test reach it through a name
// of its own, which leads nowhere once the receiver is unplugged, so a
// program that keeps reopening its device can never take the pseudo-terminal
// the kernel gives the slave's name to next (another test's receiver).

#include "serial/pty_pair.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string link_target(const char* link) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link, buf, sizeof buf - 1);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// The terminal an open of `path` reaches; empty with errno set when the open fails.
std::string reached(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  char name[64] = "";
  const bool named = ttyname_r(fd, name, sizeof name) == 0;
  close(fd);
  return named ? name : "?";
}

TEST(PtyPair, EachPairHasANameOfItsOwnThatReachesItsSlave) {
  PTY_PAIR a, b;
  ASSERT_TRUE(pty_open(&a));
  ASSERT_TRUE(pty_open(&b));
  EXPECT_STRNE(a.device, b.device);
  EXPECT_STRNE(a.device, a.slave) << "programs must not be given the kernel's name";
  EXPECT_EQ(link_target(a.device), a.slave);
  EXPECT_EQ(reached(a.device), a.slave);
  EXPECT_EQ(reached(b.device), b.slave);
}

TEST(PtyPair, UnpluggedTheNameLeadsNowhereAndAReplugKeepsIt) {
  PTY_PAIR a;
  ASSERT_TRUE(pty_open(&a));
  const std::string name = a.device;
  pty_close_master(&a);
  // The link itself is gone: one left dangling would lead to whichever
  // pseudo-terminal gets the old slave's name next.
  struct stat st;
  errno = 0;
  EXPECT_NE(lstat(name.c_str(), &st), 0) << name;
  EXPECT_EQ(errno, ENOENT) << name;
  EXPECT_EQ(reached(name.c_str()), "");

  ASSERT_TRUE(pty_open(&a));
  EXPECT_EQ(a.device, name) << "plugged in again under the same name";
  EXPECT_EQ(reached(a.device), a.slave);
}

TEST(PtyPair, ItsDirectoryGoesWithIt) {
  std::string dir;
  {
    PTY_PAIR a;
    ASSERT_TRUE(pty_open(&a));
    dir = a.dir;
    ASSERT_EQ(access(dir.c_str(), F_OK), 0) << dir;
  }
  errno = 0;
  EXPECT_NE(access(dir.c_str(), F_OK), 0) << dir;
  EXPECT_EQ(errno, ENOENT) << dir;
}

}  // namespace
