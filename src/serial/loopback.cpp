/*
 * Keeps the bytes written in a fixed buffer and the state of the device in file-level variables,
 * which the test reads and sets through the loopback calls. Opening and closing leave the record
 * alone; only loopback_clear empties it.
 */
#include "serial/loopback.h"

#include <atomic>
#include <cstdio>
#include <cstring>

static uint8_t sent[kLoopbackSentSize];
static int sent_count = 0;
static int writes_fail = 0;
// Opened and closed also by the driver's supervisor thread, while the test
// sets the failure and looks at the state.
static std::atomic<const char*> open_failure{nullptr};
static std::atomic<int> is_open{0};
static std::atomic<int> refused_opens{0};
static PORT_DEF last_settings;
static bool have_settings = false;

static int loopback_open(const char* path, const PORT_DEF* pdef, char* err, size_t errlen) {
  if (const char* reason = open_failure.load()) {
    // A refused open leaves the settings and the open state as they were.
    snprintf(err, errlen, "%s: %s", path, reason);
    ++refused_opens;
    return -1;
  }
  last_settings = *pdef;
  have_settings = true;
  is_open = 1;
  return 0;
}

static int loopback_write_byte(uint8_t x, int timeout_ms) {
  // Refuses at once, without waiting out `timeout_ms`; a full buffer refuses until loopback_clear.
  if (!is_open || writes_fail || sent_count >= kLoopbackSentSize) return -1;
  sent[sent_count++] = x;
  return 0;
}

static void loopback_close() { is_open = 0; }

static const SERIAL_DEVICE kLoopbackDevice = {loopback_open, loopback_write_byte, loopback_close};

const SERIAL_DEVICE* loopback_device() { return &kLoopbackDevice; }

int loopback_sent(uint8_t* out, int max) {
  const int n = max < sent_count ? max : sent_count;
  if (n > 0) std::memcpy(out, sent, static_cast<size_t>(n));
  return n;
}

void loopback_clear() {
  // The open state, the last settings and the count of refused opens stay.
  sent_count = 0;
  writes_fail = 0;
  open_failure = nullptr;
}

void loopback_fail_writes(int fail) { writes_fail = fail; }

// Only the pointer is kept, so the text must outlive its use.
void loopback_fail_open(const char* reason) { open_failure = reason; }

int loopback_refused_opens() { return refused_opens; }

int loopback_is_open() { return is_open; }

const PORT_DEF* loopback_settings() { return have_settings ? &last_settings : nullptr; }
