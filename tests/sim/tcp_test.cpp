// The simulated receiver on a TCP port: a client is answered, a second one
// is refused while the first is served, the next client after a departure
// is served again, and a client gone for good is noticed.

#include "sim/sim_tcp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "serial/loopback_tcp.h"
#include "sim/peer_io.h"

namespace {

constexpr int kPatienceMs = 5000;

// Connects to the "tcp:127.0.0.1:PORT" that the server announced.
int connect_to(const std::string& where) {
  return connect_loopback(std::atoi(where.substr(where.rfind(':') + 1).c_str()));
}

// True when the server closed `fd` (end of file) within the patience.
bool closed_by_server(int fd) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
       std::chrono::steady_clock::now() < end;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t b[256];
    const ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) return true;
  }
  return false;
}

class SimTcp : public ::testing::Test {
 protected:
  void TearDown() override { sim_stop(); }

  void start(uint32_t grace_ms) {
    SIM_OPTIONS o = test_options();
    o.grace_ms = grace_ms;
    char err[256];
    ASSERT_EQ(sim_start_tcp(&o, nullptr, "0", where, sizeof where, err, sizeof err), 0) << err;
    ASSERT_EQ(std::string(where).rfind("tcp:127.0.0.1:", 0), 0u) << where;
    ASSERT_NE(std::string(where), "tcp:127.0.0.1:0") << "the port actually bound is announced";
  }

  char where[64];
};

TEST_F(SimTcp, AnswersOneClientAndRefusesASecond) {
  start(200);
  const int first = connect_to(where);
  ASSERT_GE(first, 0) << where;
  ASSERT_TRUE(send_command(first, command(cmd_0x21)));
  EXPECT_TRUE(wait_for_packet(first, 0x41));

  const int second = connect_to(where);
  ASSERT_GE(second, 0) << "the handshake completes; the server then closes the connection";
  EXPECT_TRUE(closed_by_server(second));
  close(second);

  ASSERT_TRUE(send_command(first, command(cmd_0x1F)));
  EXPECT_TRUE(wait_for_packet(first, 0x45)) << "the first client is still served";
  EXPECT_TRUE(wait_for_packet(first, 0x4A)) << "no fix within 5 s";
  EXPECT_FALSE(sim_peer_gone());
  close(first);
  EXPECT_TRUE(eventually([] { return sim_peer_gone(); }, kPatienceMs));
}

TEST_F(SimTcp, TheNextClientIsServedAfterTheFirstLeaves) {
  start(3000);
  int fd = connect_to(where);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(wait_for_packet(fd, 0x4A));
  close(fd);
  fd = connect_to(where);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_command(fd, command(cmd_0x1F)));
  EXPECT_TRUE(wait_for_packet(fd, 0x45));
  EXPECT_FALSE(sim_peer_gone());
  close(fd);
}

TEST_F(SimTcp, AddressesThatCannotBeServedAreRefused) {
  start(200);
  const std::string port = std::string(where).substr(std::string(where).rfind(':') + 1);
  SIM_OPTIONS o = test_options();
  char other[64], err[256] = "";
  EXPECT_EQ(sim_start_tcp(&o, nullptr, "0", other, sizeof other, err, sizeof err), -1);
  EXPECT_STREQ(err, "the simulated receiver is already running");
  sim_stop();

  // The port stays taken by a listener of the test itself.
  int taken = std::atoi(port.c_str());
  const int blocker = loopback_socket("127.0.0.1", 1, &taken);
  ASSERT_GE(blocker, 0);
  const struct {
    const char* name;
    const char *host, *port, *message;
  } cases[] = {
      {"port in use", "127.0.0.1", port.c_str(), "cannot listen on 127.0.0.1 port "},
      {"unresolvable host", "no such host", "0", "cannot resolve the name no such host: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim_start_tcp(&o, c.host, c.port, other, sizeof other, err, sizeof err), -1) << c.name;
    EXPECT_EQ(std::string(err).rfind(c.message, 0), 0u) << c.name << ": " << err;
    EXPECT_FALSE(sim_serving()) << c.name;
  }
  close(blocker);
}

}  // namespace
