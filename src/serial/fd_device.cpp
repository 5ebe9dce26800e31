// The reader thread and the bounded write shared by the terminal and the
// TCP devices.

#include "serial/fd_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "serial/serial.h"

constexpr int kReadChunk = 4096;
constexpr int kCheckIntervalMs = 1000;
// On a slow line (below kGatherBelow bytes per kGatherMs) the reader lets
// kGatherMs pass after a read that took everything the device had, so that
// what arrives meanwhile comes as one chunk: a line that delivers a few
// bytes every few milliseconds then costs the reader and the main flow one
// wake-up each per pause, not per few bytes. The bytes wait in the kernel
// meanwhile. A faster line is read without pauses, so they never limit it.
constexpr int kGatherMs = 50;
constexpr int64_t kGatherBelow = kReadChunk / 4;

// The line's rate, measured over spans of at least kGatherMs.
struct LINE_RATE {
  int64_t span_start_ms;
  int64_t span_bytes;
  bool slow;
};

// Counts a read of `n` bytes; true when the reader is to pause after it
// (it took all there was, on a slow line).
static bool pause_after(LINE_RATE* rate, ssize_t n, bool took_all) {
  rate->span_bytes += n;
  if (!took_all) return false;
  const int64_t now = device_clock_ms();
  const int64_t span = now - rate->span_start_ms;
  if (span >= kGatherMs) {
    rate->slow = rate->span_bytes * kGatherMs < kGatherBelow * span;
    rate->span_start_ms = now;
    rate->span_bytes = 0;
  }
  return rate->slow;
}

int device_fail(char* err, size_t errlen, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(err, errlen, fmt, ap);
  va_end(ap);
  return -1;
}

int64_t device_clock_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

static void* reader_main(void* arg) {
  FD_READER* r = static_cast<FD_READER*>(arg);
  uint8_t chunk[kReadChunk];
  int64_t next_check_ms = device_clock_ms() + kCheckIntervalMs;
  LINE_RATE rate = {device_clock_ms(), 0, true};
  for (;;) {
    const int room = serial_receive_room();
    if (room == 0) {
      if (!serial_wait_for_room(r->stop_pipe[0])) return nullptr;
      continue;
    }
    int timeout = -1;
    if (r->check) {
      const int64_t now = device_clock_ms();
      if (now >= next_check_ms) {
        r->check(r->fd);
        next_check_ms = now + kCheckIntervalMs;
      }
      timeout = static_cast<int>(next_check_ms - now);
    }
    pollfd fds[2] = {{r->fd, POLLIN, 0}, {r->stop_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) return nullptr;
    if (!fds[0].revents) continue;
    const size_t want = room < kReadChunk ? static_cast<size_t>(room) : sizeof chunk;
    const ssize_t n = read(r->fd, chunk, want);
    if (n > 0) {
      serial_receive(chunk, static_cast<int>(n));
      // The pause ends early when the device hangs up or the other end
      // closes, so a loss is seen at once.
      pollfd pause[2] = {{r->stop_pipe[0], POLLIN, 0}, {r->fd, POLLRDHUP, 0}};
      if (pause_after(&rate, n, static_cast<size_t>(n) < want) && poll(pause, 2, kGatherMs) > 0 && pause[0].revents) {
        return nullptr;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A hang-up or error that poll keeps reporting while read has nothing
      // to give would wake the reader forever; it ends the reader instead.
      if (!(fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
    }
    break;
  }
  r->ended.store(true, std::memory_order_release);
  serial_device_gone();
  return nullptr;
}

static void close_stop_pipe(FD_READER* r) {
  for (int& fd : r->stop_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int fd_reader_start(FD_READER* r, int fd, const char* name, char* err, size_t errlen) {
  r->fd = fd;
  r->ended.store(false, std::memory_order_relaxed);
  if (pipe2(r->stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return device_fail(err, errlen, "%s: cannot create the reader's stop pipe: %s", name, std::strerror(errno));
  }
  // Signals stay with the main flow, whose handlers and waits expect them;
  // the reader inherits a mask that blocks them all.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const int e = pthread_create(&r->thread, nullptr, reader_main, r);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (e != 0) {
    close_stop_pipe(r);
    return device_fail(err, errlen, "%s: cannot start the reader: %s", name, std::strerror(e));
  }
  r->running = true;
  return 0;
}

void fd_reader_stop(FD_READER* r) {
  if (r->running) {
    const char stop = 1;
    // The pipe is empty and non-blocking, so this one byte always fits.
    [[maybe_unused]] const ssize_t n = write(r->stop_pipe[1], &stop, 1);
    pthread_join(r->thread, nullptr);
    r->running = false;
  }
  close_stop_pipe(r);
}

int fd_read_ready(FD_READER* r, uint8_t* buf, int n) {
  fd_reader_stop(r);
  if (r->fd < 0) return 0;
  for (;;) {
    const ssize_t got = read(r->fd, buf, static_cast<size_t>(n));
    if (got >= 0 || errno != EINTR) return got > 0 ? static_cast<int>(got) : 0;
  }
}

int fd_write_byte(int fd, bool socket, uint8_t x, int timeout_ms) {
  if (fd < 0) return -1;
  const int64_t deadline = device_clock_ms() + timeout_ms;
  for (;;) {
    const ssize_t n = socket ? send(fd, &x, 1, MSG_NOSIGNAL) : write(fd, &x, 1);
    if (n == 1) return 0;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    const int64_t left = deadline - device_clock_ms();
    if (left <= 0) return -1;
    pollfd p = {fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return -1;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
  }
}
