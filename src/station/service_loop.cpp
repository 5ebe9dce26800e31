#include "station/service_loop.h"

#include <cerrno>

#include "platform/clock.h"

struct WATCH {
  LOOP_READY ready;
  void* ctx;
};

// Parallel arrays: `fds` goes to poll as it is.
static pollfd fds[kLoopWatchMax];
static WATCH watches[kLoopWatchMax];
static int nwatch = 0;
static const LOOP_CLOCK* clocks[kLoopClockMax];
static int nclock = 0;
static bool stopping = false;

static int find(int fd) {
  for (int i = 0; i < nwatch; ++i)
    if (fds[i].fd == fd) return i;
  return -1;
}

bool loop_watch(int fd, short events, LOOP_READY ready, void* ctx) {
  if (fd < 0 || nwatch >= kLoopWatchMax || find(fd) >= 0) return false;
  fds[nwatch] = {fd, events, 0};
  watches[nwatch] = {ready, ctx};
  ++nwatch;
  return true;
}

void loop_change(int fd, short events) {
  const int i = find(fd);
  if (i >= 0) fds[i].events = events;
}

void loop_unwatch(int fd) {
  const int i = find(fd);
  if (i < 0) return;
  // The slot is marked and squeezed out after the turn, so a turn that is
  // walking the arrays never skips or repeats a watch.
  fds[i].fd = -1;
  fds[i].revents = 0;
}

static void squeeze() {
  int kept = 0;
  for (int i = 0; i < nwatch; ++i) {
    if (fds[i].fd < 0) continue;
    fds[kept] = fds[i];
    watches[kept] = watches[i];
    ++kept;
  }
  nwatch = kept;
}

int loop_due_in_ms(uint32_t now_ms, uint32_t since_ms, uint32_t interval_ms) {
  const uint32_t since = now_ms - since_ms;
  return since >= interval_ms ? 0 : static_cast<int>(interval_ms - since);
}

bool loop_add_clock(const LOOP_CLOCK* clock) {
  if (nclock >= kLoopClockMax) return false;
  clocks[nclock++] = clock;
  return true;
}

void loop_stop() { stopping = true; }

void loop_reset() {
  nwatch = 0;
  nclock = 0;
  stopping = false;
}

static int next_due_ms(uint32_t now) {
  int ms = -1;
  for (int i = 0; i < nclock; ++i) {
    const int w = clocks[i]->wait_ms(now);
    if (w >= 0 && (ms < 0 || w < ms)) ms = w;
  }
  return ms;
}

bool loop_run() {
  while (!stopping) {
    for (int i = 0; i < nclock && !stopping; ++i) {
      const uint32_t now = clock_ms();
      if (clocks[i]->wait_ms(now) == 0) clocks[i]->tick(now);
    }
    if (stopping) break;
    squeeze();
    const int n = poll(fds, static_cast<nfds_t>(nwatch), next_due_ms(clock_ms()));
    if (n < 0 && errno != EINTR) return false;
    // Watches added during this turn are looked at in the next one.
    const int count = nwatch;
    for (int i = 0; i < count && n > 0 && !stopping; ++i) {
      const short revents = fds[i].revents;
      if (fds[i].fd < 0 || revents == 0) continue;
      fds[i].revents = 0;
      watches[i].ready(fds[i].fd, revents, watches[i].ctx);
    }
  }
  return true;
}
