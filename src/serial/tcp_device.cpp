// The connection to a raw TCP serial port server. Every byte on the
// connection is a byte of the serial line, in both directions; the reader
// thread and the bounded write are those of the terminal device.
//
// A connection that drops is a device that went away. Opening the same path
// again after a drop is a reconnect, repeated by the driver a few times a
// second: it then reuses the address that answered before (no name lookup)
// and waits only briefly, leaving a connection attempt in progress for the
// next call, so that a peer that does not answer never holds up the
// program for long.

#include "serial/tcp_device.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fd_holder.h"
#include "serial/fd_device.h"

// Keep-alive probes start after 5 s of silence and three unanswered ones,
// 2 s apart, end the connection: a dead peer is noticed in about 11 s.
// Bytes sent and not acknowledged within 10 s end it as well.
constexpr int kKeepIdleS = 5;
constexpr int kKeepIntervalS = 2;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 10000;
// How long one reconnect call waits for the attempt in progress.
constexpr int kReconnectWaitMs = 50;
static int connect_limit_ms = kTcpConnectTimeoutMs;
constexpr char kPrefix[] = "tcp:";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;

struct TCP_ADDRESS {
  char host[kDevicePathSize];
  char port[8];
};

static int sock = -1;
static FD_READER reader;
// The path and address of the latest connection, and whether it dropped.
static char last_path[kDevicePathSize];
static sockaddr_storage last_addr;
static socklen_t last_addr_len = 0;
static bool dropped = false;
// A reconnect attempt still in progress, and when it began.
static int pending = -1;
static int64_t pending_since = 0;

bool tcp_is_device_path(const char* path) { return std::strncmp(path, kPrefix, kPrefixLen) == 0; }

// Splits "tcp:HOST:PORT" at the last colon (inside the brackets of an IPv6
// address a colon belongs to the host); false when the form is wrong or
// the port is not 1..65535.
static bool parse_address(const char* path, TCP_ADDRESS* a) {
  if (!tcp_is_device_path(path)) return false;
  const char* host = path + kPrefixLen;
  const char* colon = std::strrchr(host, ':');
  if (!colon) return false;
  size_t len = static_cast<size_t>(colon - host);
  if (host[0] == '[') {
    if (len < 3 || host[len - 1] != ']') return false;
    ++host;
    len -= 2;
  } else if (std::memchr(host, ':', len) || std::memchr(host, '[', len)) {
    return false;
  }
  if (len == 0 || len >= sizeof a->host) return false;
  const char* port = colon + 1;
  char* end;
  errno = 0;
  const long n = std::strtol(port, &end, 10);
  if (port[0] < '0' || port[0] > '9' || *end || errno || n < 1 || n > 65535) return false;
  std::memcpy(a->host, host, len);
  a->host[len] = '\0';
  snprintf(a->port, sizeof a->port, "%ld", n);
  return true;
}

void tcp_set_connect_limit(int ms) { connect_limit_ms = ms; }

static void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Starts a non-blocking connect to `addr`; the socket, or -1 with errno set.
static int start_connect(const sockaddr* addr, socklen_t len) {
  FD_HOLDER fd(socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return -1;
  if (connect(fd.fd, addr, len) != 0 && errno != EINPROGRESS) return -1;
  return fd.release();
}

// Waits up to `ms` for the connect on `fd` to finish: 1 connected, 0 still
// in progress, -1 failed with errno set.
static int connect_done(int fd, int ms) {
  pollfd p = {fd, POLLOUT, 0};
  const int r = poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  int e = 0;
  socklen_t elen = sizeof e;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &elen) != 0) return -1;
  if (e != 0) {
    errno = e;
    return -1;
  }
  return 1;
}

// Tries every address of `host` in turn within one overall time limit;
// the connected socket, or -1 with the reason in `err`.
static int connect_any(const char* path, const TCP_ADDRESS* a, char* err, size_t errlen) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int g = getaddrinfo(a->host, a->port, &hints, &list);
  if (g != 0) {
    const char* why = g == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(g);
    return device_fail(err, errlen, "%s: cannot resolve the name %s: %s", path, a->host, why);
  }
  const int64_t deadline = device_clock_ms() + connect_limit_ms;
  int fd = -1;
  int error = ETIMEDOUT;
  for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
    fd = start_connect(ai->ai_addr, ai->ai_addrlen);
    if (fd < 0) {
      error = errno;
      continue;
    }
    int done = 0;
    for (int64_t left; done == 0 && (left = deadline - device_clock_ms()) > 0;) {
      done = connect_done(fd, static_cast<int>(left));
    }
    if (done == 1) {
      std::memcpy(&last_addr, ai->ai_addr, ai->ai_addrlen);
      last_addr_len = ai->ai_addrlen;
      break;
    }
    error = done < 0 ? errno : ETIMEDOUT;
    close_fd(&fd);
    if (done == 0) break;
  }
  freeaddrinfo(list);
  if (fd < 0) return device_fail(err, errlen, "%s: %s", path, std::strerror(error));
  return fd;
}

// One step of a reconnect to the address that answered before: the
// connected socket, or -1 (the attempt may still be in progress).
static int reconnect(const char* path, char* err, size_t errlen) {
  if (pending < 0) {
    pending = start_connect(reinterpret_cast<const sockaddr*>(&last_addr), last_addr_len);
    if (pending < 0) return device_fail(err, errlen, "%s: %s", path, std::strerror(errno));
    pending_since = device_clock_ms();
  }
  const int done = connect_done(pending, kReconnectWaitMs);
  if (done == 1) {
    const int fd = pending;
    pending = -1;
    return fd;
  }
  const int error = done < 0 ? errno : ETIMEDOUT;
  if (done == 0 && device_clock_ms() - pending_since < connect_limit_ms) {
    return device_fail(err, errlen, "%s: still connecting", path);
  }
  close_fd(&pending);
  return device_fail(err, errlen, "%s: %s", path, std::strerror(error));
}

// Commands go out at once instead of waiting to fill a segment, and a
// peer that has silently gone is noticed by keep-alive probes.
static int set_options(int fd, const char* path, char* err, size_t errlen) {
  const int on = 1;
  const struct {
    int level, name;
    const void* value;
    socklen_t len;
    const char* what;
  } opts[] = {
      {IPPROTO_TCP, TCP_NODELAY, &on, sizeof on, "TCP_NODELAY"},
      {SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on, "SO_KEEPALIVE"},
      {IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS, "TCP_KEEPIDLE"},
      {IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS, "TCP_KEEPINTVL"},
      {IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount, "TCP_KEEPCNT"},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs, "TCP_USER_TIMEOUT"},
  };
  for (const auto& o : opts) {
    if (setsockopt(fd, o.level, o.name, o.value, o.len) != 0) {
      return device_fail(err, errlen, "%s: cannot set %s: %s", path, o.what, std::strerror(errno));
    }
  }
  return 0;
}

static int tcp_open(const char* path, const PORT_DEF*, char* err, size_t errlen) {
  TCP_ADDRESS a;
  if (!parse_address(path, &a)) {
    return device_fail(err, errlen, "%s: not a TCP address; give it as tcp:HOST:PORT, e.g. tcp:192.168.1.20:4001",
                       path);
  }
  const bool again = dropped && last_addr_len > 0 && std::strcmp(path, last_path) == 0;
  if (!again) {
    close_fd(&pending);
    dropped = false;
  }
  FD_HOLDER connected(again ? reconnect(path, err, errlen) : connect_any(path, &a, err, errlen));
  if (connected.fd < 0) return -1;
  if (set_options(connected.fd, path, err, errlen) != 0 ||
      fd_reader_start(&reader, connected.fd, path, err, errlen) != 0) {
    return -1;
  }
  sock = connected.release();
  // The status line reads the path from the main flow while a reconnect
  // may run elsewhere; a reconnect leaves it as it is.
  if (std::strcmp(last_path, path) != 0) snprintf(last_path, sizeof last_path, "%s", path);
  dropped = false;
  return 0;
}

static int tcp_write_byte(uint8_t x, int timeout_ms) { return fd_write_byte(sock, true, x, timeout_ms); }

static void tcp_close() {
  fd_reader_stop(&reader);
  dropped = reader.ended.load(std::memory_order_acquire);
  close_fd(&sock);
}

// The status line names the server in place of line settings it does not
// know.
static int tcp_describe(char* buf, size_t n) {
  if (last_path[0] == '\0') return -1;
  snprintf(buf, n, "tcp %s", last_path + kPrefixLen);
  return 0;
}

static int tcp_read_ready(uint8_t* buf, int n) { return fd_read_ready(&reader, buf, n); }

static const SERIAL_DEVICE kTcpDevice = {tcp_open, tcp_write_byte, tcp_close, tcp_describe, nullptr, tcp_read_ready};

const SERIAL_DEVICE* tcp_device() { return &kTcpDevice; }
