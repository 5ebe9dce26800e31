// The driver's device-independent half: the receive ring, the set-up checks
// and the byte interface the rest of the program uses.

#include "serial/serial.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frontend.h"

// Single producer (the device's reader), single consumer (the main flow):
// each side writes only its own index, and publishes it with release after
// touching the slot, so the other side's acquire load sees the slot's byte.
struct SIOBUF {
  std::atomic<uint16_t> firstptr;  // oldest byte not yet taken
  std::atomic<uint16_t> lastptr;   // slot for the next received byte
  uint8_t msgbuf[kSiobufSize];
};

constexpr uint16_t kEndMsgbuf = kSiobufSize - 1;

static SIOBUF siobuf;
static const SERIAL_DEVICE* selected_device = nullptr;
static const SERIAL_DEVICE* open_device = nullptr;
static char device_override[kDevicePathSize];
static const char* device_label = nullptr;
static std::atomic<uint32_t> rx_count{0};
static std::atomic<int> wake_fd{-1};
static std::atomic<int> device_lost{0};

static uint16_t next_slot(uint16_t i) { return i == kEndMsgbuf ? 0 : static_cast<uint16_t>(i + 1); }

static void wake_main_flow() {
  const int fd = wake_fd.load(std::memory_order_acquire);
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter still leaves the descriptor readable, so a failed write
  // loses no wake-up.
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void serial_receive(const uint8_t* bytes, int n) {
  rx_count.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
  uint16_t last = siobuf.lastptr.load(std::memory_order_relaxed);
  const uint16_t first = siobuf.firstptr.load(std::memory_order_acquire);
  int stored = 0;
  // Once full the ring stays full until the consumer frees a slot, so the
  // rest of this chunk is dropped without looking at firstptr again.
  for (; stored < n && next_slot(last) != first; ++stored) {
    siobuf.msgbuf[last] = bytes[stored];
    last = next_slot(last);
  }
  if (stored == 0) return;
  siobuf.lastptr.store(last, std::memory_order_release);
  wake_main_flow();
}

int get_char(int port) {
  if (port > 2) return -1;
  const uint16_t first = siobuf.firstptr.load(std::memory_order_relaxed);
  if (siobuf.lastptr.load(std::memory_order_acquire) == first) return -1;
  const int b = siobuf.msgbuf[first];
  siobuf.firstptr.store(next_slot(first), std::memory_order_release);
  return b;
}

int put_char(int port, uint8_t x) {
  if ((port != 1 && port != 2) || !open_device || serial_device_lost()) return -1;
  return open_device->write_byte(x, kPutCharTimeoutMs);
}

void serial_device_gone() {
  if (device_lost.exchange(1, std::memory_order_acq_rel) == 0) wake_main_flow();
}

int serial_device_lost() { return device_lost.load(std::memory_order_acquire); }

int serial_connected() { return open_device && !serial_device_lost(); }

int serial_wake_fd() { return wake_fd.load(std::memory_order_acquire); }

void serial_clear_wake() {
  const int fd = wake_fd.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
}

void closeserial() {
  if (open_device) {
    open_device->close();
    open_device = nullptr;
  }
  // The reader has ended, so nothing can write to the descriptor any more.
  const int fd = wake_fd.exchange(-1, std::memory_order_acq_rel);
  if (fd >= 0) close(fd);
  device_lost.store(0, std::memory_order_release);
}

int serial_set_device(const char* path) {
  if (!path) path = "";
  const size_t len = std::strlen(path);
  if (len >= sizeof device_override) return -1;
  std::memcpy(device_override, path, len + 1);
  device_label = nullptr;
  return 0;
}

void serial_set_device_label(const char* label) { device_label = label && *label ? label : nullptr; }

const char* serial_device_label(int port) { return device_label ? device_label : serial_device_path(port); }

int serial_describe(char* buf, size_t n) {
  if (!open_device || !open_device->describe) return -1;
  return open_device->describe(buf, n) == 0 ? 0 : -1;
}

uint32_t serial_rx_count() { return rx_count.load(std::memory_order_relaxed); }

const char* serial_device_path(int port) {
  if (port != 1 && port != 2) return "";
  if (device_override[0] != '\0') return device_override;
  return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

void serial_use_device(const SERIAL_DEVICE* dev) { selected_device = dev; }

[[noreturn]] static void setup_failure(const char* message, const char* detail) {
  frontend_close();
  fputs(message, stderr);
  if (detail) fprintf(stderr, "rowaterm: %s\n", detail);
  exit(1);
}

// The message of the first settings check that fails, in the order the
// checks are made, or false when all pass.
static bool settings_error(const PORT_DEF* pdef, char* message, size_t size) {
  // Shifting by a negative or huge count is undefined; such a code gives the
  // speed 0 that a 16-bit shift by 16 or more gives anyway.
  const int code = pdef->baud_code;
  const uint16_t speed = (code >= 0 && code < 16) ? static_cast<uint16_t>(75u << code) : 0;
  const int bits = pdef->databits + 5;
  const int stop = pdef->stopbits + 1;
  const int parity = pdef->parity_code;
  // Codes 10 to 15 give a nonzero speed that no terminal device can be set
  // to; they are refused with the same message as speed 0.
  if (speed == 0 || code > 9) {
    snprintf(message, size, "Serial Port setup error: baud rate = %d.\n", speed);
  } else if (bits < 5 || bits > 8) {
    snprintf(message, size, "Serial Port setup error: databits = %d.\n", bits);
  } else if (stop != 1 && stop != 2) {
    snprintf(message, size, "Serial Port setup error: stopbits = %d.\n", stop);
  } else if (parity != 0 && parity != 8 && parity != 24) {
    snprintf(message, size, "Serial Port setup error: parity = %d.\n", parity);
  } else {
    return false;
  }
  return true;
}

void initsio(PORT_DEF* pdef) {
  closeserial();
  if (pdef->port != 1 && pdef->port != 2) setup_failure("Serial Port setup error 1.\n", nullptr);

  // A missing device is reported before bad settings, so with bad settings
  // the device is still opened, with the default line settings, to learn
  // which message applies.
  char settings_message[96];
  const bool bad_settings = settings_error(pdef, settings_message, sizeof settings_message);
  static const PORT_DEF kProbeSettings = {1, 7, 3, 0, 8};
  const PORT_DEF* open_settings = bad_settings ? &kProbeSettings : pdef;

  siobuf.firstptr.store(0, std::memory_order_release);
  siobuf.lastptr.store(0, std::memory_order_release);
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  char err[kDeviceErrorSize];
  if (fd < 0) {
    snprintf(err, sizeof err, "cannot create the receive wake-up: %s", std::strerror(errno));
    setup_failure("Serial Port setup error: RS232 not found.\n", err);
  }
  wake_fd.store(fd, std::memory_order_release);

  const SERIAL_DEVICE* dev = selected_device ? selected_device : tty_device();
  const char* path = serial_device_path(pdef->port);
  snprintf(err, sizeof err, "%s: cannot be opened", path);
  if (dev->open(path, open_settings, err, sizeof err) != 0) {
    setup_failure("Serial Port setup error: RS232 not found.\n", err);
  }
  open_device = dev;
  if (bad_settings) {
    closeserial();
    setup_failure(settings_message, nullptr);
  }
}
