#pragma once
// What the devices that are one file descriptor share: a reader thread that
// stands in for the receive interrupt, the bounded one-byte write and the
// one-line reason of a failed open.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// The reader of one open descriptor.
struct FD_READER {
  int fd = -1;
  int stop_pipe[2] = {-1, -1};
  pthread_t thread{};
  bool running = false;
  std::atomic<bool> ended{false};  // the reader stopped by itself: end of file, error or hang-up
  // When set, called by the reader with `fd` about once a second (between
  // reads, and on its own when nothing arrives): a device's look at
  // counters of its own.
  void (*check)(int fd) = nullptr;
};

// Starts a thread that hands every chunk readable on `fd` (non-blocking) to
// serial_receive and calls serial_device_gone when the descriptor reports
// its end. Returns 0, or -1 with "<name>: <reason>" in `err` and nothing
// started.
int fd_reader_start(FD_READER* r, int fd, const char* name, char* err, size_t errlen);

// Stops the reader and waits for it to end; harmless when none runs. The
// descriptor itself stays open.
void fd_reader_stop(FD_READER* r);

// Stops the reader (when it runs) and reads what its descriptor has ready now
// into `buf` (`n` bytes) without waiting: the count, 0 when nothing is ready,
// at its end or on an error.
int fd_read_ready(FD_READER* r, uint8_t* buf, int n);

// Writes `x` to the non-blocking descriptor `fd`, waiting at most
// `timeout_ms` for room; 0 written, -1 not. A socket is written with send,
// so a peer that has gone gives an error instead of SIGPIPE.
int fd_write_byte(int fd, bool socket, uint8_t x, int timeout_ms);

// Formats a device's failure reason into `err`; returns -1.
[[gnu::format(printf, 3, 4)]] int device_fail(char* err, size_t errlen, const char* fmt, ...);

// Milliseconds of the monotonic clock.
int64_t device_clock_ms();
