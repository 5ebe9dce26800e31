/*
 * Compresses closed logs with zstd in a background thread and deletes hourly logs past an age
 * limit. compress_queue puts a name into a fixed array guarded by queue_mutex; the worker takes
 * the oldest and passes it to compress_file, which keeps the original until the compressed copy
 * has been compared with it. Names are accepted only between compress_start and compress_stop.
 * Outcomes are reported through the UPKEEP_TELL callback, which runs in the worker thread for the
 * files the worker handles. remove_old_logs uses none of the queue's state and works in its
 * caller's thread.
 */
#include "rawlog/log_upkeep.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/fd_holder.h"
#include "platform/log_reader.h"
#include "rawlog/rawlog.h"

constexpr size_t kNameMax = 4096;
constexpr int kCompressLevel = 9;

// Tells `note` of the file `name` with its line, made of `fmt` with `a`
// and `b`.
static void tell_line(UPKEEP_TELL tell, UPKEEP_NOTE note, const char* name, const char* fmt, const char* a,
                      const char* b) {
  char line[3 * kNameMax + 256];
  std::snprintf(line, sizeof line, fmt, a, b);
  if (tell) tell(note, name, line);
}

// Writes all of `n` bytes; false with errno set.
static bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Compresses the file `src` into the new file `dst`, synced; the reason of
// a failure in `why`.
static bool compress_into(int src, int dst, char* why, size_t n) {
  std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!cctx) {
    std::snprintf(why, n, "out of memory");
    return false;
  }
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kCompressLevel);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  static uint8_t in[1 << 17], out[1 << 17];
  for (;;) {
    const ssize_t got = read(src, in, sizeof in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::snprintf(why, n, "%s", std::strerror(errno));
      return false;
    }
    // A read of 0 bytes is the end of the file: the empty input then serves to close the frame, so
    // an empty log also gives a complete .zst.
    const ZSTD_EndDirective mode = got == 0 ? ZSTD_e_end : ZSTD_e_continue;
    ZSTD_inBuffer ib = {in, static_cast<size_t>(got), 0};
    for (;;) {
      ZSTD_outBuffer ob = {out, sizeof out, 0};
      const size_t left = ZSTD_compressStream2(cctx.get(), &ob, &ib, mode);
      if (ZSTD_isError(left)) {
        std::snprintf(why, n, "%s", ZSTD_getErrorName(left));
        return false;
      }
      if (!write_all(dst, out, ob.pos)) {
        std::snprintf(why, n, "%s", std::strerror(errno));
        return false;
      }
      // While reading on, a chunk is done once its input is consumed, though zstd may still hold
      // output back; at the end the loop runs until zstd reports 0 bytes left to flush.
      if (mode == ZSTD_e_end ? left == 0 : ib.pos == ib.size) break;
    }
    if (got == 0) break;
  }
  // The data must be on disk before the caller renames the file, or a power loss could leave a
  // .zst name with incomplete content.
  if (fsync(dst) != 0) {
    std::snprintf(why, n, "%s", std::strerror(errno));
    return false;
  }
  return true;
}

// Whether the compressed `zst` reads back as exactly the bytes of `plain`.
static bool reads_back_equal(const char* zst, const char* plain, char* why, size_t n) {
  std::unique_ptr<LOG_READER> r(new LOG_READER);
  if (!log_open(r.get(), zst)) {
    std::snprintf(why, n, "cannot read it back: %s", r->err);
    return false;
  }
  FD_HOLDER orig(open(plain, O_RDONLY | O_CLOEXEC));
  if (orig.fd < 0) {
    std::snprintf(why, n, "cannot read the original again: %s", std::strerror(errno));
    return false;
  }
  static uint8_t a[1 << 16], b[1 << 16];
  for (;;) {
    const ssize_t got = log_read(r.get(), a, sizeof a);
    if (got < 0) {
      std::snprintf(why, n, "it reads back wrong: %s", r->err);
      return false;
    }
    size_t have = 0;
    while (have < static_cast<size_t>(got)) {
      // One read may return less than asked, so b is filled in steps up to got. If the original
      // ends first, have stays below got and the copy is refused.
      const ssize_t m = read(orig.fd, b + have, static_cast<size_t>(got) - have);
      if (m <= 0) break;
      have += static_cast<size_t>(m);
    }
    if (have != static_cast<size_t>(got) || std::memcmp(a, b, have) != 0) {
      std::snprintf(why, n, "it reads back different from the original");
      return false;
    }
    // Equal chunks prove only that the copy is a prefix. If it yields 90 bytes of a 100-byte
    // original, the extra read here returns 1 and the copy is refused.
    if (got == 0) {
      uint8_t extra;
      if (read(orig.fd, &extra, 1) != 0) {
        std::snprintf(why, n, "it reads back shorter than the original");
        return false;
      }
      return true;
    }
  }
}

void sync_dir_of(const char* name) {
  char dir[kNameMax];
  std::snprintf(dir, sizeof dir, "%s", name);
  char* slash = std::strrchr(dir, '/');
  // 'logs/a' becomes 'logs' and 'a' becomes '.'; for '/a' the slash itself is kept, since cutting
  // there would leave an empty name.
  if (slash)
    *(slash == dir ? slash + 1 : slash) = '\0';
  else
    std::snprintf(dir, sizeof dir, ".");
  FD_HOLDER fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd >= 0) fsync(fd.fd);
}

bool compress_file(const char* name, UPKEEP_TELL tell) {
  char zst[kNameMax], tmp[kNameMax], why[kNameMax + 128];
  // snprintf returns the length it needed, so a cut name is caught before it can open or remove
  // some other file. The longer suffix takes 8 characters, which limits name to 4087.
  if (std::snprintf(zst, sizeof zst, "%s.zst", name) >= static_cast<int>(sizeof zst) ||
      std::snprintf(tmp, sizeof tmp, "%s.zst.tmp", name) >= static_cast<int>(sizeof tmp)) {
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "cannot compress '%s': %s", name, "the name is too long");
    return false;
  }
  FD_HOLDER src(open(name, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (src.fd < 0 || fstat(src.fd, &st) != 0) {
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "cannot compress '%s': %s", name, std::strerror(errno));
    return false;
  }
  struct statvfs vfs;
  // A 100 MiB log needs 164 MiB available. If the free space cannot be found out, the compression
  // goes ahead.
  if (fstatvfs(src.fd, &vfs) == 0 && static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize <
                                         static_cast<unsigned long long>(st.st_size) + kCompressSpareBytes) {
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "not compressing '%s': %s", name,
              "the disk is nearly full; it stays as it is");
    return false;
  }
  unlink(tmp);  // a leftover of a run that was stopped halfway
  FD_HOLDER dst(open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (dst.fd < 0) {
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "cannot compress '%s': %s", name, std::strerror(errno));
    return false;
  }
  bool ok = compress_into(src.fd, dst.fd, why, sizeof why);
  dst.reset();
  if (ok && rename(tmp, zst) != 0) {
    std::snprintf(why, sizeof why, "%s", std::strerror(errno));
    ok = false;
  }
  if (!ok) {
    // The space a failed attempt took is given back at once.
    unlink(tmp);
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "cannot compress '%s': %s; it stays as it is", name, why);
    return false;
  }
  sync_dir_of(zst);
  // Checked under its final name while the original still exists; on a mismatch the .zst is the
  // one removed.
  if (!reads_back_equal(zst, name, why, sizeof why)) {
    unlink(zst);
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "compressed '%s' removed: %s", zst, why);
    return false;
  }
  if (unlink(name) != 0) {
    tell_line(tell, UPKEEP_NOTE::kCompressFailed, name, "cannot remove '%s' after compressing it: %s", name,
              std::strerror(errno));
    return false;
  }
  tell_line(tell, UPKEEP_NOTE::kCompressed, name, "compressed '%s' to '%s'", name, zst);
  return true;
}

// The compressing thread and its queue of names. A plain thread, not
// std::thread, so that a program ending with exit() is not aborted.
static std::mutex queue_mutex;
static std::condition_variable queue_cv;
static char queue[kCompressQueueMax][kNameMax];
static int queued = 0;
static bool stopping = false;
static bool running = false;
static pthread_t worker;
static UPKEEP_TELL worker_tell = nullptr;

static void* work(void*) {
  for (;;) {
    char name[kNameMax];
    {
      std::unique_lock<std::mutex> lock(queue_mutex);
      // The condition is tested under the lock, so a notice sent before the wait is not lost.
      // stopping is looked at first, which leaves waiting names uncompressed.
      queue_cv.wait(lock, [] { return stopping || queued > 0; });
      if (stopping) return nullptr;
      std::memcpy(name, queue[0], sizeof name);
      // With three names waiting, two rows move down; with one, nothing moves. The name has been
      // copied out, so compressing runs without the lock and callers can go on queueing.
      std::memmove(queue[0], queue[1], static_cast<size_t>(queued - 1) * sizeof queue[0]);
      --queued;
    }
    compress_file(name, worker_tell);
  }
}

bool compress_start(UPKEEP_TELL tell, char* err, size_t errlen) {
  if (running) return true;
  worker_tell = tell;
  // No worker exists here, so the shared state is reset without the lock. Names left from an
  // earlier run are dropped.
  stopping = false;
  queued = 0;
  const int e = pthread_create(&worker, nullptr, work, nullptr);
  if (e != 0) {
    std::snprintf(err, errlen, "cannot start compressing: %s", std::strerror(e));
    return false;
  }
  running = true;
  return true;
}

void compress_queue(const char* name) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    if (running && queued < kCompressQueueMax && std::strlen(name) < kNameMax) {
      std::snprintf(queue[queued++], kNameMax, "%s", name);
      queue_cv.notify_one();
      return;
    }
  }
  // Reached with a full queue, no running worker or a name that does not fit. The lock is already
  // released, so a slow callback does not hold up the worker.
  tell_line(worker_tell, UPKEEP_NOTE::kCompressFailed, name, "not compressing '%s': %s", name,
            "too many files wait; it stays as it is");
}

void compress_stop() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    stopping = true;
    queue_cv.notify_one();
  }
  // Waits for the file in hand, so it can take as long as one compression. Only then may running
  // be cleared, as compress_start would otherwise reset state the old worker still uses.
  pthread_join(worker, nullptr);
  running = false;
}

bool hourly_log_name(const char* name) {
  int week, hour, end = 0;
  // %n stores the characters read but is not counted in the result, and end stays 0 if '.ROW' is
  // missing. 'T123-045.ROW' gives 12; 'T12-045.ROW' gives 11 and is refused.
  if (std::sscanf(name, "T%3d-%3d.ROW%n", &week, &hour, &end) != 2 || end != 12) return false;
  return name[12] == '\0' || std::strcmp(name + 12, ".zst") == 0;
}

int remove_old_logs(const char* dir, double days, const char* open_name, UPKEEP_TELL tell) {
  const char* where = dir && dir[0] ? dir : ".";
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(where), closedir);
  if (!d) {
    tell_line(tell, UPKEEP_NOTE::kRemoveFailed, where, "cannot look for old logs in '%s': %s", where,
              std::strerror(errno));
    return 0;
  }
  const time_t cutoff = std::time(nullptr) - static_cast<time_t>(days * 86400.0);
  struct stat open_st;
  // The open file is recognized by device and inode, so another spelling of its path still
  // matches.
  const bool have_open = open_name && open_name[0] && stat(open_name, &open_st) == 0;
  int removed = 0;
  while (const dirent* e = readdir(d.get())) {
    if (!hourly_log_name(e->d_name)) continue;
    char path[kNameMax];
    if (std::snprintf(path, sizeof path, "%s/%s", where, e->d_name) >= static_cast<int>(sizeof path)) continue;
    struct stat st;
    // lstat does not follow links, so a symbolic link with a log's name is left alone. A file
    // written exactly at the cutoff is kept.
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime >= cutoff) continue;
    if (have_open && st.st_dev == open_st.st_dev && st.st_ino == open_st.st_ino) continue;
    if (unlink(path) != 0) {
      tell_line(tell, UPKEEP_NOTE::kRemoveFailed, path, "cannot remove the old log '%s': %s", path,
                std::strerror(errno));
      continue;
    }
    ++removed;
    tell_line(tell, UPKEEP_NOTE::kRemoved, path, "removed '%s': %s", path, "older than the days kept");
  }
  return removed;
}
