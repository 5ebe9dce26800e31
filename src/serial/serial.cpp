// The driver's device-independent half: the receive ring, the set-up checks
// and the byte interface the rest of the program uses.

#include "serial/serial.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "serial/replay_device.h"
#include "serial/tcp_device.h"

// Single producer (the device's reader), single consumer (the main flow):
// each side writes only its own count, and publishes it with release after
// touching the slot, so the other side's acquire load sees the slot's byte.
// The counts run freely; the slot of a count is its low bits.
struct SIOBUF {
  std::atomic<uint32_t> firstptr;  // bytes taken so far
  std::atomic<uint32_t> lastptr;   // bytes stored so far
  uint8_t msgbuf[kSiobufSize];
};

static_assert((kSiobufSize & (kSiobufSize - 1)) == 0, "the ring's size is a power of two");
constexpr uint32_t kSlotMask = kSiobufSize - 1;
// A reader waiting for room is woken once this much is free (or the ring is
// empty), so it refills the ring in large reads and not byte by byte.
constexpr int kRoomWakeSize = kSiobufSize / 4;

static SIOBUF siobuf;
static const SERIAL_DEVICE* selected_device = nullptr;
// The device of the session, from initsio to closeserial; while it is gone
// it stays here, closed, and the supervisor opens it again.
static const SERIAL_DEVICE* open_device = nullptr;
static char open_path[kDevicePathSize];
static PORT_DEF open_settings;
static char device_override[kDevicePathSize];
static const char* device_label = nullptr;
static std::atomic<uint32_t> rx_count{0};
static std::atomic<int> wake_fd{-1};
static std::atomic<int> room_fd{-1};
static std::atomic<bool> reader_waits_for_room{false};
static std::atomic<int> device_lost{0};
static std::atomic<const char*> end_notice{nullptr};
static std::atomic<uint32_t> loss_count{0};
static std::atomic<uint32_t> back_count{0};

// The device's operations (open, write_byte, close) run under device_mutex,
// from the main flow or the supervisor; device_closed tells whether the
// device's own state is released.
static std::mutex device_mutex;
static bool device_closed = true;

// The supervisor thread waits for a loss, closes the device and tries to
// open it again every reopen interval (kReopenIntervalMs unless a test set
// another). It waits on an eventfd, which a
// device's reader writes without taking any lock. A plain thread, not
// std::thread: a program that ends with exit() while it runs must not be
// aborted by its destructor.
static std::atomic<int> reopen_interval_ms{kReopenIntervalMs};
static pthread_t supervisor;
static bool supervisor_running = false;
static std::atomic<int> supervisor_fd{-1};
static std::atomic<bool> supervisor_stop{false};
static std::atomic<bool> loss_pending{false};
static std::atomic<uint32_t> lost_overrun{0}, lost_framing{0}, lost_parity{0};

static void signal_fd(const std::atomic<int>& target) {
  const int fd = target.load(std::memory_order_acquire);
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter still leaves the descriptor readable, so a failed write
  // loses no wake-up.
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

static void drain_fd(int fd) {
  if (fd < 0) return;
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
}

static void wake_main_flow() { signal_fd(wake_fd); }

int serial_receive_room() {
  const uint32_t last = siobuf.lastptr.load(std::memory_order_relaxed);
  return kSiobufSize - static_cast<int>(last - siobuf.firstptr.load(std::memory_order_acquire));
}

int serial_receive(const uint8_t* bytes, int n) {
  const uint32_t last = siobuf.lastptr.load(std::memory_order_relaxed);
  const int room = serial_receive_room();
  const int stored = n < room ? n : room;
  if (stored <= 0) return 0;
  rx_count.fetch_add(static_cast<uint32_t>(stored), std::memory_order_relaxed);
  const uint32_t slot = last & kSlotMask;
  const int first_part = stored < kSiobufSize - static_cast<int>(slot) ? stored : kSiobufSize - static_cast<int>(slot);
  std::memcpy(siobuf.msgbuf + slot, bytes, static_cast<size_t>(first_part));
  std::memcpy(siobuf.msgbuf, bytes + first_part, static_cast<size_t>(stored - first_part));
  siobuf.lastptr.store(last + static_cast<uint32_t>(stored), std::memory_order_release);
  wake_main_flow();
  return stored;
}

// The reader announces that it waits before it looks at the room a last
// time, and get_char looks at the announcement after it made room; the
// fences order the two, so either the reader sees the room or get_char sees
// the announcement when it empties the ring.
int serial_wait_for_room(int stop_fd) {
  for (;;) {
    reader_waits_for_room.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (serial_receive_room() > 0) {
      reader_waits_for_room.store(false, std::memory_order_relaxed);
      return 1;
    }
    pollfd fds[2] = {{room_fd.load(std::memory_order_acquire), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return 0;
    if (fds[1].revents) {
      reader_waits_for_room.store(false, std::memory_order_relaxed);
      return 0;
    }
    if (fds[0].revents) drain_fd(fds[0].fd);
  }
}

static void wake_waiting_reader() {
  if (reader_waits_for_room.exchange(false, std::memory_order_relaxed)) signal_fd(room_fd);
}

int get_char(int port) {
  if (port > 2) return -1;
  const uint32_t first = siobuf.firstptr.load(std::memory_order_relaxed);
  if (siobuf.lastptr.load(std::memory_order_acquire) == first) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    wake_waiting_reader();
    return -1;
  }
  const int b = siobuf.msgbuf[first & kSlotMask];
  siobuf.firstptr.store(first + 1, std::memory_order_release);
  if (reader_waits_for_room.load(std::memory_order_relaxed) && serial_receive_room() >= kRoomWakeSize) {
    wake_waiting_reader();
  }
  return b;
}

int serial_bytes_waiting() {
  return siobuf.lastptr.load(std::memory_order_acquire) != siobuf.firstptr.load(std::memory_order_relaxed);
}

int put_char(int port, uint8_t x) {
  if ((port != 1 && port != 2) || !open_device || serial_device_lost()) return -1;
  std::lock_guard<std::mutex> lock(device_mutex);
  if (device_closed) return -1;
  return open_device->write_byte(x, kPutCharTimeoutMs);
}

// Marks the device lost; the first mark of a loss counts it and wakes the
// main flow, which says so once.
static void mark_lost() {
  if (device_lost.exchange(1, std::memory_order_acq_rel) == 0) {
    loss_count.fetch_add(1, std::memory_order_acq_rel);
    wake_main_flow();
  }
}

void serial_count_losses(const SERIAL_LOSSES& counts) {
  bool changed = false;
  for (auto [slot, value] : {std::pair{&lost_overrun, counts.overrun}, std::pair{&lost_framing, counts.framing},
                             std::pair{&lost_parity, counts.parity}}) {
    changed |= slot->exchange(value, std::memory_order_relaxed) != value;
  }
  if (changed) wake_main_flow();
}

SERIAL_LOSSES serial_losses() {
  return {lost_overrun.load(std::memory_order_relaxed), lost_framing.load(std::memory_order_relaxed),
          lost_parity.load(std::memory_order_relaxed)};
}

void serial_device_gone() {
  loss_pending.store(true, std::memory_order_release);
  mark_lost();
  signal_fd(supervisor_fd);
}

int serial_device_lost() { return device_lost.load(std::memory_order_acquire); }

void serial_device_ended(const char* notice) {
  end_notice.store(notice, std::memory_order_release);
  wake_main_flow();
}

const char* serial_take_end_notice() { return end_notice.exchange(nullptr, std::memory_order_acq_rel); }

const char* serial_not_sent_text() { return open_device ? open_device->not_sent : nullptr; }

int serial_connected() { return open_device && !serial_device_lost(); }

int serial_wake_fd() { return wake_fd.load(std::memory_order_acquire); }

void serial_clear_wake() { drain_fd(wake_fd.load(std::memory_order_acquire)); }

uint32_t serial_loss_count() { return loss_count.load(std::memory_order_acquire); }

uint32_t serial_back_count() { return back_count.load(std::memory_order_acquire); }

static void close_device() {
  std::lock_guard<std::mutex> lock(device_mutex);
  if (!device_closed) open_device->close();
  device_closed = true;
}

// Waits up to `timeout_ms` (-1: no limit) for a poke; true when the
// supervisor is to stop.
static bool supervisor_wait(int timeout_ms) {
  pollfd p = {supervisor_fd.load(std::memory_order_acquire), POLLIN, 0};
  if (poll(&p, 1, timeout_ms) > 0) drain_fd(p.fd);
  return supervisor_stop.load(std::memory_order_acquire);
}

// One attempt to open the lost device again with the settings in use;
// true when it opened. A loss its new reader reported meanwhile leaves it
// lost, and the supervisor's next round closes it again.
static bool reopen_device() {
  std::lock_guard<std::mutex> lock(device_mutex);
  char err[kDeviceErrorSize];
  if (open_device->open(open_path, &open_settings, err, sizeof err) != 0) return false;
  device_closed = false;
  if (loss_pending.load(std::memory_order_acquire)) return true;
  device_lost.store(0, std::memory_order_release);
  back_count.fetch_add(1, std::memory_order_acq_rel);
  wake_main_flow();
  return true;
}

static void* supervise(void*) {
  for (;;) {
    if (!loss_pending.exchange(false, std::memory_order_acq_rel)) {
      if (supervisor_wait(-1)) return nullptr;
      continue;
    }
    // A loss reported while a reopen was under way finds the device
    // counted as back: it is lost again.
    mark_lost();
    // Closed at once, so the device's lock is given back while it is away.
    close_device();
    // A device that just went away is not back at once; the first attempt
    // waits like the later ones.
    do {
      if (supervisor_wait(reopen_interval_ms.load(std::memory_order_relaxed))) return nullptr;
    } while (!reopen_device());
  }
}

// Runs supervise on a thread of its own that, like a device's reader,
// leaves every signal to the main flow. Without the thread a lost device
// is simply not reopened.
static void start_supervisor() {
  supervisor_stop.store(false, std::memory_order_release);
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return;
  supervisor_fd.store(fd, std::memory_order_release);
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  supervisor_running = pthread_create(&supervisor, nullptr, supervise, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!supervisor_running) close(supervisor_fd.exchange(-1, std::memory_order_acq_rel));
}

static void stop_supervisor() {
  if (!supervisor_running) return;
  supervisor_stop.store(true, std::memory_order_release);
  signal_fd(supervisor_fd);
  pthread_join(supervisor, nullptr);
  supervisor_running = false;
}

void serial_set_reopen_interval(int ms) { reopen_interval_ms.store(ms, std::memory_order_relaxed); }

// Hands what the ring holds to `take`, a chunk at a time.
static void take_ring(void (*take)(const uint8_t*, size_t)) {
  uint8_t chunk[4096];
  size_t n = 0;
  for (int b; (b = get_char(1)) >= 0;) {
    chunk[n++] = static_cast<uint8_t>(b);
    if (n == sizeof chunk) {
      take(chunk, n);
      n = 0;
    }
  }
  if (n) take(chunk, n);
}

// The device's first read_ready stops its reader, which may have put bytes
// into the ring until then; those come before what read_ready read, so the
// ring is emptied after every read and before its bytes are handed on.
void serial_drain(void (*take)(const uint8_t* bytes, size_t n)) {
  std::lock_guard<std::mutex> lock(device_mutex);
  const bool ready = open_device && !device_closed && open_device->read_ready;
  uint8_t chunk[4096];
  for (size_t drained = 0;;) {
    const int n = ready && drained < kDrainMax ? open_device->read_ready(chunk, sizeof chunk) : 0;
    take_ring(take);
    if (n <= 0) return;
    take(chunk, static_cast<size_t>(n));
    drained += static_cast<size_t>(n);
  }
}

void closeserial() {
  stop_supervisor();
  if (open_device) {
    close_device();
    open_device = nullptr;
  }
  // The reader and the supervisor have ended, so nothing uses the
  // descriptors any more; a reader that saw the device go away while it was
  // being closed has poked the supervisor's one, still open then.
  for (std::atomic<int>* slot : {&wake_fd, &room_fd, &supervisor_fd}) {
    const int fd = slot->exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0) close(fd);
  }
  reader_waits_for_room.store(false, std::memory_order_relaxed);
  serial_count_losses({0, 0, 0});  // the next port counts from its opening
  device_lost.store(0, std::memory_order_release);
  end_notice.store(nullptr, std::memory_order_release);
  loss_pending.store(false, std::memory_order_release);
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

static const SERIAL_DEVICE* device_for_path(const char* path) {
  return tcp_is_device_path(path) ? tcp_device() : tty_device();
}

constexpr char kNotFound[] = "Serial Port setup error: RS232 not found.";

// The set-up message of a device that cannot be opened: "RS232 not found"
// only when the device is not there, since for any other reason (no
// permission, in use, refused) it sends the user looking in the wrong place
// and the device's own reason says it all. A replayed log is no RS232 port
// and a TCP port server no file.
static const char* open_failure_message(const SERIAL_DEVICE* dev, const char* path) {
  if (dev == replay_device() || tcp_is_device_path(path)) return "";
  return access(path, F_OK) != 0 && errno == ENOENT ? kNotFound : "";
}

// A failed set-up holds nothing afterwards; the caller, which owns the
// terminal, tells the user.
static bool setup_failure(SIO_ERROR* error, const char* message, const char* detail) {
  closeserial();
  if (error) {
    snprintf(error->message, sizeof error->message, "%s", message);
    snprintf(error->detail, sizeof error->detail, "%s", detail ? detail : "");
  }
  return false;
}

void sio_error_print(const SIO_ERROR* error, const char* program, FILE* out) {
  if (error->message[0] != '\0') fprintf(out, "%s\n", error->message);
  if (error->detail[0] != '\0') fprintf(out, "%s: %s\n", program, error->detail);
}

long baud_speed(int code) { return code >= 0 && code < kBaudCodes ? kBaudSpeeds[code] : 0; }

// The message of the first settings check that fails, in the order the
// checks are made, or false when all pass.
static bool settings_error(const PORT_DEF* pdef, char* message, size_t size) {
  const int code = pdef->baud_code;
  const int bits = pdef->databits + 5;
  const int stop = pdef->stopbits + 1;
  const int parity = pdef->parity_code;
  if (baud_speed(code) == 0) {
    // The figure shown is what the 16-bit 75 << code makes of a code that
    // names no speed; a negative or huge count, undefined to shift by, shows
    // the 0 that a shift by 16 or more gives anyway.
    const uint16_t shown = (code >= 0 && code < 16) ? static_cast<uint16_t>(75u << code) : 0;
    snprintf(message, size, "Serial Port setup error: baud rate = %d.", shown);
  } else if (bits < 5 || bits > 8) {
    snprintf(message, size, "Serial Port setup error: databits = %d.", bits);
  } else if (stop != 1 && stop != 2) {
    snprintf(message, size, "Serial Port setup error: stopbits = %d.", stop);
  } else if (parity != 0 && parity != 8 && parity != 24) {
    snprintf(message, size, "Serial Port setup error: parity = %d.", parity);
  } else {
    return false;
  }
  return true;
}

bool initsio(PORT_DEF* pdef, SIO_ERROR* error) {
  // New settings for the device of the running session (a dialog changed
  // them): when it cannot be opened now it is waited for, as after a loss,
  // instead of ending the program.
  const char* path = serial_device_path(pdef->port);
  const SERIAL_DEVICE* dev = selected_device ? selected_device : device_for_path(path);
  const bool same_device = open_device == dev && std::strcmp(open_path, path) == 0;
  const bool was_lost = same_device && serial_device_lost();
  closeserial();
  if (pdef->port != 1 && pdef->port != 2) return setup_failure(error, "Serial Port setup error 1.", nullptr);

  // A missing device is reported before bad settings, so with bad settings
  // the device is still opened, with the default line settings, to learn
  // which message applies.
  char settings_message[96];
  const bool bad_settings = settings_error(pdef, settings_message, sizeof settings_message);
  static const PORT_DEF kProbeSettings = {1, 7, 3, 0, 8};
  const PORT_DEF* settings = bad_settings ? &kProbeSettings : pdef;

  siobuf.firstptr.store(0, std::memory_order_release);
  siobuf.lastptr.store(0, std::memory_order_release);
  char err[kDeviceErrorSize];
  for (std::atomic<int>* slot : {&wake_fd, &room_fd}) {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
      snprintf(err, sizeof err, "cannot create the receive wake-up: %s", std::strerror(errno));
      return setup_failure(error, "", err);
    }
    slot->store(fd, std::memory_order_release);
  }

  snprintf(err, sizeof err, "%s: cannot be opened", path);
  const bool opened = dev->open(path, settings, err, sizeof err) == 0;
  if (!opened && (!same_device || bad_settings)) return setup_failure(error, open_failure_message(dev, path), err);
  open_device = dev;
  device_closed = !opened;
  if (bad_settings) return setup_failure(error, settings_message, nullptr);
  snprintf(open_path, sizeof open_path, "%s", path);
  open_settings = *pdef;
  if (!opened) {
    // A loss already reported is not reported again.
    if (was_lost) device_lost.store(1, std::memory_order_release);
    mark_lost();
    loss_pending.store(true, std::memory_order_release);
  }
  start_supervisor();
  return true;
}
