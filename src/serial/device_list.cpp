#include "serial/device_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxNames = 512;  // directory entries looked at in one folder
constexpr int kNameSize = 256;

// Names read from one folder, and the order to take them in.
struct NAMES {
  char name[kMaxNames][kNameSize];
  int order[kMaxNames];
  int count;
  const char* operator[](int i) const { return name[order[i]]; }
};

// Natural order: runs of digits compare by their value, so ttyS2 < ttyS10.
bool natural_less(const char* a, const char* b) {
  while (*a && *b) {
    if (std::isdigit(static_cast<unsigned char>(*a)) && std::isdigit(static_cast<unsigned char>(*b))) {
      while (*a == '0') ++a;
      while (*b == '0') ++b;
      size_t la = 0, lb = 0;
      while (std::isdigit(static_cast<unsigned char>(a[la]))) ++la;
      while (std::isdigit(static_cast<unsigned char>(b[lb]))) ++lb;
      if (la != lb) return la < lb;
      if (const int c = std::strncmp(a, b, la); c != 0) return c < 0;
      a += la;
      b += lb;
      continue;
    }
    if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
    ++a;
    ++b;
  }
  return *a == '\0' && *b != '\0';
}

// True when `name` is `prefix` followed by one or more digits and nothing else.
bool numbered(const char* name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0 || name[n] == '\0') return false;
  for (const char* p = name + n; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// The entries of `dir` that `keep` accepts, in natural order.
void read_names(const char* dir, bool (*keep)(const char*), NAMES* out) {
  out->count = 0;
  DIR* d = opendir(dir);
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' || !keep(e->d_name) || out->count == kMaxNames) continue;
    if (std::strlen(e->d_name) >= kNameSize) continue;
    std::strcpy(out->name[out->count++], e->d_name);
  }
  closedir(d);
  for (int i = 0; i < out->count; ++i) out->order[i] = i;
  std::sort(out->order, out->order + out->count,
            [&](int x, int y) { return natural_less(out->name[x], out->name[y]); });
}

// `out` = the parts one after the other; false when they do not fit.
bool join(char* out, const char* a, const char* b, const char* c = "", const char* d = "") {
  const int n = std::snprintf(out, kDevicePathSize, "%s%s%s%s", a, b, c, d);
  return n > 0 && n < kDevicePathSize;
}

// A lock file of the UUCP convention (LCK..ttyUSB0 holding a process id) in
// one of the usual folders, whose process still runs.
bool uucp_locked(const char* root, const char* name) {
  for (const char* dir : {"/run/lock/", "/var/lock/"}) {
    char lock[kDevicePathSize];
    if (!join(lock, root, dir, "LCK..", name)) continue;
    FILE* f = std::fopen(lock, "r");
    if (!f) continue;
    // Both the binary and the text form of the id occur; text is the norm.
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    char proc[kDevicePathSize];
    std::snprintf(proc, sizeof proc, "%s/proc/%ld", root, pid);
    struct stat st;
    if (read && pid > 0 && stat(proc, &st) == 0) return true;
  }
  return false;
}

// An advisory lock on the device's inode, as /proc/locks lists it
// ("1: FLOCK ADVISORY WRITE 1234 00:05:87 0 EOF"). Reading the list leaves
// the device closed: opening a serial port raises its modem lines.
bool flock_held(const char* root, const struct stat& dev) {
  char locks[kDevicePathSize];
  if (!join(locks, root, "/proc/locks")) return false;
  FILE* f = std::fopen(locks, "r");
  if (!f) return false;
  bool held = false;
  char line[256];
  while (!held && std::fgets(line, sizeof line, f)) {
    unsigned major, minor;
    unsigned long inode;
    char kind[16];
    long pid;
    // The id field is "->" for a waiting lock, which the match below skips.
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &major, &minor, &inode) == 5 &&
        inode == dev.st_ino && major == major(dev.st_dev) && minor == minor(dev.st_dev)) {
      held = true;
    }
  }
  std::fclose(f);
  return held;
}

bool in_use(const char* root, const char* dev_path, const char* name) {
  struct stat st;
  return uucp_locked(root, name) || (stat(dev_path, &st) == 0 && flock_held(root, st));
}

bool add(SERIAL_ENTRY* out, int max, int* n, const char* root, const char* path, const char* target) {
  if (*n == max) return false;
  SERIAL_ENTRY& e = out[(*n)++];
  std::snprintf(e.path, sizeof e.path, "%s", path);
  std::snprintf(e.target, sizeof e.target, "%s", target);
  const char* device = target[0] ? target : path;
  char full[kDevicePathSize];
  e.in_use = join(full, root, device) && in_use(root, full, std::strrchr(device, '/') + 1);
  return true;
}

bool any_name(const char*) { return true; }
bool usb_name(const char* n) { return numbered(n, "ttyUSB"); }
bool acm_name(const char* n) { return numbered(n, "ttyACM"); }
bool uart_name(const char* n) { return numbered(n, "ttyS"); }

// A ttyS* of the kernel's serial core has a "type" attribute; 0 means no
// UART answered at that port (most of the ttyS* a PC lists).
bool has_uart(const char* root, const char* name) {
  char dir[kDevicePathSize], file[kDevicePathSize];
  struct stat st;
  if (!join(dir, root, "/sys/class/tty/", name) || !join(file, dir, "/device") || stat(file, &st) != 0) return false;
  if (!join(file, dir, "/type")) return false;
  FILE* f = std::fopen(file, "r");
  if (!f) return false;
  int type = 0;
  const bool read = std::fscanf(f, "%d", &type) == 1;
  std::fclose(f);
  return read && type != 0;
}

}  // namespace

int list_serial_devices(const char* root, SERIAL_ENTRY* out, int max) {
  static NAMES names;
  int n = 0;
  char dir[kDevicePathSize], path[kDevicePathSize], full[kDevicePathSize];
  const size_t root_len = std::strlen(root);

  if (join(dir, root, "/dev/serial/by-id")) {
    read_names(dir, any_name, &names);
    for (int i = 0; i < names.count; ++i) {
      char resolved[PATH_MAX];
      if (!join(full, dir, "/", names[i]) || !realpath(full, resolved)) continue;
      // The target as seen from inside `root`.
      if (std::strncmp(resolved, root, root_len) != 0) continue;
      if (!join(path, "/dev/serial/by-id/", names[i])) continue;
      if (!add(out, max, &n, root, path, resolved + root_len)) return n;
    }
  }
  if (!join(dir, root, "/dev")) return n;
  for (bool (*keep)(const char*) : {usb_name, acm_name, uart_name}) {
    read_names(dir, keep, &names);
    for (int i = 0; i < names.count; ++i) {
      if (keep == uart_name && !has_uart(root, names[i])) continue;
      if (!join(path, "/dev/", names[i])) continue;
      if (!add(out, max, &n, root, path, "")) return n;
    }
  }
  return n;
}

void print_serial_devices(FILE* f, const char* root) {
  static SERIAL_ENTRY entries[kMaxListedDevices];
  const int n = list_serial_devices(root, entries, kMaxListedDevices);
  if (n == 0) std::fputs("no serial devices found\n", f);
  for (int i = 0; i < n; ++i) {
    const SERIAL_ENTRY& e = entries[i];
    std::fprintf(f, "%s%s%s%s\n", e.path, e.target[0] ? " -> " : "", e.target, e.in_use ? " (in use)" : "");
  }
}
