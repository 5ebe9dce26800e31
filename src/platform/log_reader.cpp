#include "platform/log_reader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// zstd frames, and the skippable frames that may come before them, open
// with a four-byte magic number, least significant byte first.
constexpr size_t kMagicLen = 4;
constexpr uint32_t kZstdMagic = 0xFD2FB528;
constexpr uint32_t kSkippableMagic = 0x184D2A50, kSkippableMask = 0xFFFFFFF0;

bool is_zstd(const uint8_t* b) {
  const uint32_t m = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return m == kZstdMagic || (m & kSkippableMask) == kSkippableMagic;
}

bool fail(LOG_READER* r, const char* why) {
  std::snprintf(r->err, sizeof r->err, "%s", why);
  return false;
}

// Reads the next chunk of the file into `r->in`; returns how many bytes
// came (0 at the end) or -1 with the reason set.
ssize_t refill(LOG_READER* r, size_t keep) {
  for (;;) {
    const ssize_t n = read(r->fd, r->in + keep, sizeof r->in - keep);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(r, std::strerror(errno));
      return -1;
    }
    r->in_len = keep + static_cast<size_t>(n);
    r->in_pos = 0;
    r->file_offset += n;
    return n;
  }
}

}  // namespace

LOG_READER::~LOG_READER() { log_close(this); }

bool log_open(LOG_READER* r, const char* path, int fd) {
  log_close(r);
  r->err[0] = '\0';
  r->file_offset = 0;
  r->compressed = r->in_frame = false;
  r->owns_fd = fd < 0;
  r->fd = fd < 0 ? open(path, O_RDONLY | O_CLOEXEC) : fd;
  if (r->fd < 0) {
    r->owns_fd = false;
    return fail(r, std::strerror(errno));
  }
  // A pipe may hand over the first bytes in pieces smaller than the magic.
  r->in_len = 0;
  ssize_t n;
  while (r->in_len < kMagicLen && (n = refill(r, r->in_len)) > 0) {
  }
  if (r->err[0]) {
    log_close(r);
    return false;
  }
  if (r->in_len >= kMagicLen && is_zstd(r->in)) {
    r->compressed = true;
    r->z = ZSTD_createDCtx();
    if (!r->z) {
      log_close(r);
      return fail(r, "out of memory for decompression");
    }
  }
  return true;
}

ssize_t log_read(LOG_READER* r, uint8_t* out, size_t n) {
  if (n == 0) return 0;
  for (;;) {
    if (!r->compressed && r->in_pos < r->in_len) {
      const size_t take = r->in_len - r->in_pos < n ? r->in_len - r->in_pos : n;
      std::memcpy(out, r->in + r->in_pos, take);
      r->in_pos += take;
      return static_cast<ssize_t>(take);
    }
    if (!r->compressed && r->in_pos == r->in_len && n >= sizeof r->in / 2) {
      // A plain log is read straight into a large buffer, with no copy.
      for (;;) {
        const ssize_t got = read(r->fd, out, n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          fail(r, std::strerror(errno));
          return -1;
        }
        r->file_offset += got;
        return got;
      }
    }
    if (r->compressed && (r->in_pos < r->in_len || r->in_frame)) {
      ZSTD_inBuffer ib = {r->in, r->in_len, r->in_pos};
      ZSTD_outBuffer ob = {out, n, 0};
      const size_t left = ZSTD_decompressStream(r->z, &ob, &ib);
      r->in_pos = ib.pos;
      if (ZSTD_isError(left)) {
        char why[200];
        std::snprintf(why, sizeof why, "damaged compressed log (%s)", ZSTD_getErrorName(left));
        fail(r, why);
        return -1;
      }
      // 0 when a frame has just ended; a next frame may follow.
      r->in_frame = left != 0;
      if (ob.pos > 0) return static_cast<ssize_t>(ob.pos);
      if (r->in_pos < r->in_len) continue;
    }
    const ssize_t got = refill(r, 0);
    if (got < 0) return -1;
    if (got == 0) {
      if (r->in_frame) {
        fail(r, "the compressed log ends in the middle of a frame (cut short?)");
        return -1;
      }
      return 0;
    }
  }
}

bool log_skip(LOG_READER* r, long long n) {
  if (!r->compressed && n >= static_cast<long long>(r->in_len - r->in_pos)) {
    const long long beyond = n - static_cast<long long>(r->in_len - r->in_pos);
    if (lseek(r->fd, static_cast<off_t>(beyond), SEEK_CUR) >= 0) {
      r->in_pos = r->in_len;
      r->file_offset += beyond;
      return true;
    }
  }
  // Compressed data, and pipes, can only be read through.
  static uint8_t scratch[1 << 16];
  while (n > 0) {
    const ssize_t got =
        log_read(r, scratch, n < static_cast<long long>(sizeof scratch) ? static_cast<size_t>(n) : sizeof scratch);
    if (got < 0) return false;
    if (got == 0) return true;
    n -= got;
  }
  return true;
}

void log_close(LOG_READER* r) {
  if (r->owns_fd && r->fd >= 0) close(r->fd);
  r->fd = -1;
  r->owns_fd = false;
  if (r->z) ZSTD_freeDCtx(r->z);
  r->z = nullptr;
  r->in_len = r->in_pos = 0;
}
