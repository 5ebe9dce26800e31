// The terminal device behind the serial port: a real UART, a USB adapter or
// a pseudo-terminal, configured raw through termios. A reader thread stands
// in for the receive interrupt: it blocks in poll() and hands every chunk
// it reads to the ring buffer, reading no more than the ring has room for.

#include <fcntl.h>
#include <linux/serial.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "serial/fd_device.h"
#include "serial/serial.h"
#include "serial/tty_attrs.h"

static const speed_t kSpeeds[] = {B75,   B150,   B300,   B600,   B1200,   B2400,  B4800,
                                  B9600, B19200, B38400, B57600, B115200, B230400};
static_assert(sizeof kSpeeds / sizeof kSpeeds[0] == kBaudCodes, "a terminal speed for every baud code");
static const tcflag_t kCharSizes[] = {CS5, CS6, CS7, CS8};

static int tty_fd = -1;
static bool tty_locked = false;
static bool saved_valid = false;
static termios saved_attrs;
static FD_READER reader;
// The UART's error counters when the port was opened.
static serial_icounter_struct base_counts;

// The name of group `gid`, or its number when it has none, into `out`.
static const char* group_name(gid_t gid, char* out, size_t outlen) {
  group grp;
  group* found = nullptr;
  char names[1024];
  if (getgrgid_r(gid, &grp, names, sizeof names, &found) == 0 && found && found->gr_name) {
    snprintf(out, outlen, "%s", found->gr_name);
  } else {
    snprintf(out, outlen, "%u", static_cast<unsigned>(gid));
  }
  return out;
}

static const char* user_name(uid_t uid, char* out, size_t outlen) {
  passwd pw;
  passwd* found = nullptr;
  char names[1024];
  if (getpwuid_r(uid, &pw, names, sizeof names, &found) == 0 && found && found->pw_name) {
    snprintf(out, outlen, "%s", found->pw_name);
  } else {
    snprintf(out, outlen, "%u", static_cast<unsigned>(uid));
  }
  return out;
}

// Group membership is the usual cure, but only where the group may read and
// write the device; joining any other group (root's, say) gains nothing and
// is advice no one should follow, so then the owner and mode are named.
int tty_permission_hint(const char* path, int error, const struct stat* st, char* err, size_t errlen) {
  char group_text[64];
  group_name(st->st_gid, group_text, sizeof group_text);
  if ((st->st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
    return device_fail(err, errlen,
                       "%s: %s; the device belongs to group '%s': join it with 'sudo usermod -aG %s $USER', "
                       "then log in again",
                       path, std::strerror(error), group_text, group_text);
  }
  char user_text[64];
  user_name(st->st_uid, user_text, sizeof user_text);
  return device_fail(err, errlen,
                     "%s: %s; the device belongs to %s:%s with mode %04o: an administrator must grant access, "
                     "for example with a udev rule",
                     path, std::strerror(error), user_text, group_text, static_cast<unsigned>(st->st_mode & 07777));
}

static int describe_open_error(const char* path, int error, char* err, size_t errlen) {
  if (error == EBUSY) return device_fail(err, errlen, "%s: another program is using the device", path);
  if (error != EACCES && error != EPERM) return device_fail(err, errlen, "%s: %s", path, std::strerror(error));
  struct stat st;
  if (stat(path, &st) != 0) return device_fail(err, errlen, "%s: %s", path, std::strerror(error));
  return tty_permission_hint(path, error, &st, err, errlen);
}

// Closes whatever part of the device is open, giving back the settings it
// had and dropping the modem lines, as the port is left to the next user.
static void release_tty() {
  if (tty_fd < 0) return;
  // Only a device this program holds the lock of is put back: one that
  // another program uses keeps its settings, modem lines and exclusive use.
  // A device that has gone away refuses all of these; there is nothing
  // left to restore then.
  if (tty_locked) {
    if (saved_valid) tcsetattr(tty_fd, TCSANOW, &saved_attrs);
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(tty_fd, TIOCMBIC, &lines);
    ioctl(tty_fd, TIOCNXCL);
    flock(tty_fd, LOCK_UN);
  }
  close(tty_fd);
  tty_fd = -1;
  tty_locked = false;
  saved_valid = false;
}

// Parity errors are not examined (INPCK off): a byte with a parity error is
// delivered like any other. The line is built from nothing, so no flag a
// crashed or other program left on the device (mark parity, case mapping,
// a line discipline) outlives the open.
int tty_line_attrs(const PORT_DEF* pdef, termios* t) {
  const int parity = pdef->parity_code;
  if (baud_speed(pdef->baud_code) == 0 || pdef->databits < 0 || pdef->databits > 3 || pdef->stopbits < 0 ||
      pdef->stopbits > 1 || (parity != 0 && parity != 8 && parity != 24)) {
    return -1;
  }
  termios r{};
  cfmakeraw(&r);
  r.c_cflag = kCharSizes[pdef->databits] | CREAD | CLOCAL;
  if (parity == 8) r.c_cflag |= PARENB | PARODD;
  if (parity == 24) r.c_cflag |= PARENB;
  if (pdef->stopbits == 1) r.c_cflag |= CSTOPB;
  // The reader reads only after poll() reports input, on a non-blocking
  // descriptor, so a read never waits whatever these say.
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  const speed_t speed = kSpeeds[pdef->baud_code];
  if (cfsetispeed(&r, speed) != 0 || cfsetospeed(&r, speed) != 0) return -1;
  *t = r;
  return 0;
}

// Sets `want` on the device. A device that cannot hold the parity enable or
// the character size of `want` (a pseudo-terminal has no parity and always 8
// bits) may apply nothing else and be refused as a whole; it then gets
// `want` with those two as it holds them, as such a device has always run.
static int set_line(const termios* want) {
  if (tcsetattr(tty_fd, TCSANOW, want) == 0) return 0;
  if (errno != EINVAL) return -1;
  termios held;
  if (tcgetattr(tty_fd, &held) != 0) return -1;
  termios t = *want;
  t.c_cflag = (t.c_cflag & ~(PARENB | CSIZE)) | (held.c_cflag & (PARENB | CSIZE));
  if (tcsetattr(tty_fd, TCSANOW, &t) == 0) return 0;
  errno = EINVAL;
  return -1;
}

static int configure(const char* path, const PORT_DEF* pdef, char* err, size_t errlen) {
  if (tcgetattr(tty_fd, &saved_attrs) != 0) {
    return device_fail(err, errlen, "%s: cannot read the line settings: %s", path, std::strerror(errno));
  }
  saved_valid = true;
  termios t = saved_attrs;
  if (tty_line_attrs(pdef, &t) != 0) return device_fail(err, errlen, "%s: unsupported line settings", path);
  if (set_line(&t) != 0) {
    return device_fail(err, errlen, "%s: cannot set the line settings: %s", path, std::strerror(errno));
  }
  if (tcflush(tty_fd, TCIFLUSH) != 0) {
    return device_fail(err, errlen, "%s: cannot discard pending input: %s", path, std::strerror(errno));
  }
  // Pseudo-terminals have no modem lines and refuse the request.
  const int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(tty_fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    return device_fail(err, errlen, "%s: cannot raise DTR and RTS: %s", path, std::strerror(errno));
  }
  return 0;
}

// Passes the overrun, framing and parity errors counted since the open on
// to the driver, which shows a change once.
static void check_losses(int fd) {
  serial_icounter_struct now;
  if (ioctl(fd, TIOCGICOUNT, &now) != 0) return;
  const auto since_open = [](int current, int base) { return static_cast<uint32_t>(current - base); };
  serial_count_losses({since_open(now.overrun + now.buf_overrun, base_counts.overrun + base_counts.buf_overrun),
                       since_open(now.frame, base_counts.frame), since_open(now.parity, base_counts.parity)});
}

static int tty_open_locked(const char* path, const PORT_DEF* pdef, char* err, size_t errlen) {
  tty_fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty_fd < 0) return describe_open_error(path, errno, err, errlen);
  if (!isatty(tty_fd)) return device_fail(err, errlen, "%s: not a terminal device", path);
  // The lock comes first: until it is held the device may belong to another
  // program, and nothing on it is changed.
  if (flock(tty_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return device_fail(err, errlen, "%s: another program is using the device", path);
    return device_fail(err, errlen, "%s: cannot lock the device: %s", path, std::strerror(errno));
  }
  tty_locked = true;
  if (ioctl(tty_fd, TIOCEXCL) != 0) {
    return device_fail(err, errlen, "%s: cannot get exclusive use: %s", path, std::strerror(errno));
  }
  if (configure(path, pdef, err, errlen) != 0) return -1;
  // Only devices that keep the counters (real UARTs, not pseudo-terminals
  // or most USB adapters) get them looked at.
  reader.check = ioctl(tty_fd, TIOCGICOUNT, &base_counts) == 0 ? check_losses : nullptr;
  return fd_reader_start(&reader, tty_fd, path, err, errlen);
}

static int tty_open(const char* path, const PORT_DEF* pdef, char* err, size_t errlen) {
  if (tty_open_locked(path, pdef, err, errlen) == 0) return 0;
  release_tty();
  return -1;
}

static int tty_write_byte(uint8_t x, int timeout_ms) { return fd_write_byte(tty_fd, false, x, timeout_ms); }

static void tty_close() {
  fd_reader_stop(&reader);
  release_tty();
}

static int tty_read_ready(uint8_t* buf, int n) { return fd_read_ready(&reader, buf, n); }

static const SERIAL_DEVICE kTtyDevice = {tty_open, tty_write_byte, tty_close, nullptr, nullptr, tty_read_ready};

const SERIAL_DEVICE* tty_device() { return &kTtyDevice; }
