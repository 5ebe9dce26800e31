#include "platform/clock.h"

#include <chrono>
#include <thread>

static bool use_fake = false;
static uint32_t fake_ms = 0;
static time_t fake_now = 0;
static const auto start_time = std::chrono::steady_clock::now();

uint32_t clock_ms() {
  if (use_fake) return fake_ms;
  const auto d = std::chrono::steady_clock::now() - start_time;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

time_t clock_now() { return use_fake ? fake_now : time(nullptr); }

void clock_set_fake(bool fake, uint32_t ms, time_t now) {
  use_fake = fake;
  fake_ms = ms;
  fake_now = now;
}

void clock_sleep_ms(uint32_t ms) {
  if (use_fake) {
    fake_ms += ms;
    fake_now += static_cast<time_t>(ms / 1000);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
