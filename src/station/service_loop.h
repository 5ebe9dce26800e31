#pragma once
// The station's one loop: it blocks on the descriptors watched and the
// earliest due time of the clocks added, then calls what is ready. It never
// polls: with nothing arriving and nothing due it sleeps.

#include <poll.h>

#include <cstdint>

constexpr int kLoopWatchMax = 64;
constexpr int kLoopClockMax = 16;

// Called when `fd` is ready; `revents` as poll gives them.
using LOOP_READY = void (*)(int fd, short revents, void* ctx);

// Watches `fd` for `events` (POLLIN, POLLOUT); false when kLoopWatchMax
// descriptors are watched already or `fd` is watched.
bool loop_watch(int fd, short events, LOOP_READY ready, void* ctx);

// Changes the events watched on `fd`; nothing when it is not watched.
void loop_change(int fd, short events);

// Stops watching `fd`; it may be closed right after, also from inside a
// LOOP_READY call.
void loop_unwatch(int fd);

// Something that runs on the clock: `wait_ms` says in how many milliseconds
// from `now_ms` it is next due (-1: not); the loop calls `tick` only then.
struct LOOP_CLOCK {
  int (*wait_ms)(uint32_t now_ms);
  void (*tick)(uint32_t now_ms);
};

// Milliseconds from `now_ms` until `interval_ms` have passed since
// `since_ms` (all on clock_ms, which wraps); 0 when they have.
int loop_due_in_ms(uint32_t now_ms, uint32_t since_ms, uint32_t interval_ms);

// Adds a clock, which the caller keeps; false when kLoopClockMax are in.
bool loop_add_clock(const LOOP_CLOCK* clock);

// Runs until loop_stop (true; at once when stopped already), or until the
// wait itself fails (false, the reason in errno).
bool loop_run();

// Ends loop_run after the current turn (from a LOOP_READY or a tick).
void loop_stop();

// Forgets every watch and clock and the stop, for a fresh run.
void loop_reset();
