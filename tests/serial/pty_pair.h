#pragma once
// A pseudo-terminal for the tests: the master stands for the receiver, the
// slave is the device the driver opens.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

struct PTY_PAIR {
  int master = -1;
  char slave[64] = {};
};

// Opens a new pseudo-terminal; false when the system has none.
inline bool pty_open(PTY_PAIR* p) {
  p->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p->master < 0) return false;
  if (grantpt(p->master) != 0 || unlockpt(p->master) != 0 ||
      ptsname_r(p->master, p->slave, sizeof p->slave) != 0) {
    close(p->master);
    p->master = -1;
    return false;
  }
  return true;
}

// Closes the master side, which hangs up the slave.
inline void pty_close_master(PTY_PAIR* p) {
  if (p->master >= 0) close(p->master);
  p->master = -1;
}
