// The descriptor holder: what it closes, when, and what it hands over.

#include "platform/fd_holder.h"

#include <gtest/gtest.h>
#include <fcntl.h>

#include <cerrno>

namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

int new_fd() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FdHolder, ClosesWhatItHoldsAndNothingItHandedOver) {
  const struct {
    const char* name;
    bool release;  // the owner hands the descriptor over before it goes
    bool open_after;
  } cases[] = {
      {"going out of scope closes", false, false},
      {"a released descriptor stays open", true, true},
  };
  for (const auto& c : cases) {
    const int fd = new_fd();
    ASSERT_GE(fd, 0) << c.name;
    {
      FD_HOLDER held(fd);
      if (c.release) {
        EXPECT_EQ(held.release(), fd) << c.name;
        EXPECT_EQ(held.fd, -1) << c.name;
      }
    }
    EXPECT_EQ(is_open(fd), c.open_after) << c.name;
    if (c.open_after) close(fd);
  }
}

TEST(FdHolder, ResetClosesTheOldOneAndHoldsTheNew) {
  const int first = new_fd();
  const int second = new_fd();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    FD_HOLDER held(first);
    held.reset(second);
    EXPECT_FALSE(is_open(first));
    EXPECT_TRUE(is_open(second));
    EXPECT_EQ(held.fd, second);
    held.reset();
    EXPECT_FALSE(is_open(second));
    EXPECT_EQ(held.fd, -1);
  }
}

// The reason of the failure that made the caller give up is still there to
// report after the clean-up.
TEST(FdHolder, TheCloseLeavesErrnoAlone) {
  FD_HOLDER held(new_fd());
  ASSERT_GE(held.fd, 0);
  errno = ECONNREFUSED;
  held.reset();
  EXPECT_EQ(errno, ECONNREFUSED);
  // An empty holder closes nothing.
  errno = ETIMEDOUT;
  FD_HOLDER empty;
  empty.reset();
  EXPECT_EQ(errno, ETIMEDOUT);
}

}  // namespace
