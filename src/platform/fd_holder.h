#pragma once
// A descriptor with one owner, closed when the owner goes away: a set-up
// that fails halfway gives back what it opened without a close on every
// error path.

#include <unistd.h>

#include <cerrno>

struct FD_HOLDER {
  int fd = -1;

  FD_HOLDER() = default;
  explicit FD_HOLDER(int held) : fd(held) {}
  FD_HOLDER(const FD_HOLDER&) = delete;
  FD_HOLDER& operator=(const FD_HOLDER&) = delete;
  // Closes the descriptor held, if any; errno is left as it was, so a
  // failure's reason survives the clean-up.
  ~FD_HOLDER() { reset(); }

  // Hands the descriptor over to the caller, who closes it; the holder is empty.
  int release() {
    const int held = fd;
    fd = -1;
    return held;
  }

  // Closes the descriptor held and holds `held` instead.
  void reset(int held = -1);
};

inline void FD_HOLDER::reset(int held) {
  if (fd >= 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  fd = held;
}
