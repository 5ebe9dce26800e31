#pragma once
// Test helper: runs a program as a child process with its standard output
// and error on pipes, reads from them with a time-out and collects its exit
// status. The child is ended with SIGKILL if the test leaves it running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// rowasim's option that starts its clock at 2025-01-01 00:00:00 UTC. The
// simulated sky follows the clock, and at some hours its satellites stand
// too badly for a fix; at this one the receiver has a 3-D fix at once, so
// tests that wait for fixes start the simulator here, not at the host's time.
inline constexpr long long kSimFixedTime = 1735689600;
inline const std::string kSimAtFixedTime = "--fixed-time=" + std::to_string(kSimFixedTime);

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~ChildProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  pid_t pid() const { return pid_; }

  // The first line of standard output, without its line feed; empty when
  // none came within `seconds`.
  std::string first_line(double seconds = 5.0) {
    std::string line;
    const auto end = deadline(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  // The first line of standard error that holds `what`, without its line
  // feed (the lines before it are passed over); empty when none came within
  // `seconds`.
  std::string error_line_with(const std::string& what, double seconds = 5.0) {
    std::string line;
    const auto end = deadline(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{err_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(err_, &c, 1) != 1) break;
      if (c != '\n') {
        line += c;
      } else if (line.find(what) != std::string::npos) {
        return line;
      } else {
        line.clear();
      }
    }
    return "";
  }

  // Everything written to standard output (or error) until the child ended;
  // call after exit_status().
  std::string all_output() { return drain(out_); }
  std::string all_errors() { return drain(err_); }

  // Waits for the child to end; its exit status, 128 + n for a death by
  // signal n, or -1 while it is still running after `seconds`.
  int exit_status(double seconds = 5.0) {
    const auto end = deadline(seconds);
    while (status_ < 0) {
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_)
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      else if (std::chrono::steady_clock::now() > end)
        return -1;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

 private:
  static std::chrono::steady_clock::time_point deadline(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }

  static std::string drain(int fd) {
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = -1;
};
