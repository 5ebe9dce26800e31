// Serves the simulated receiver on the master side of a pseudo-terminal.
//
// Whether anyone holds the slave side open shows on the master as a hang-up:
// the slave is opened and closed once at start, so the master reports a
// hang-up until a program opens it, and again when that program closes it.
// While nobody listens the receiver runs on and its output is dropped, as
// bytes sent down an unplugged cable are; the master is then only looked at
// a few times a second, since a hung-up master would wake poll() at once.

#include "sim/sim_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

constexpr int kHangupPollMs = 100;
constexpr int kMaxWaitMs = 1000;

int master_fd = -1;
int wake_fds[2] = {-1, -1};
std::thread server;
bool running;
uint32_t grace_ms;
std::atomic<bool> peer_gone;

int64_t clock_ms(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool hung_up() {
  pollfd p{master_fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

// Waits up to `ms` for the stop request on the wake pipe, and also for the
// master when `events` is not 0; returns false when asked to stop.
bool wait_events(short events, int ms) {
  pollfd p[2] = {{wake_fds[0], POLLIN, 0}, {master_fd, events, 0}};
  poll(p, events ? 2 : 1, ms);
  return !(p[0].revents & POLLIN);
}

int wait_for_next_event(uint64_t now) {
  const uint64_t next = sim_next_event_ms();
  const uint64_t ms = next > now ? next - now : 0;
  return ms > kMaxWaitMs ? kMaxWaitMs : static_cast<int>(ms);
}

void serve() {
  const int64_t t0 = clock_ms(CLOCK_MONOTONIC);
  uint8_t out[4096];
  size_t out_len = 0, out_off = 0;
  bool connected = false, ever_connected = false;
  uint64_t hangup_at = 0;
  for (;;) {
    const uint64_t now = static_cast<uint64_t>(clock_ms(CLOCK_MONOTONIC) - t0);
    sim_advance(now);
    if (hung_up()) {
      if (connected) {
        connected = false;
        hangup_at = now;
      }
      out_len = out_off = 0;
      while (sim_to_pc(out, sizeof out)) {
      }
      if (ever_connected && now - hangup_at >= grace_ms) peer_gone = true;
      const int ms = wait_for_next_event(now);
      if (!wait_events(0, ms < kHangupPollMs ? ms : kHangupPollMs)) return;
      continue;
    }
    if (!connected) {
      // Whatever was written just before the last program left would reach
      // the next one stale.
      tcflush(master_fd, TCOFLUSH);
      connected = ever_connected = true;
    }
    uint8_t in[256];
    ssize_t n;
    while ((n = read(master_fd, in, sizeof in)) > 0)
      for (ssize_t i = 0; i < n; ++i) sim_from_pc(in[i]);
    if (out_off == out_len) {
      out_off = 0;
      out_len = sim_to_pc(out, sizeof out);
    }
    if (out_off < out_len) {
      const ssize_t w = write(master_fd, out + out_off, out_len - out_off);
      if (w > 0) out_off += static_cast<size_t>(w);
    }
    const bool more = out_off < out_len;
    if (!wait_events(static_cast<short>(POLLIN | (more ? POLLOUT : 0)), wait_for_next_event(now))) return;
  }
}

int fail(char* err, size_t errlen, const char* what) {
  std::snprintf(err, errlen, "%s: %s", what, std::strerror(errno));
  if (master_fd >= 0) close(master_fd);
  for (int& fd : wake_fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  master_fd = -1;
  return -1;
}

}  // namespace

int sim_start_pty(const SIM_OPTIONS* opt, char* path, size_t pathlen, char* err, size_t errlen) {
  if (running) {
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
  if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(err, errlen, "pipe2");

  SIM_OPTIONS o = *opt;
  const int64_t wall_ms = clock_ms(CLOCK_REALTIME);
  if (o.seed == 0) o.seed = static_cast<uint32_t>(wall_ms ^ (wall_ms >> 32) ^ getpid());
  sim_init(&o, o.fixed_time ? o.fixed_time * 1000 : wall_ms);
  grace_ms = o.grace_ms;
  peer_gone = false;
  std::snprintf(path, pathlen, "%s", slave);
  server = std::thread(serve);
  running = true;
  // Whatever way the process ends, the server thread is stopped first: a
  // thread still running at exit would abort the program.
  static bool stop_at_exit = false;
  if (!stop_at_exit) {
    stop_at_exit = true;
    std::atexit(sim_stop);
  }
  return 0;
}

void sim_stop() {
  if (!running) return;
  const char b = 1;
  while (write(wake_fds[1], &b, 1) < 0 && errno == EINTR) {
  }
  server.join();
  close(master_fd);
  close(wake_fds[0]);
  close(wake_fds[1]);
  master_fd = wake_fds[0] = wake_fds[1] = -1;
  running = false;
}

bool sim_pty_peer_gone() { return peer_gone; }
