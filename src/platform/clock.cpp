/*
 * Serves elapsed milliseconds, calendar time and sleeping from either the real clock or a settable
 * one, chosen on each call by one atomic flag. With the fake on, a sleep returns at once and
 * advances the stored times instead.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

// Atomic, since device threads (a replay's timer) read the clock too while a
// test moves the fake one on.
static std::atomic<bool> use_fake{false};
static std::atomic<uint32_t> fake_ms{0};
static std::atomic<time_t> fake_now{0};
static const auto start_time = std::chrono::steady_clock::now();

uint32_t clock_ms() {
  if (use_fake.load(std::memory_order_acquire)) return fake_ms.load(std::memory_order_acquire);
  const auto d = std::chrono::steady_clock::now() - start_time;
  // The cast wraps after 2^32 ms, about 49.7 days, so intervals should be taken as unsigned
  // differences.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

time_t clock_now() { return use_fake.load(std::memory_order_acquire) ? fake_now.load() : time(nullptr); }

void clock_set_fake(bool fake, uint32_t ms, time_t now) {
  fake_ms.store(ms, std::memory_order_release);
  fake_now.store(now, std::memory_order_release);
  // Stored last with release order, so a thread that sees the flag on also sees the values set
  // above.
  use_fake.store(fake, std::memory_order_release);
}

void clock_sleep_ms(uint32_t ms) {
  if (use_fake.load(std::memory_order_acquire)) {
    fake_ms.fetch_add(ms, std::memory_order_acq_rel);
    fake_now.fetch_add(static_cast<time_t>(ms / 1000), std::memory_order_acq_rel);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
