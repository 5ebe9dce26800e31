/*
 * Finds the raw logs in a directory, describes them as JSON and opens one by name. The same name
 * check filters directory entries and names from outside, so both sides agree on what a log is.
 * Opening lists the directory afresh, looks for an exact match, then checks the opened file
 * itself, because the directory can change between those steps.
 */
#include "monitor/log_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Digits from `s`, at least one; returns the first byte after them.
const char* digits(const char* s) {
  const char* p = s;
  while (*p >= '0' && *p <= '9') ++p;
  // Null means no digit stood at the start, so T-123.ROW is refused.
  return p > s ? p : nullptr;
}

// Closes a directory stream on every path out.
struct DIR_HOLDER {
  DIR* d;
  ~DIR_HOLDER() {
    if (d) closedir(d);
  }
};

}  // namespace

bool log_name_ok(const char* name) {
  // The length limit leaves room for the terminator, which the plain strcpy into LOG_ENTRY::name
  // relies on.
  if (std::strlen(name) >= kLogNameMax || name[0] != 'T') return false;
  const char* p = digits(name + 1);
  if (!p || *p != '-') return false;
  p = digits(p + 1);
  if (!p) return false;
  return std::strcmp(p, ".ROW") == 0 || std::strcmp(p, ".ROW.zst") == 0;
}

int log_list(const char* dir, LOG_ENTRY* out, int max) {
  DIR_HOLDER d{opendir(dir)};
  if (!d.d) return -1;
  const int dfd = dirfd(d.d);
  int n = 0;
  while (const dirent* e = readdir(d.d)) {
    if (n == max) break;
    if (!log_name_ok(e->d_name)) continue;
    struct stat st;
    // A link placed in the directory could lead anywhere; only files are logs.
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    LOG_ENTRY& l = out[n++];
    std::strcpy(l.name, e->d_name);
    l.size = st.st_size;
    l.modified = st.st_mtime;
    const size_t len = std::strlen(l.name);
    l.compressed = len > 4 && std::strcmp(l.name + len - 4, ".zst") == 0;
  }
  // Byte order, not numeric order: T1000-1.ROW comes before T999-1.ROW.
  std::sort(out, out + n, [](const LOG_ENTRY& a, const LOG_ENTRY& b) { return std::strcmp(a.name, b.name) < 0; });
  return n;
}

void log_list_json(const LOG_ENTRY* list, int n, TEXT_OUT* out) {
  out_bytes(out, "[", 1);
  for (int i = 0; i < n; ++i) {
    const LOG_ENTRY& l = list[i];
    char iso[32];
    struct tm tm;
    gmtime_r(&l.modified, &tm);
    strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // The name goes in unescaped: one that passed log_name_ok holds no quote, backslash or control
    // character.
    out_printf(out, "%s{\"name\":\"%s\",\"size\":%lld,\"modified\":%lld,\"modified_utc\":\"%s\",\"compressed\":%s}",
               i ? "," : "", l.name, static_cast<long long>(l.size), static_cast<long long>(l.modified), iso,
               l.compressed ? "true" : "false");
  }
  out_bytes(out, "]\n", 2);
}

int log_listed_open(const char* dir, const char* name, LOG_ENTRY* entry) {
  if (!log_name_ok(name)) return -1;
  // One table serves every caller, so the lock is held from the listing until the match is copied
  // out.
  static LOG_ENTRY list[kLogListMax];
  static std::mutex list_lock;
  std::lock_guard<std::mutex> hold(list_lock);
  const int n = log_list(dir, list, kLogListMax);
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(list[i].name, name) != 0) continue;
    DIR_HOLDER d{opendir(dir)};
    if (!d.d) return -1;
    const int fd = openat(dirfd(d.d), list[i].name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return -1;
    }
    *entry = list[i];
    // The size comes from the open descriptor, as a log may have grown since it was listed.
    entry->size = st.st_size;
    return fd;
  }
  return -1;
}
