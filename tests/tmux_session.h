#pragma once
// Test helper: runs a program in a real terminal (a detached tmux session of
// 80x25, or another size, on a server of its own), types keys into it,
// resizes it and reads its screen.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class TmuxSession {
 public:
  // Starts `command` under sh; its exit status is written to a file that
  // exit_status() reads, and the pane stays open after the program ends so
  // its last screen can be read.
  explicit TmuxSession(const std::string& command, int cols = 80, int rows = 25) {
    const std::string id = std::to_string(getpid()) + "-" + std::to_string(counter()++);
    socket_ = "rowa-test-" + id;
    status_file_ = "/tmp/rowa-test-status-" + id;
    std::remove(status_file_.c_str());
    const std::string inner = command + "; echo $? > " + status_file_ + "; exec sleep 600";
    run("new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        quote("TERM=xterm-256color exec sh -c " + quote(inner)));
  }

  ~TmuxSession() {
    run("kill-server");
    std::remove(status_file_.c_str());
  }

  // The visible screen, one line per row.
  std::string screen() const { return output("capture-pane -p -t t"); }

  // The visible screen with its attributes as escape sequences.
  std::string screen_with_attributes() const { return output("capture-pane -e -p -t t"); }

  // Gives the terminal `cols` columns and `rows` rows, as a user dragging its
  // window would; the program gets SIGWINCH.
  void resize(int cols, int rows) const {
    run("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }

  // Types tmux key names (e.g. "Escape", "C-c", "-l text").
  void keys(const std::string& k) const { run("send-keys -t t " + k); }

  // Polls the screen until it contains `text`; false after `seconds`.
  bool wait_for(const std::string& text, double seconds = 10.0) const {
    return poll(seconds, [&] { return screen().find(text) != std::string::npos; });
  }

  // Waits for the program to end and returns its exit status, or -1 when it
  // is still running after `seconds`.
  int exit_status(double seconds = 10.0) const {
    int status = -1;
    poll(seconds, [&] {
      std::ifstream f(status_file_);
      return static_cast<bool>(f >> status);
    });
    return status;
  }

  // The process id of the first process whose command line matches `pattern`.
  static int pid_of(const std::string& pattern) {
    // exec, so no shell whose own command line holds the pattern is left to match.
    FILE* p = popen(("exec pgrep -n -f " + quote(pattern)).c_str(), "r");
    int pid = -1;
    if (p) {
      if (fscanf(p, "%d", &pid) != 1) pid = -1;
      pclose(p);
    }
    return pid;
  }

  static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  template <class F>
  static bool poll(double seconds, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return done();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  int run(const std::string& args) const {
    return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string output(const std::string& args) const {
    std::string out;
    FILE* p = popen(("tmux -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  std::string socket_;
  std::string status_file_;
};
