#pragma once
// Reading a raw log, plain or compressed with zstd (as hourly logs are
// kept once closed), as one stream of the received bytes. The form is told
// by the file's first bytes, not by its name, so a renamed file or a log
// on standard input is read right too.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct ZSTD_DCtx_s;

constexpr size_t kLogReaderChunk = 1 << 17;
constexpr size_t kLogReaderError = 512;

struct LOG_READER {
  int fd = -1;
  bool owns_fd = false;
  bool compressed = false;
  bool in_frame = false;  // a compressed frame begun and not yet ended
  ZSTD_DCtx_s* z = nullptr;
  uint8_t in[kLogReaderChunk];
  size_t in_len = 0, in_pos = 0;
  long long file_offset = 0;  // bytes of the file taken in so far
  char err[kLogReaderError] = "";

  LOG_READER() = default;
  LOG_READER(const LOG_READER&) = delete;
  LOG_READER& operator=(const LOG_READER&) = delete;
  ~LOG_READER();
};

// Opens the log `path` into `r`, or reads the descriptor `fd` when it is 0
// or more (standard input, say; not closed at the end). Returns true, or
// false with the reason in `r->err` ("No such file or directory"), which
// the caller puts after the file's name.
bool log_open(LOG_READER* r, const char* path, int fd = -1);

// Moves up to `n` bytes of the log into `out`; returns how many, 0 at its
// end, or -1 with the reason in `r->err` (a failed read, compressed data
// that is damaged or cut short). Bytes before a fault are returned
// first.
ssize_t log_read(LOG_READER* r, uint8_t* out, size_t n);

// Skips the first `n` bytes of the log's stream (not of its file), as
// log_read would return them; false with the reason in `r->err` when it
// cannot.
bool log_skip(LOG_READER* r, long long n);

// Closes what log_open opened; `r` may be opened again.
void log_close(LOG_READER* r);
