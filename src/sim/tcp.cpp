// Serves the simulated receiver on a listening TCP socket. Arrivals wake the
// server through the listening socket, so a client is taken at once and a
// second one is refused at once.

#include "sim/sim_tcp.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/tcp_listen.h"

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

}  // namespace

int sim_start_tcp(const SIM_OPTIONS* opt, const char* host, const char* port, char* where, size_t wherelen, char* err,
                  size_t errlen) {
  if (sim_serving()) {
    std::snprintf(err, errlen, "the simulated receiver is already running");
    return -1;
  }
  if (!host || !*host) host = kSimTcpDefaultHost;
  listen_fd = tcp_listen_on(host, port, kBacklog, err, errlen);
  if (listen_fd < 0) return -1;
  // The device path a client opens: "tcp:" and the bound address.
  char bound[300];
  bool described = tcp_describe_bound(listen_fd, bound, sizeof bound, err, errlen);
  if (described && std::snprintf(where, wherelen, "tcp:%s", bound) >= static_cast<int>(wherelen)) {
    std::snprintf(err, errlen, "the address %s does not fit", bound);
    described = false;
  }
  if (!described) {
    tcp_release();
    return -1;
  }
  tcp_link.arrival_fd = listen_fd;
  return sim_serve(opt, &tcp_link, err, errlen);
}
