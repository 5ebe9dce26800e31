#include "platform/headless.h"

#include "platform/frontend.h"
#include "platform/screen.h"

static constexpr int kKeyCapacity = 4096;
static constexpr uint8_t kEsc = 27;
// A hook that keeps being called without ever adding a key has nothing more
// to say; after this many calls in a row the session is ended with Esc so a
// faulty test cannot hang.
static constexpr int kIdleLimit = 100000;

static uint8_t key_ring[kKeyCapacity];
static int key_head = 0;
static int key_count = 0;
static void (*idle_fn)(void*) = nullptr;
static void* idle_ctx = nullptr;
static int keyless_idle_calls = 0;
static HEADLESS_STATS stats;

static bool hook_gave_up() { return keyless_idle_calls >= kIdleLimit; }

// Runs the idle hook once while the script is empty; false when no hook
// could be asked.
static bool run_idle_hook() {
  if (!idle_fn || hook_gave_up()) return false;
  void (*fn)(void*) = idle_fn;
  ++stats.idle_calls;
  fn(idle_ctx);
  if (key_count == 0) ++keyless_idle_calls;
  return true;
}

static int headless_kbhit() {
  if (key_count > 0) return 1;
  return !idle_fn || hook_gave_up();
}

static int headless_getkey() {
  while (key_count == 0 && run_idle_hook()) {
  }
  ++stats.keys_read;
  if (key_count == 0) {
    ++stats.escapes_supplied;
    return kEsc;
  }
  const uint8_t k = key_ring[key_head];
  key_head = (key_head + 1) % kKeyCapacity;
  --key_count;
  return k;
}

static void headless_wait(int wake_fd, int timeout_ms) {
  ++stats.waits;
  stats.last_wait_fd = wake_fd;
  stats.last_wait_timeout = timeout_ms;
  if (key_count == 0) run_idle_hook();
}

static void headless_present() { ++stats.presents; }

static void headless_close() {}

static const FRONTEND kHeadless = {headless_kbhit, headless_getkey, headless_wait, headless_present, headless_close};

void headless_open() {
  scr_init(0x07);
  key_head = 0;
  key_count = 0;
  idle_fn = nullptr;
  idle_ctx = nullptr;
  keyless_idle_calls = 0;
  stats = HEADLESS_STATS{};
  stats.last_wait_fd = -1;
  frontend_use(&kHeadless);
}

void headless_keys(const char* keys, int n) {
  for (int i = 0; i < n && key_count < kKeyCapacity; ++i) {
    key_ring[(key_head + key_count) % kKeyCapacity] = static_cast<uint8_t>(keys[i]);
    ++key_count;
  }
  keyless_idle_calls = 0;
}

void headless_on_idle(void (*fn)(void* ctx), void* ctx) {
  idle_fn = fn;
  idle_ctx = ctx;
  keyless_idle_calls = 0;
}

int headless_keys_left() { return key_count; }

HEADLESS_STATS headless_stats() { return stats; }
