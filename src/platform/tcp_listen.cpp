/*
 * Splits an address text into host and port, opens a listening TCP socket on them, and words
 * socket addresses as text. The strings split_host_port fills can go straight to tcp_listen_on,
 * and the descriptor that returns can go to tcp_describe_bound. Both describing functions share
 * one formatter. No state is kept between calls, and failures come back as a return value, with
 * the reason in the caller's buffer where one is passed.
 */
#include "platform/tcp_listen.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fd_holder.h"

// The last colon divides the text, so "[::1]:8080" gives "::1" and "8080", while "8080" alone
// takes the default host. The port is written before the host is checked, so a false return can
// leave `port` changed.
bool split_host_port(const char* s, const char* default_host, char* host, size_t hostlen, char* port, size_t portlen) {
  const char* colon = std::strrchr(s, ':');
  const char* p = colon ? colon + 1 : s;
  // strtoul would accept leading blanks and a sign, so the first character must be a digit.
  if (*p < '0' || *p > '9') return false;
  char* end;
  errno = 0;
  const unsigned long n = std::strtoul(p, &end, 10);
  if (*end || errno || n > 65535) return false;
  std::snprintf(port, portlen, "%lu", n);
  if (!colon) {
    if (std::snprintf(host, hostlen, "%s", default_host) >= static_cast<int>(hostlen)) return false;
    return true;
  }
  size_t len = static_cast<size_t>(colon - s);
  if (s[0] == '[' && len >= 2 && s[len - 1] == ']') {
    ++s;
    len -= 2;
  }
  if (len == 0 || len >= hostlen || std::memchr(s, '[', len) || std::memchr(s, ']', len)) return false;
  std::memcpy(host, s, len);
  host[len] = '\0';
  return true;
}

int tcp_listen_on(const char* host, const char* port, int backlog, char* err, size_t errlen) {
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
  // Reported only if the list holds no address; otherwise the last failure replaces it.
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
        bind(fd.fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd.fd, backlog) != 0) {
      error = errno;
      // Empties the holder, which also lets the loop try the next address.
      fd.reset();
    }
  }
  freeaddrinfo(list);
  if (fd.fd < 0) std::snprintf(err, errlen, "cannot listen on %s port %s: %s", host, port, std::strerror(error));
  // Passes ownership to the caller, or gives -1 when no address worked.
  return fd.release();
}

// "ADDRESS:PORT" of a socket address; false with the reason in `err`.
static bool describe_address(const sockaddr_storage& ss, socklen_t len, char* where, size_t wherelen, char* err,
                             size_t errlen) {
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  const int g = getnameinfo(reinterpret_cast<const sockaddr*>(&ss), len, host, sizeof host, serv, sizeof serv,
                            NI_NUMERICHOST | NI_NUMERICSERV);
  if (g != 0) {
    std::snprintf(err, errlen, "getnameinfo: %s", gai_strerror(g));
    return false;
  }
  // Brackets keep an IPv6 address's own colons apart from the port's, the form split_host_port
  // takes.
  const bool v6 = ss.ss_family == AF_INET6;
  const int n = std::snprintf(where, wherelen, v6 ? "[%s]:%s" : "%s:%s", host, serv);
  if (n < 0 || static_cast<size_t>(n) >= wherelen) {
    std::snprintf(err, errlen, "the address %s does not fit", host);
    return false;
  }
  return true;
}

// After a bind to port 0 this gives the port the system chose.
bool tcp_describe_bound(int fd, char* where, size_t wherelen, char* err, size_t errlen) {
  sockaddr_storage ss;
  socklen_t len = sizeof ss;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    std::snprintf(err, errlen, "getsockname: %s", std::strerror(errno));
    return false;
  }
  return describe_address(ss, len, where, wherelen, err, errlen);
}

void tcp_describe_peer(int fd, char* where, size_t wherelen) {
  sockaddr_storage ss;
  socklen_t len = sizeof ss;
  char err[64];
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0 ||
      !describe_address(ss, len, where, wherelen, err, sizeof err))
    std::snprintf(where, wherelen, "?");
}
