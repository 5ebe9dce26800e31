#pragma once
// Test fixture: rowastation on a pseudo-terminal whose master side the test
// plays as the receiver, with consoles attached on loopback.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "serial/pty_pair.h"
#include "station/station_run.h"
#include "wire_bytes.h"

// The bytes of one packet on the line, as a string.
inline std::string packet(uint8_t code, const std::vector<uint8_t>& data) {
  const std::vector<uint8_t>& w = framed(code, data);
  return std::string(w.begin(), w.end());
}

// A connected console socket and the name the station gives it.
struct CONSOLE_CLIENT {
  int fd = -1;
  std::string name;
};

class StationOnPty : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const CONSOLE_CLIENT& c : clients_)
      if (c.fd >= 0) close(c.fd);
    station.reset();
    pty_close_master(&pty);
  }

  // Starts the station on the pseudo-terminal with read-write and
  // read-only console ports and `extra` options.
  void start(const std::vector<std::string>& extra = {}, const std::vector<std::string>& env = {}, rlim_t max_fds = 0) {
    ASSERT_TRUE(pty_open(&pty));
    std::vector<std::string> args = {std::string("--device=") + pty.device, "--listen=0", "--listen-ro=0",
                                     "--log-dir=" + logs.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    station = std::make_unique<StationRun>(args, env, max_fds);
    rw_port = station->port_of("consoles");
    ro_port = station->port_of("read-only consoles");
    ASSERT_GT(rw_port, 0) << station->messages();
    ASSERT_GT(ro_port, 0) << station->messages();
  }

  // Connects a console and waits until the station has taken it.
  CONSOLE_CLIENT attach(int port, int rcvbuf = 0) {
    CONSOLE_CLIENT c;
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small receive buffer set before connecting keeps a console that
    // reads nothing from hiding megabytes in the kernel.
    if (rcvbuf > 0) setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(c.fd, reinterpret_cast<sockaddr*>(&a), &len);
    c.name = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    EXPECT_NE(station->wait_for("console " + c.name + " attached"), std::string::npos) << station->messages();
    clients_.push_back(c);
    return c;
  }

  // Closes a console the test attached.
  void leave(CONSOLE_CLIENT* c) {
    for (CONSOLE_CLIENT& k : clients_)
      if (k.fd == c->fd) k.fd = -1;
    close(c->fd);
    c->fd = -1;
  }

  // Plays the receiver: `bytes` go to the station.
  void receiver_sends(const std::string& bytes) { ASSERT_TRUE(write_all(pty.master, bytes)); }

  // The raw log of every byte the test sends as the receiver: its files
  // in turn.
  std::string logged() {
    std::string all;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(logs.path()))
      if (e.path().extension() == ".ROW") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::ifstream f(n, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return all;
  }

  ScratchDir logs{ScratchDir::kStayOutside};
  PTY_PAIR pty;
  std::unique_ptr<StationRun> station;
  int rw_port = -1, ro_port = -1;

 private:
  std::vector<CONSOLE_CLIENT> clients_;
};
