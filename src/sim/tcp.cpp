// Serves the simulated receiver on a listening TCP socket. Arrivals wake the
// server through the listening socket, so a client is taken at once and a
// second one is refused at once.

#include "sim/sim_tcp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fd_holder.h"

namespace {

constexpr int kBacklog = 4;

int listen_fd = -1;
int client_fd = -1;

void tcp_drop();

// True when the peer of `fd` has closed its end.
bool hung_up(int fd) {
  pollfd p = {fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int tcp_peer() {
  for (int fd; (fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
    // A client that has closed its end but not yet been read to that end is
    // no longer one: a newcomer that connects at once takes its place
    // instead of being refused.
    if (client_fd >= 0 && hung_up(client_fd)) tcp_drop();
    if (client_fd >= 0) {
      close(fd);
      continue;
    }
    // Answers leave at once instead of waiting to fill a segment.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_fd = fd;
  }
  return client_fd;
}

void tcp_drop() {
  if (client_fd >= 0) close(client_fd);
  client_fd = -1;
}

void tcp_release() {
  tcp_drop();
  if (listen_fd >= 0) close(listen_fd);
  listen_fd = -1;
}

SIM_LINK tcp_link = {tcp_peer, tcp_drop, tcp_release, -1, true};

// A non-blocking socket listening on the first address of `host` that can
// be bound; -1 with the reason in `err`.
int listen_on(const char* host, const char* port, char* err, size_t errlen) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int g = getaddrinfo(host, port, &hints, &list);
  if (g != 0) {
    std::snprintf(err, errlen, "cannot resolve the name %s: %s", host,
                  g == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(g));
    return -1;
  }
  FD_HOLDER fd;
  int error = EADDRNOTAVAIL;
  for (const addrinfo* ai = list; ai && fd.fd < 0; ai = ai->ai_next) {
    fd.reset(socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) {
      error = errno;
      continue;
    }
    // A port given up a moment ago still has connections waiting out their
    // close; a new server may take it all the same.
    const int on = 1;
    if (setsockopt(fd.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd.fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd.fd, kBacklog) != 0) {
      error = errno;
      fd.reset();
    }
  }
  freeaddrinfo(list);
  if (fd.fd < 0) std::snprintf(err, errlen, "cannot listen on %s port %s: %s", host, port, std::strerror(error));
  return fd.release();
}

// The device path of the bound address, "tcp:ADDRESS:PORT" with an IPv6
// address in brackets.
bool describe_bound(int fd, char* where, size_t wherelen, char* err, size_t errlen) {
  sockaddr_storage ss;
  socklen_t len = sizeof ss;
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    std::snprintf(err, errlen, "getsockname: %s", std::strerror(errno));
    return false;
  }
  const int g = getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, serv, sizeof serv,
                            NI_NUMERICHOST | NI_NUMERICSERV);
  if (g != 0) {
    std::snprintf(err, errlen, "getnameinfo: %s", gai_strerror(g));
    return false;
  }
  const bool v6 = ss.ss_family == AF_INET6;
  const int n = std::snprintf(where, wherelen, v6 ? "tcp:[%s]:%s" : "tcp:%s:%s", host, serv);
  if (n < 0 || static_cast<size_t>(n) >= wherelen) {
    std::snprintf(err, errlen, "the address %s does not fit", host);
    return false;
  }
  return true;
}

}  // namespace

int sim_start_tcp(const SIM_OPTIONS* opt, const char* host, const char* port, char* where, size_t wherelen, char* err,
                  size_t errlen) {
  if (sim_serving()) {
    std::snprintf(err, errlen, "the simulated receiver is already running");
    return -1;
  }
  if (!host || !*host) host = kSimTcpDefaultHost;
  listen_fd = listen_on(host, port, err, errlen);
  if (listen_fd < 0) return -1;
  if (!describe_bound(listen_fd, where, wherelen, err, errlen)) {
    tcp_release();
    return -1;
  }
  tcp_link.arrival_fd = listen_fd;
  return sim_serve(opt, &tcp_link, err, errlen);
}
