#pragma once
// Test helper: rowastation as a child process, its messages read from its
// standard error as they come, and a console client on loopback.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "serial/loopback_tcp.h"

extern char** environ;

inline const std::string kRowastation = std::string(ROWA_BUILD_DIR) + "/rowastation";

class StationRun {
 public:
  // Starts rowastation with `args` and the environment plus `env`
  // ("NAME=VALUE" each), with at most `max_fds` descriptors when not 0.
  explicit StationRun(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                      rlim_t max_fds = 0) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {kRowastation};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envv;
    for (char** e = environ; *e; ++e) envv.push_back(*e);
    envv.insert(envv.end(), env.begin(), env.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (max_fds) {
        const rlimit limit = {max_fds, max_fds};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      std::vector<char*> a, e;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      for (const std::string& s : envv) e.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      e.push_back(nullptr);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(err[1]);
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~StationRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
  }
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  pid_t pid() const { return pid_; }

  // Everything written to standard error so far.
  const std::string& messages() {
    read_some(0);
    return text_;
  }

  // Waits until the messages hold `text` after position `from`; its
  // position, or npos after `seconds`.
  size_t wait_for(const std::string& text, double seconds = 10.0, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const size_t at = text_.find(text, from);
      if (at != std::string::npos) return at;
      if (std::chrono::steady_clock::now() > end) return std::string::npos;
      read_some(30);
    }
  }

  // The port of the first "NAME on 127.0.0.1:PORT" in the start message;
  // -1 when the station did not start within `seconds`.
  int port_of(const std::string& name, double seconds = 10.0) {
    const std::string key = name + " on 127.0.0.1:";
    const size_t at = wait_for(key, seconds);
    if (at == std::string::npos) return -1;
    return std::atoi(text_.c_str() + at + key.size());
  }

  // Sends `sig` and waits for the end: the exit status, 128 + n for a death
  // by signal n, -1 when it still runs after `seconds`.
  int stop(int sig = SIGTERM, double seconds = 10.0) {
    if (status_ < 0) kill(pid_, sig);
    return exit_status(seconds);
  }

  int exit_status(double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (status_ < 0) {
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      } else if (std::chrono::steady_clock::now() > end) {
        return -1;
      } else {
        read_some(20);
      }
    }
    read_some(0);
    return status_;
  }

 private:
  void read_some(int ms) {
    pollfd p = {err_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int err_ = -1;
  int status_ = -1;
  std::string text_;
};

// Reads what arrives on `fd` until `want` bytes are in `out` or `seconds`
// pass; true when they came.
inline bool read_until(int fd, std::string* out, size_t want, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (out->size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  return out->size() >= want;
}

// Writes all of `bytes` to `fd`, waiting while it is full.
inline bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
