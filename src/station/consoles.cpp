#include "station/consoles.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/tcp_listen.h"
#include "protocol/unpack.h"
#include "station/receiver_stream.h"
#include "station/say.h"
#include "station/service_loop.h"

constexpr char kDefaultHost[] = "127.0.0.1";
constexpr int kBacklog = 16;
constexpr int kListenersMax = 4;
constexpr size_t kPeerSize = 80;
// What one console may send in one turn of the loop: a console that floods
// the station takes its turn like the others and never starves the line.
constexpr size_t kReadBytes = 4096;
// The kernel's own buffer for a console is kept small, so that falling
// behind is measured by the station's queue and not hidden in the kernel.
constexpr int kSocketSendBuffer = 65536;

struct CONSOLE {
  int fd = -1;
  CONSOLE_ACCESS access = CONSOLE_ACCESS::kReadWrite;
  bool waiting = true;   // for the start of the next packet
  bool writing = false;  // POLLOUT watched
  char peer[kPeerSize] = "";
  ROWAPKT in = {};
  std::unique_ptr<uint8_t[]> queue;
  size_t head = 0, len = 0;
};

struct LISTENER {
  int fd = -1;
  CONSOLE_ACCESS access = CONSOLE_ACCESS::kReadWrite;
};

static CONSOLE consoles[kConsolesMax];
static LISTENER listeners[kListenersMax];
static int limit = kConsolesDefault;
static size_t queue_bytes = kConsoleQueueDefault;
static bool (*sender)(const ROWAPKT*) = nullptr;
static uint32_t dropped = 0;

// A listener that cannot take a connection (out of descriptors) stays
// readable; it is left alone this long instead of being retried at once,
// which would spin the loop.
constexpr uint32_t kListenPauseMs = 1000;
static bool listeners_paused = false;
static uint32_t paused_at_ms = 0;

static int pause_wait_ms(uint32_t now) {
  return listeners_paused ? loop_due_in_ms(now, paused_at_ms, kListenPauseMs) : -1;
}

static void pause_tick(uint32_t) {
  listeners_paused = false;
  for (const LISTENER& l : listeners)
    if (l.fd >= 0) loop_change(l.fd, POLLIN);
}

static const LOOP_CLOCK pause_clock = {pause_wait_ms, pause_tick};

void consoles_configure(int n, size_t bytes) {
  limit = n < 1 ? 1 : n > kConsolesMax ? kConsolesMax : n;
  queue_bytes = bytes < kConsoleQueueMin ? kConsoleQueueMin : bytes > kConsoleQueueMax ? kConsoleQueueMax : bytes;
  listeners_paused = false;
  loop_add_clock(&pause_clock);
}

void consoles_set_sender(bool (*send)(const ROWAPKT*)) { sender = send; }

int consoles_attached() {
  int n = 0;
  for (const CONSOLE& c : consoles) n += c.fd >= 0;
  return n;
}

uint32_t consoles_dropped() { return dropped; }

static void close_console(CONSOLE* c) {
  loop_unwatch(c->fd);
  close(c->fd);
  c->fd = -1;
  c->queue.reset();
  c->len = 0;
}

// Sends what the console's queue holds, as much as the socket takes now;
// false when the console is gone (and closed).
static bool send_queue(CONSOLE* c) {
  while (c->len > 0) {
    const size_t first = std::min(c->len, queue_bytes - c->head);
    iovec iov[2] = {{c->queue.get() + c->head, first}, {c->queue.get(), c->len - first}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = c->len > first ? 2 : 1;
    const ssize_t sent = sendmsg(c->fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      say(SAY_LEVEL::kInfo, "console %s left: %s", c->peer, std::strerror(errno));
      close_console(c);
      return false;
    }
    c->head = (c->head + static_cast<size_t>(sent)) % queue_bytes;
    c->len -= static_cast<size_t>(sent);
  }
  if (c->len == 0) c->head = 0;
  const bool want_out = c->len > 0;
  if (want_out != c->writing) {
    c->writing = want_out;
    loop_change(c->fd, want_out ? POLLIN | POLLOUT : POLLIN);
  }
  return true;
}

static void queue_bytes_for(CONSOLE* c, const uint8_t* bytes, size_t n) {
  // A full queue is first offered to the socket: only a console that takes
  // nothing more falls behind.
  if (c->len + n > queue_bytes && !send_queue(c)) return;
  if (c->len + n > queue_bytes) {
    ++dropped;
    say(SAY_LEVEL::kWarning, "console %s dropped: it fell more than %zu bytes behind", c->peer, queue_bytes);
    close_console(c);
    return;
  }
  size_t tail = (c->head + c->len) % queue_bytes;
  const size_t first = std::min(n, queue_bytes - tail);
  std::memcpy(c->queue.get() + tail, bytes, first);
  std::memcpy(c->queue.get(), bytes + first, n - first);
  c->len += n;
}

static void on_bytes(const uint8_t* bytes, size_t n, size_t first_start, uint64_t) {
  for (CONSOLE& c : consoles) {
    if (c.fd < 0) continue;
    if (c.waiting) {
      if (first_start >= n) continue;
      c.waiting = false;
      queue_bytes_for(&c, bytes + first_start, n - first_start);
    } else {
      queue_bytes_for(&c, bytes, n);
    }
  }
}

static void on_flush() {
  for (CONSOLE& c : consoles)
    if (c.fd >= 0 && c.len > 0) send_queue(&c);
}

static const STREAM_OBSERVER observer = {on_bytes, nullptr, on_flush};

const STREAM_OBSERVER* consoles_observer() { return &observer; }

// Frames what a read-write console sent; each complete packet goes to the
// receiver whole, so packets of two consoles never interleave, and a packet
// the console never finished is never sent.
static void frame_input(CONSOLE* c, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    rowa_input_proc(&c->in, bytes[i]);
    if (c->in.status != PS_COMPLETE) continue;
    if (sender && !sender(&c->in))
      say(SAY_LEVEL::kWarning, "console %s: command 0x%02X not sent: the receiver is not connected", c->peer,
          c->in.code);
    c->in.status = PS_OUTSIDE;
  }
}

static void on_console(int, short revents, void* ctx) {
  CONSOLE* c = static_cast<CONSOLE*>(ctx);
  if (revents & POLLOUT) {
    if (!send_queue(c)) return;
  }
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  uint8_t buf[kReadBytes];
  const ssize_t got = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) {
    if (got < 0)
      say(SAY_LEVEL::kInfo, "console %s left: %s", c->peer, std::strerror(errno));
    else
      say(SAY_LEVEL::kInfo, "console %s left", c->peer);
    close_console(c);
    return;
  }
  // What a read-only console sends is dropped.
  if (c->access == CONSOLE_ACCESS::kReadWrite) frame_input(c, buf, static_cast<size_t>(got));
}

static CONSOLE* free_slot() {
  if (consoles_attached() >= limit) return nullptr;
  for (CONSOLE& c : consoles)
    if (c.fd < 0) return &c;
  return nullptr;
}

static void refuse(int fd, const char* peer) {
  char line[128];
  const int n = std::snprintf(line, sizeof line,
                              "rowastation: %d consoles are attached, the most it serves; try again later\r\n", limit);
  // A refusal the peer does not read is no loss.
  if (send(fd, line, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
  }
  close(fd);
  say(SAY_LEVEL::kWarning, "console %s refused: %d consoles are attached already", peer, limit);
}

static void attach(int fd, CONSOLE_ACCESS access) {
  char peer[kPeerSize];
  tcp_describe_peer(fd, peer, sizeof peer);
  CONSOLE* c = free_slot();
  if (!c) {
    refuse(fd, peer);
    return;
  }
  const int on = 1, sndbuf = kSocketSendBuffer;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  c->queue.reset(new (std::nothrow) uint8_t[queue_bytes]);
  if (!c->queue || !loop_watch(fd, POLLIN, on_console, c)) {
    c->queue.reset();
    close(fd);
    say(SAY_LEVEL::kError, "console %s refused: the station has no room for it", peer);
    return;
  }
  c->fd = fd;
  c->access = access;
  c->waiting = true;
  c->writing = false;
  c->head = c->len = 0;
  std::memset(&c->in, 0, sizeof c->in);
  std::snprintf(c->peer, sizeof c->peer, "%s", peer);
  say(SAY_LEVEL::kInfo, "console %s attached%s", peer, access == CONSOLE_ACCESS::kReadOnly ? " (read-only)" : "");
}

static void on_listener(int fd, short, void* ctx) {
  const LISTENER* l = static_cast<const LISTENER*>(ctx);
  for (int conn; (conn = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) attach(conn, l->access);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
  if (!listeners_paused) say(SAY_LEVEL::kError, "cannot take a console: %s", std::strerror(errno));
  listeners_paused = true;
  paused_at_ms = clock_ms();
  for (const LISTENER& k : listeners)
    if (k.fd >= 0) loop_change(k.fd, 0);
}

bool consoles_listen(const char* spec, CONSOLE_ACCESS access, char* where, size_t wherelen, char* err, size_t errlen) {
  LISTENER* l = nullptr;
  for (LISTENER& s : listeners)
    if (s.fd < 0 && !l) l = &s;
  char host[256], port[8];
  if (!l) {
    std::snprintf(err, errlen, "at most %d listening ports", kListenersMax);
    return false;
  }
  if (!split_host_port(spec, kDefaultHost, host, sizeof host, port, sizeof port)) {
    std::snprintf(err, errlen, "'%s' is no [HOST:]PORT", spec);
    return false;
  }
  const int fd = tcp_listen_on(host, port, kBacklog, err, errlen);
  if (fd < 0) return false;
  bool ok = tcp_describe_bound(fd, where, wherelen, err, errlen);
  if (ok && !loop_watch(fd, POLLIN, on_listener, l)) {
    std::snprintf(err, errlen, "cannot watch the listening port %s", where);
    ok = false;
  }
  if (!ok) {
    close(fd);
    return false;
  }
  l->fd = fd;
  l->access = access;
  return true;
}

void consoles_close_all() {
  for (CONSOLE& c : consoles)
    if (c.fd >= 0) close_console(&c);
  for (LISTENER& l : listeners) {
    if (l.fd < 0) continue;
    loop_unwatch(l.fd);
    close(l.fd);
    l.fd = -1;
  }
}
