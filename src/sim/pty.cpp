// Serves the simulated receiver on the master side of a pseudo-terminal.
//
// Whether anyone holds the slave side open shows on the master as a hang-up:
// the slave is opened and closed once at start, so the master reports a
// hang-up until a program opens it, and again when that program closes it.
// A hung-up master would wake poll() at once, so while nobody listens the
// server only looks at it a few times a second.

#include "sim/sim_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/sim_server.h"

namespace {

int master_fd = -1;
bool had_peer;

bool hung_up() {
  pollfd p{master_fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

int pty_peer() {
  if (hung_up()) {
    had_peer = false;
    return -1;
  }
  if (!had_peer) {
    // Whatever was written just before the last program left would reach
    // the next one stale.
    tcflush(master_fd, TCOFLUSH);
    had_peer = true;
  }
  return master_fd;
}

// The slave's closing shows as a hang-up on the next turn.
void pty_drop() {}

void pty_release() {
  if (master_fd >= 0) close(master_fd);
  master_fd = -1;
}

SIM_LINK pty_link = {pty_peer, pty_drop, pty_release, -1, false};

int fail(char* err, size_t errlen, const char* what) {
  std::snprintf(err, errlen, "%s: %s", what, std::strerror(errno));
  pty_release();
  return -1;
}

}  // namespace

int sim_start_pty(const SIM_OPTIONS* opt, char* path, size_t pathlen, char* err, size_t errlen) {
  if (sim_serving()) {
    std::snprintf(err, errlen, "the simulated receiver is already running");
    return -1;
  }
  master_fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd < 0) return fail(err, errlen, "posix_openpt");
  if (grantpt(master_fd) != 0) return fail(err, errlen, "grantpt");
  if (unlockpt(master_fd) != 0) return fail(err, errlen, "unlockpt");
  char slave[128];
  if (ptsname_r(master_fd, slave, sizeof slave) != 0) return fail(err, errlen, "ptsname_r");
  if (std::strlen(slave) + 1 > pathlen) {
    errno = ENAMETOOLONG;
    return fail(err, errlen, slave);
  }
  termios t;
  if (tcgetattr(master_fd, &t) != 0) return fail(err, errlen, slave);
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(master_fd, TCSANOW, &t) != 0) return fail(err, errlen, slave);
  const int flags = fcntl(master_fd, F_GETFL);
  if (flags < 0 || fcntl(master_fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(master_fd, F_SETFD, FD_CLOEXEC) != 0)
    return fail(err, errlen, slave);
  const int s = open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (s < 0) return fail(err, errlen, slave);
  close(s);
  had_peer = false;
  if (sim_serve(opt, &pty_link, err, errlen) != 0) return -1;
  std::snprintf(path, pathlen, "%s", slave);
  return 0;
}
