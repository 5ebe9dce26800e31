#include "rawlog/stream_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/log_reader.h"
#include "rawlog/log_upkeep.h"

namespace {

constexpr char kIndexHead[] = "rowaterm stream index 1\n";
constexpr size_t kPathMax = 4096;

// The path of `name` in `dir` (null or "": the working directory).
bool path_in(const char* dir, const char* name, char* out, size_t n) {
  const bool here = !dir || !dir[0];
  const size_t len = here ? 0 : std::strlen(dir);
  const char* sep = here || dir[len - 1] == '/' ? "" : "/";
  return std::snprintf(out, n, "%s%s%s", here ? "" : dir, sep, name) < static_cast<int>(n);
}

// Where the hourly file `name` of `dir` is: plain, only compressed since,
// or gone; `path` is its path either way.
enum class HELD { kPlain, kCompressed, kGone };
HELD find_file(const char* dir, const char* name, char* path, size_t n, struct stat* st) {
  if (!path_in(dir, name, path, n)) return HELD::kGone;
  if (stat(path, st) == 0) return S_ISREG(st->st_mode) ? HELD::kPlain : HELD::kGone;
  std::strncat(path, ".zst", n - std::strlen(path) - 1);
  return stat(path, st) == 0 && S_ISREG(st->st_mode) ? HELD::kCompressed : HELD::kGone;
}

// The bytes of the compressed log `path`, read through the log reader.
unsigned long long compressed_bytes(const char* path) {
  std::unique_ptr<LOG_READER> r(new LOG_READER);
  if (!log_open(r.get(), path)) return 0;
  static uint8_t buf[1 << 16];
  unsigned long long n = 0;
  for (ssize_t got; (got = log_read(r.get(), buf, sizeof buf)) > 0;) n += static_cast<unsigned long long>(got);
  return n;
}

// Opens the hourly file `name` of `dir`, plain or, when only that is left,
// compressed.
bool open_file(LOG_READER* r, const char* dir, const char* name) {
  char path[kPathMax];
  if (!path_in(dir, name, path, sizeof path)) return false;
  if (log_open(r, path)) return true;
  std::strncat(path, ".zst", sizeof path - std::strlen(path) - 1);
  return log_open(r, path);
}

// The bytes of the file of mark `i` from its offset that belong to it: up
// to the next mark of the same file, or to the file's end. With `span`
// above 0 only whether it holds that many matters: a file compressed since
// held them, as the compression read it back equal before the plain file
// went, and is not read through to count them.
unsigned long long held_after(const char* dir, const STREAM_INDEX* ix, int i, unsigned long long span) {
  const STREAM_MARK& m = ix->marks[i];
  for (int j = i + 1; j < ix->count; ++j) {
    const STREAM_MARK& later = ix->marks[j];
    if (std::strcmp(later.name, m.name) == 0) return later.offset > m.offset ? later.offset - m.offset : 0;
  }
  char path[kPathMax];
  struct stat st;
  unsigned long long size = 0;
  switch (find_file(dir, m.name, path, sizeof path, &st)) {
    case HELD::kPlain:
      size = static_cast<unsigned long long>(st.st_size);
      break;
    case HELD::kCompressed:
      if (span > 0) return span;
      size = compressed_bytes(path);
      break;
    case HELD::kGone:
      break;
  }
  return size > m.offset ? size - m.offset : 0;
}

// The stream places of mark `i`: up to the next mark, or to `end`.
unsigned long long span_of(const STREAM_INDEX* ix, int i, unsigned long long end) {
  const unsigned long long next = i + 1 < ix->count ? ix->marks[i + 1].pos : end;
  return next > ix->marks[i].pos ? next - ix->marks[i].pos : 0;
}

}  // namespace

bool stream_index_load(const char* dir, STREAM_INDEX* ix) {
  *ix = {};
  char path[kPathMax];
  if (!path_in(dir, kStreamIndexName, path, sizeof path)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "r"), std::fclose);
  if (!f) return false;
  char line[256];
  if (!std::fgets(line, sizeof line, f.get()) || std::strcmp(line, kIndexHead) != 0) return false;
  STREAM_INDEX read = {};
  while (std::fgets(line, sizeof line, f.get())) {
    STREAM_MARK m = {};
    int end = 0;
    if (read.count < kStreamMarksMax &&
        std::sscanf(line, "mark %15s %llu %llu %llu\n%n", m.name, &m.offset, &m.pos, &m.run, &end) == 4 &&
        line[end] == '\0' && hourly_log_name(m.name) && m.run <= m.pos &&
        (read.count == 0 || read.marks[read.count - 1].pos <= m.pos)) {
      read.marks[read.count++] = m;
      continue;
    }
    // A stop or a run begun ends the index; anything else is no index of
    // ours.
    unsigned long long at = 0;
    end = 0;
    if (std::sscanf(line, "stop %llu %u\n%n", &read.stop_pos, &read.stop_events, &end) == 2 && line[end] == '\0') {
      read.stopped = true;
      at = read.stop_pos;
    } else if (std::sscanf(line, "run %llu\n%n", &read.run_pos, &end) == 1 && line[end] == '\0') {
      read.running = true;
      at = read.run_pos;
    } else {
      return false;
    }
    if ((read.count > 0 && at < read.marks[read.count - 1].pos) || std::fgetc(f.get()) != EOF) return false;
  }
  *ix = read;
  return true;
}

bool stream_index_save(const char* dir, const STREAM_INDEX* ix) {
  char path[kPathMax], tmp[kPathMax];
  if (!path_in(dir, kStreamIndexName, path, sizeof path) ||
      std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= static_cast<int>(sizeof tmp)) {
    errno = ENAMETOOLONG;
    return false;
  }
  FILE* f = std::fopen(tmp, "w");
  if (!f) {
    const int why = errno;
    unlink(path);
    errno = why;
    return false;
  }
  std::fputs(kIndexHead, f);
  for (int i = 0; i < ix->count; ++i) {
    const STREAM_MARK& m = ix->marks[i];
    std::fprintf(f, "mark %s %llu %llu %llu\n", m.name, m.offset, m.pos, m.run);
  }
  if (ix->stopped) {
    std::fprintf(f, "stop %llu %u\n", ix->stop_pos, ix->stop_events);
  } else if (ix->running) {
    std::fprintf(f, "run %llu\n", ix->run_pos);
  }
  // Only a whole index, on the disk, takes the old one's place.
  const bool written = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
  const int err = errno;
  if (std::fclose(f) != 0 || !written || std::rename(tmp, path) != 0) {
    const int why = written ? errno : err;
    unlink(tmp);
    // An old index would tell the next run of a stream that went on
    // without it; with none that run counts from 0, as on a new directory.
    unlink(path);
    errno = why;
    return false;
  }
  sync_dir_of(path);
  return true;
}

void stream_index_mark(STREAM_INDEX* ix, const char* path, unsigned long long offset, unsigned long long pos,
                       unsigned long long run) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (ix->count == kStreamMarksMax) {
    std::memmove(ix->marks, ix->marks + 1, (kStreamMarksMax - 1) * sizeof ix->marks[0]);
    --ix->count;
  }
  STREAM_MARK& m = ix->marks[ix->count++];
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.offset = offset;
  m.pos = pos;
  m.run = run;
  ix->stopped = false;
}

void stream_index_run(STREAM_INDEX* ix, unsigned long long pos) {
  ix->stopped = false;
  ix->running = true;
  ix->run_pos = pos;
}

void stream_index_stop(STREAM_INDEX* ix, unsigned long long pos, unsigned events) {
  ix->running = false;
  ix->stopped = true;
  ix->stop_pos = pos;
  ix->stop_events = events;
}

STREAM_TAIL stream_index_tail(const char* dir, const STREAM_INDEX* ix, unsigned long long want) {
  STREAM_TAIL t = {0, 0, 0, 0, -1, false};
  if (ix->count == 0) {
    // A run that never had a file to write still counted its stream.
    if (ix->stopped) {
      t.end = t.from = t.next = ix->stop_pos;
      t.end_events = ix->stop_events;
    } else if (ix->running) {
      t.end = t.from = ix->run_pos;
      t.next = t.end + kCrashSkipBytes;
    }
    return t;
  }
  const int last = ix->count - 1;
  if (ix->stopped) {
    t.end = t.next = ix->stop_pos;
    t.end_events = ix->stop_events;
  } else {
    // After a crash the log ends where its last write-out ended, unless
    // the crashed run began later and wrote nothing.
    t.end = ix->marks[last].pos + held_after(dir, ix, last, 0);
    if (ix->running && ix->run_pos > t.end) t.end = ix->run_pos;
    t.next = t.end + kCrashSkipBytes;
  }
  t.from = t.end;
  // Back from the end, file by file, while each holds all of its places.
  for (int i = last; i >= 0; --i) {
    const unsigned long long span = span_of(ix, i, t.end);
    if (span > 0 && held_after(dir, ix, i, span) < span) break;
    t.first_mark = i;
    t.from = ix->marks[i].pos;
    t.run_start = ix->marks[i].run == t.from;
    if (t.end - t.from >= want) {
      t.from = t.end - want;
      t.run_start = false;
      break;
    }
  }
  return t;
}

bool stream_index_read(const char* dir, const STREAM_INDEX* ix, const STREAM_TAIL& tail, unsigned long long from,
                       void (*take)(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh)) {
  if (tail.first_mark < 0) return true;
  std::unique_ptr<LOG_READER> r(new LOG_READER);
  static uint8_t buf[1 << 16];
  for (int i = tail.first_mark; i < ix->count; ++i) {
    const STREAM_MARK& m = ix->marks[i];
    const unsigned long long seg_end = m.pos + span_of(ix, i, tail.end);
    if (seg_end <= from) continue;
    unsigned long long pos = from > m.pos ? from : m.pos;
    if (!open_file(r.get(), dir, m.name) || !log_skip(r.get(), static_cast<long long>(m.offset + (pos - m.pos))))
      return false;
    // The framing starts again where a run began, as that run's did.
    bool fresh = pos == m.pos && m.pos == m.run;
    while (pos < seg_end) {
      const unsigned long long left = seg_end - pos;
      const ssize_t got = log_read(r.get(), buf, left < sizeof buf ? static_cast<size_t>(left) : sizeof buf);
      if (got <= 0) return false;
      take(buf, static_cast<size_t>(got), pos, fresh);
      fresh = false;
      pos += static_cast<unsigned long long>(got);
    }
    log_close(r.get());
  }
  return true;
}
