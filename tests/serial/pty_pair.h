#pragma once
// A pseudo-terminal for the tests: the master stands for the receiver, the
// slave is the device the driver opens.
//
// Programs and drivers under test are given `device`, a symbolic link to the
// slave in a directory of the pair's own, never the slave's name itself: once
// a master closes, the kernel hands that name to the next pseudo-terminal
// anyone on the machine opens, and a program that keeps reopening its device
// after the receiver went away (as it must for a real one) would take another
// test's receiver, and lock it. The link's name is never handed out again.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

struct PTY_PAIR {
  PTY_PAIR() = default;
  PTY_PAIR(const PTY_PAIR&) = delete;
  PTY_PAIR& operator=(const PTY_PAIR&) = delete;
  ~PTY_PAIR();

  int master = -1;
  char slave[64] = {};
  // The name to open: points at `slave` while the master is open, and is
  // not there otherwise. Set by the first pty_open and kept across replugs.
  char device[PATH_MAX] = {};
  char dir[PATH_MAX - 16] = {};  // holds the link; room left for its name
};

// Points the symbolic link `link` at `target` in one step, as a device
// manager renames an adapter's name into place: a program reopening it finds
// the old target or the new one; false when the link could not be made.
inline bool pty_point_link(const char* link, const char* target) {
  char tmp[PATH_MAX + 8];
  snprintf(tmp, sizeof tmp, "%s.new", link);
  if (symlink(target, tmp) != 0) return false;
  if (rename(tmp, link) != 0) {
    unlink(tmp);
    return false;
  }
  return true;
}

// Opens a new pseudo-terminal and points `device` at its slave: a fresh name
// on a pair's first open, the same name again after pty_close_master (the
// receiver plugged in again). False when the system has no pseudo-terminal
// or the link could not be made.
inline bool pty_open(PTY_PAIR* p) {
  if (p->dir[0] == '\0') {
    const char* tmp = getenv("TMPDIR");
    snprintf(p->dir, sizeof p->dir, "%s/rowa-pty-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(p->dir)) {
      p->dir[0] = '\0';
      return false;
    }
    // Searchable by all, as /dev is: a test may open the device as another
    // user to meet what that user meets.
    chmod(p->dir, 0755);
    snprintf(p->device, sizeof p->device, "%s/receiver", p->dir);
  }
  p->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p->master < 0) return false;
  if (grantpt(p->master) != 0 || unlockpt(p->master) != 0 ||
      ptsname_r(p->master, p->slave, sizeof p->slave) != 0 || !pty_point_link(p->device, p->slave)) {
    close(p->master);
    p->master = -1;
    return false;
  }
  return true;
}

// Removes `device`, then closes the master side, which hangs up the slave:
// a program that reopens its device from now on finds none, rather than
// whichever pseudo-terminal the kernel gives the slave's name to next.
inline void pty_close_master(PTY_PAIR* p) {
  if (p->device[0] != '\0') unlink(p->device);
  if (p->master >= 0) close(p->master);
  p->master = -1;
}

inline PTY_PAIR::~PTY_PAIR() {
  pty_close_master(this);
  if (dir[0] != '\0') rmdir(dir);
}
