// The serving thread of the simulated receiver, shared by its ends.
//
// Reports are paced by the clock: the thread sleeps until the receiver's
// next event, a byte from the peer, room for output or a stop request, and
// never busy-waits.

#include "sim/sim_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

constexpr int kArrivalPollMs = 100;
constexpr int kMaxWaitMs = 1000;

const SIM_LINK* served;
int wake_fds[2] = {-1, -1};
std::thread server;
bool running;
uint32_t grace_ms;
std::atomic<bool> peer_gone;
std::atomic<FILE*> record{nullptr};
std::atomic<bool> quiet{false};

int64_t clock_ms(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits up to `ms` for the stop request, an arrival and, when `events` is
// not 0, the peer's descriptor `fd`; returns false when asked to stop.
bool wait_events(int fd, short events, int ms) {
  pollfd p[3] = {{wake_fds[0], POLLIN, 0}, {served->arrival_fd, POLLIN, 0}, {fd, events, 0}};
  poll(p, events ? 3 : 2, ms);
  return !(p[0].revents & POLLIN);
}

int wait_for_next_event(uint64_t now) {
  const uint64_t next = sim_next_event_ms();
  const uint64_t ms = next > now ? next - now : 0;
  return ms > kMaxWaitMs ? kMaxWaitMs : static_cast<int>(ms);
}

ssize_t put(int fd, const uint8_t* bytes, size_t n) {
  const ssize_t w = served->socket ? send(fd, bytes, n, MSG_NOSIGNAL) : write(fd, bytes, n);
  FILE* f = record.load(std::memory_order_acquire);
  if (w > 0 && f) {
    std::fwrite(bytes, 1, static_cast<size_t>(w), f);
    std::fflush(f);
  }
  return w;
}

// False when the peer's descriptor reported the end of the connection.
bool feed_receiver(int fd) {
  uint8_t in[256];
  ssize_t n;
  while ((n = read(fd, in, sizeof in)) > 0)
    for (ssize_t i = 0; i < n; ++i) sim_from_pc(in[i]);
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void serve() {
  const int64_t t0 = clock_ms(CLOCK_MONOTONIC);
  uint8_t out[4096];
  size_t out_len = 0, out_off = 0;
  bool connected = false, ever_connected = false;
  uint64_t left_at = 0;
  for (;;) {
    const uint64_t now = static_cast<uint64_t>(clock_ms(CLOCK_MONOTONIC) - t0);
    sim_advance(now);
    const int fd = served->peer();
    if (fd < 0) {
      if (connected) {
        connected = false;
        left_at = now;
      }
      out_len = out_off = 0;
      while (sim_to_pc(out, sizeof out)) {
      }
      if (ever_connected && now - left_at >= grace_ms) peer_gone = true;
      const int ms = wait_for_next_event(now);
      if (!wait_events(-1, 0, served->arrival_fd < 0 && ms > kArrivalPollMs ? kArrivalPollMs : ms)) return;
      continue;
    }
    connected = ever_connected = true;
    if (!feed_receiver(fd)) {
      // The rest of a packet begun for this peer would reach the next one
      // as garbage.
      out_len = out_off = 0;
      served->drop();
      continue;
    }
    if (out_off == out_len) {
      out_off = 0;
      out_len = sim_to_pc(out, sizeof out);
      if (quiet.load(std::memory_order_acquire)) out_len = 0;
    }
    if (out_off < out_len) {
      const ssize_t w = put(fd, out + out_off, out_len - out_off);
      if (w > 0) out_off += static_cast<size_t>(w);
    }
    const bool more = out_off < out_len;
    if (!wait_events(fd, static_cast<short>(POLLIN | (more ? POLLOUT : 0)), wait_for_next_event(now))) return;
  }
}

}  // namespace

int64_t sim_pick_start(SIM_OPTIONS* opt) {
  const int64_t wall_ms = clock_ms(CLOCK_REALTIME);
  if (opt->seed == 0) opt->seed = static_cast<uint32_t>(wall_ms ^ (wall_ms >> 32) ^ getpid());
  return opt->fixed_time ? opt->fixed_time * 1000 : wall_ms;
}

bool sim_serving() { return running; }

void sim_record(FILE* f) { record.store(f, std::memory_order_release); }

void sim_quiesce() { quiet.store(true, std::memory_order_release); }

int sim_serve(const SIM_OPTIONS* opt, const SIM_LINK* l, char* err, size_t errlen) {
  if (running) {
    std::snprintf(err, errlen, "the simulated receiver is already running");
    l->release();
    return -1;
  }
  if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::snprintf(err, errlen, "pipe2: %s", std::strerror(errno));
    l->release();
    return -1;
  }
  served = l;
  SIM_OPTIONS o = *opt;
  sim_init(&o, sim_pick_start(&o));
  grace_ms = o.grace_ms;
  peer_gone = false;
  quiet = false;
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
  served->release();
  close(wake_fds[0]);
  close(wake_fds[1]);
  wake_fds[0] = wake_fds[1] = -1;
  running = false;
}

bool sim_peer_gone() { return peer_gone; }
