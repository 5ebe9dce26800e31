#pragma once
// Test helper: a plain HTTP/1.1 client on loopback sockets, enough to send
// a request as given and read the answer (or an event stream) with a time
// limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

class HTTP_CLIENT {
 public:
  explicit HTTP_CLIENT(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~HTTP_CLIENT() {
    if (fd_ >= 0) close(fd_);
  }
  HTTP_CLIENT(const HTTP_CLIENT&) = delete;
  HTTP_CLIENT& operator=(const HTTP_CLIENT&) = delete;

  bool connected() const { return connected_; }

  bool send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until the peer closes or `limit_ms` pass; returns what came.
  std::string read_all(int limit_ms) {
    return read_until([](const std::string&) { return false; }, limit_ms);
  }

  // Reads until `done(received)` holds, the peer closes or `limit_ms` pass.
  template <class Done>
  std::string read_until(Done done, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    char buf[65536];
    closed_ = false;
    while (!done(got_)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got_.append(buf, static_cast<size_t>(n));
    }
    return got_;
  }
  bool closed() const { return closed_; }
  void forget() { got_.clear(); }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string got_;
};

struct HTTP_ANSWER {
  int status = 0;
  std::string head;  // status line and headers
  std::string body;
};

inline HTTP_ANSWER http_split(const std::string& raw) {
  HTTP_ANSWER a;
  const size_t end = raw.find("\r\n\r\n");
  a.head = raw.substr(0, end);
  if (end != std::string::npos) a.body = raw.substr(end + 4);
  if (raw.compare(0, 9, "HTTP/1.1 ") == 0) a.status = std::stoi(raw.substr(9, 3));
  return a;
}

// One request "METHOD PATH" with `headers` (each ending in CRLF), the
// connection closed after it.
inline HTTP_ANSWER http_get(uint16_t port, const std::string& path, const std::string& method = "GET",
                            const std::string& headers = "") {
  HTTP_CLIENT c(port);
  if (!c.connected()) return {};
  c.send(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
  return http_split(c.read_all(5000));
}
