// The TCP device against sockets on the loopback interface: the reasons a
// connection fails, both directions of the line, the drop, and the quick
// reconnect that never holds the driver up.

#include "serial/tcp_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "loopback_tcp.h"
#include "ring_reader.h"
#include "serial/serial.h"

namespace {

constexpr int kPatienceMs = 5000;
const PORT_DEF kPort1 = {1, 7, 3, 0, 8};

// Opens `path` with the device itself; the reason of a failure, or "" on success.
std::string open_error(const std::string& path) {
  char err[kDeviceErrorSize] = "";
  if (tcp_device()->open(path.c_str(), &kPort1, err, sizeof err) == 0) {
    tcp_device()->close();
    return "";
  }
  return err;
}

// A listener on `port` (0: any) that does not accept, with its queue of
// finished handshakes full: the handshake of one more connection gets no
// answer until the queue is emptied.
struct SilentServer {
  int listener = -1, port = 0;
  bool full = false;
  std::vector<int> queued;

  explicit SilentServer(int at = 0) : port(at) {
    listener = loopback_socket("127.0.0.1", 0, &port);
    for (int i = 0; i < 8 && listener >= 0 && !full; ++i) {
      const int fd = connect_loopback(port, false);
      if (fd < 0) break;
      pollfd p = {fd, POLLOUT, 0};
      full = poll(&p, 1, 1000) != 1;
      if (full) {
        close(fd);
      } else {
        queued.push_back(fd);
      }
    }
  }
  ~SilentServer() {
    empty_queue();
    if (listener >= 0) close(listener);
  }
  // Takes the queued connections, so the next handshake is answered.
  void empty_queue() {
    for (int fd : queued) {
      close(fd);
      close(accept_within(listener, kPatienceMs));
    }
    queued.clear();
  }
};

TEST(TcpDevice, OpenFailuresSayWhatFailed) {
  int refused_port = 0;
  // Bound but not listening: every connection to it is refused at once.
  const int bound = loopback_socket("127.0.0.1", -1, &refused_port);
  ASSERT_GE(bound, 0);
  const std::string refused = tcp_path("127.0.0.1", refused_port);
  const std::string usage = ": not a TCP address; give it as tcp:HOST:PORT, e.g. tcp:192.168.1.20:4001";
  const struct {
    const char* name;
    std::string path, message;
  } cases[] = {
      {"refused", refused, refused + ": Connection refused"},
      {"refused by name", tcp_path("localhost", refused_port),
       tcp_path("localhost", refused_port) + ": Connection refused"},
      // A name with blanks fails in the resolver without asking a name server.
      {"unresolvable name", "tcp:no such host:4001",
       "tcp:no such host:4001: cannot resolve the name no such host: Name or service not known"},
      {"no port", "tcp:127.0.0.1", "tcp:127.0.0.1" + usage},
      {"empty port", "tcp:127.0.0.1:", "tcp:127.0.0.1:" + usage},
      {"port 0", "tcp:127.0.0.1:0", "tcp:127.0.0.1:0" + usage},
      {"port beyond 65535", "tcp:127.0.0.1:65536", "tcp:127.0.0.1:65536" + usage},
      {"port with letters", "tcp:127.0.0.1:40a", "tcp:127.0.0.1:40a" + usage},
      {"signed port", "tcp:127.0.0.1:+40", "tcp:127.0.0.1:+40" + usage},
      {"no host", "tcp::4001", "tcp::4001" + usage},
      {"IPv6 without brackets", "tcp:::1:4001", "tcp:::1:4001" + usage},
      {"unclosed bracket", "tcp:[::1:4001", "tcp:[::1:4001" + usage},
      {"empty brackets", "tcp:[]:4001", "tcp:[]:4001" + usage},
  };
  for (const auto& c : cases) EXPECT_EQ(open_error(c.path), c.message) << c.name;
  close(bound);
}

TEST(TcpDevice, ConnectionThatGetsNoAnswerTimesOut) {
  SilentServer server;
  ASSERT_GE(server.listener, 0);
  ASSERT_TRUE(server.full) << "the listener kept answering handshakes";
  tcp_set_connect_limit(100);
  EXPECT_EQ(open_error(tcp_path("127.0.0.1", server.port)),
            tcp_path("127.0.0.1", server.port) + ": " + std::strerror(ETIMEDOUT));
  tcp_set_connect_limit(kTcpConnectTimeoutMs);
}

TEST(TcpDevice, DevicePathsAreTheOnesWithTheTcpPrefix) {
  EXPECT_TRUE(tcp_is_device_path("tcp:host:1"));
  EXPECT_TRUE(tcp_is_device_path("tcp:"));
  EXPECT_FALSE(tcp_is_device_path("/dev/ttyUSB0"));
  EXPECT_FALSE(tcp_is_device_path("./tcp:host:1"));
  EXPECT_FALSE(tcp_is_device_path("TCP:host:1"));
}

// The driver on the TCP device, connected to a listener of the test.
class TcpSerial : public ::testing::Test {
 protected:
  PORT_DEF pd = kPort1;
  int listener = -1, port = 0, peer = -1;
  std::string path;

  void SetUp() override {
    listener = loopback_socket("127.0.0.1", 4, &port);
    ASSERT_GE(listener, 0);
    path = tcp_path("127.0.0.1", port);
    serial_use_device(tcp_device());
    ASSERT_EQ(serial_set_device(path.c_str()), 0);
  }
  void TearDown() override {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    if (peer >= 0) close(peer);
    if (listener >= 0) close(listener);
  }

  // Opens the port and takes the connection on the server side.
  void connect() {
    initsio(&pd);
    peer = accept_within(listener, kPatienceMs);
    ASSERT_GE(peer, 0);
  }

  std::vector<uint8_t> read_peer(size_t want) {
    std::vector<uint8_t> got;
    uint8_t buf[512];
    while (got.size() < want) {
      pollfd p = {peer, POLLIN, 0};
      if (poll(&p, 1, kPatienceMs) != 1) break;
      const ssize_t n = read(peer, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

  // The server goes away: the listener first, so that nothing is left for
  // the driver to reconnect to, then the connection.
  void server_gone() {
    close(listener);
    close(peer);
    listener = peer = -1;
  }

  // The wake-up is drained before each wait, so that one left over from
  // received bytes does not end the waits before the loss is seen.
  void wait_lost() {
    pollfd p = {serial_wake_fd(), POLLIN, 0};
    for (int i = 0; i < 100 && !serial_device_lost(); ++i) {
      serial_clear_wake();
      if (!serial_device_lost()) poll(&p, 1, kPatienceMs / 100);
    }
  }
};

std::vector<uint8_t> all_byte_values() {
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

TEST_F(TcpSerial, EveryByteValuePassesUnchangedInBothDirections) {
  ASSERT_NO_FATAL_FAILURE(connect());
  const std::vector<uint8_t> bytes = all_byte_values();
  // Control characters and the framing's DLE pass untouched; no telnet-like
  // escaping happens on a raw connection.
  ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(receive_from_ring(1, bytes.size(), kPatienceMs), bytes);

  for (uint8_t b : bytes) ASSERT_EQ(put_char(1, b), 0) << int(b);
  EXPECT_EQ(read_peer(bytes.size()), bytes);
}

TEST_F(TcpSerial, IPv6AndNamesReachTheServerAndAreShownAsTheSettings) {
  int port6 = 0;
  const int listener6 = loopback_socket("::1", 1, &port6);
  if (listener6 < 0) GTEST_SKIP() << "no IPv6 loopback address";
  for (const std::string& p : {tcp_path("[::1]", port6), tcp_path("localhost", port)}) {
    ASSERT_EQ(serial_set_device(p.c_str()), 0);
    initsio(&pd);
    const bool v6 = p.find('[') != std::string::npos;
    // "localhost" may resolve to ::1 first, where nobody listens on `port`:
    // the next address is then tried.
    const int fd = accept_within(v6 ? listener6 : listener, kPatienceMs);
    ASSERT_GE(fd, 0) << p;
    char shown[64] = "";
    EXPECT_EQ(serial_describe(shown, sizeof shown), 0) << p;
    EXPECT_EQ(std::string(shown), "tcp " + p.substr(4)) << "the status line's text in place of line settings";
    ASSERT_EQ(put_char(1, 0x10), 0) << p;
    uint8_t b = 0;
    pollfd pf = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, kPatienceMs), 1) << p;
    EXPECT_EQ(read(fd, &b, 1), 1) << p;
    EXPECT_EQ(b, 0x10) << p;
    close(fd);
    closeserial();
  }
  close(listener6);
}

TEST_F(TcpSerial, DropIsALostDeviceAndTheReaderEnds) {
  const int threads_before = thread_count();
  ASSERT_NO_FATAL_FAILURE(connect());
  // The reader, and the driver's supervisor that waits for a loss.
  EXPECT_EQ(thread_count(), threads_before + 2);
  const uint8_t last[] = {0x10, 0x03};
  ASSERT_EQ(write(peer, last, sizeof last), 2);
  server_gone();
  wait_lost();
  ASSERT_TRUE(serial_device_lost());
  EXPECT_EQ(receive_from_ring(1, 2, kPatienceMs), std::vector<uint8_t>(last, last + 2))
      << "bytes sent before the drop are still delivered";
  EXPECT_EQ(put_char(1, 0x41), -1);
  int threads = thread_count();
  for (int i = 0; i < kPatienceMs && threads != threads_before + 1; ++i) {
    usleep(1000);
    threads = thread_count();
  }
  EXPECT_EQ(threads, threads_before + 1) << "only the supervisor is left, trying to reconnect";
}

TEST_F(TcpSerial, WritesToAPeerThatHasGoneFailWithoutASignal) {
  // The device alone, without the driver, whose supervisor would close it
  // as soon as the loss is reported.
  char err[kDeviceErrorSize];
  ASSERT_EQ(tcp_device()->open(path.c_str(), &pd, err, sizeof err), 0) << err;
  peer = accept_within(listener, kPatienceMs);
  ASSERT_GE(peer, 0);
  // A reset instead of an orderly close: the next writes fail with EPIPE,
  // which as a signal would end the program.
  const linger hard = {1, 0};
  ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  server_gone();
  wait_lost();
  ASSERT_TRUE(serial_device_lost());
  EXPECT_EQ(tcp_device()->write_byte(0x41, 100), -1);
  tcp_device()->close();
}

// The driver's own reconnect over TCP: the server goes down and comes back
// on the same port, and the line carries on in both directions.
TEST_F(TcpSerial, TheDriverConnectsAgainWhenTheServerIsBack) {
  ASSERT_NO_FATAL_FAILURE(connect());
  const uint32_t back = serial_back_count();
  server_gone();
  wait_lost();
  ASSERT_TRUE(serial_device_lost());
  EXPECT_EQ(put_char(1, 0x41), -1) << "nothing is sent while the server is away";

  int again = port;
  listener = loopback_socket("127.0.0.1", 4, &again);
  ASSERT_GE(listener, 0) << "port " << port << " could not be taken again";
  peer = accept_within(listener, 3 * kPatienceMs);
  ASSERT_GE(peer, 0) << "no new connection";
  for (int i = 0; i < 100 && serial_back_count() == back; ++i) usleep(kPatienceMs * 10);
  EXPECT_EQ(serial_back_count(), back + 1);
  EXPECT_FALSE(serial_device_lost());
  const uint8_t b = 0x7E;
  ASSERT_EQ(write(peer, &b, 1), 1);
  EXPECT_EQ(receive_from_ring(1, 1, kPatienceMs), std::vector<uint8_t>{b});
  ASSERT_EQ(put_char(1, 0x10), 0);
  EXPECT_EQ(read_peer(1), std::vector<uint8_t>{0x10});
}

TEST_F(TcpSerial, ReconnectAfterADropNeverWaitsOutTheTimeLimit) {
  ASSERT_NO_FATAL_FAILURE(connect());
  // The server down: the driver's own attempts are refused until it stops
  // them, and so are these, at once and as often as asked.
  server_gone();
  wait_lost();
  ASSERT_TRUE(serial_device_lost());
  closeserial();

  char err[kDeviceErrorSize];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tcp_device()->open(path.c_str(), &pd, err, sizeof err), -1);
    EXPECT_EQ(std::string(err), path + ": Connection refused");
  }

  // Back on the same port but not answering handshakes: each call returns
  // while the attempt goes on, where a first connection would wait.
  SilentServer server(port);
  ASSERT_GE(server.listener, 0) << "port " << port << " could not be taken again";
  ASSERT_TRUE(server.full);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(tcp_device()->open(path.c_str(), &pd, err, sizeof err), -1);
    EXPECT_EQ(std::string(err), path + ": still connecting");
  }

  // Answering again: the attempt in progress (or a later one) gets through.
  server.empty_queue();
  int opened = -1;
  for (int i = 0; i < 400 && opened != 0; ++i) opened = tcp_device()->open(path.c_str(), &pd, err, sizeof err);
  ASSERT_EQ(opened, 0) << err;
  const int fd = accept_within(server.listener, kPatienceMs);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tcp_device()->write_byte(0x5A, 1000), 0);
  uint8_t b = 0;
  pollfd p = {fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1);
  EXPECT_EQ(read(fd, &b, 1), 1);
  EXPECT_EQ(b, 0x5A);
  tcp_device()->close();
  close(fd);
}

}  // namespace
