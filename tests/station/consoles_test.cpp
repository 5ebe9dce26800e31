// Consoles attached to the station: each sees the receiver's stream from the
// start of the next packet, commands reach the receiver as whole packets
// only, and a console that falls behind is dropped without holding up the
// others.

#include "station/consoles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>

#include "protocol/unpack.h"
#include "station/station_fixture.h"

namespace {

// Time reports with their stuffed DLEs: a time of week whose float has a
// 0x10 byte.
const std::string kP1 = packet(0x41, {0x48, 0x10, 0x00, 0x00, 0x04, 0x6B, 0x41, 0x90, 0x00, 0x00});
const std::string kP2 = packet(0x46, {0x00, 0x00});
const std::string kP3 = packet(0x8F, {0x20, 0x10, 0x10, 0x03, 0x10, 0x05});
const std::string kP4 = packet(
    0x6D, {0x04, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00});

TEST_F(StationOnPty, EachConsoleSeesTheStreamFromTheStartOfTheNextPacket) {
  start();
  CONSOLE_CLIENT a = attach(rw_port);
  receiver_sends("$GPxxx stray text" + std::string("\x10\x03", 2) + kP1 + kP2);
  std::string got_a;
  // The NMEA-looking text begins a sentence, where a console may begin too.
  const std::string want_a = "$GPxxx stray text" + std::string("\x10\x03", 2) + kP1 + kP2;
  ASSERT_TRUE(read_until(a.fd, &got_a, want_a.size())) << got_a.size();
  EXPECT_EQ(got_a, want_a);

  // B connects inside kP3, right before a stuffed DLE pair, which must not
  // pass for the start of a packet.
  const size_t cut = kP3.find("\x10\x10");
  ASSERT_NE(cut, std::string::npos);
  receiver_sends(kP3.substr(0, cut));
  got_a.clear();
  ASSERT_TRUE(read_until(a.fd, &got_a, cut));
  CONSOLE_CLIENT b = attach(ro_port);
  receiver_sends(kP3.substr(cut) + kP4);
  std::string got_b;
  ASSERT_TRUE(read_until(a.fd, &got_a, kP3.size() + kP4.size()));
  ASSERT_TRUE(read_until(b.fd, &got_b, kP4.size()));
  EXPECT_EQ(got_a, kP3 + kP4);
  EXPECT_EQ(got_b, kP4);
}

// What reaches the receiver from the consoles, read from the master side
// until the marker packet `marker` has come; the bytes before it.
std::string receiver_gets_until(int master, const std::string& marker) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end)
    read_until(master, &got, got.size() + 1, 0.1);
  const size_t at = got.find(marker);
  return at == std::string::npos ? "(marker missing) " + got : got.substr(0, at);
}

TEST_F(StationOnPty, ConsolesReachTheReceiverWithWholePacketsOnly) {
  start();
  const std::string endless = std::string("\x10\x8E", 2) + std::string(1000, 'x');
  const struct {
    const char* name;
    bool read_only;
    std::string sent;
    bool leaves;  // the console closes after sending
    std::string want;
  } cases[] = {
      {"garbage", false, "hello\x03\x7F plain text", false, ""},
      {"a whole packet", false, packet(0x21, {}), false, packet(0x21, {})},
      {"a packet among garbage", false, "abc" + packet(0x1F, {}) + "def", false, packet(0x1F, {})},
      {"stuffed data", false, packet(0x8E, {0x10, 0x03, 0x10}), false, packet(0x8E, {0x10, 0x03, 0x10})},
      {"an endless packet", false, endless + packet(0x21, {}), false, packet(0x21, {})},
      {"a DLE ETX alone", false, std::string("\x10\x03\x10\x03", 4), false, ""},
      {"leaving inside a packet", false, std::string("\x10\x8E\x01\x02", 4), true, ""},
      {"a read-only console", true, packet(0x21, {}), false, ""},
  };
  CONSOLE_CLIENT marker_console = attach(rw_port);
  uint8_t n = 0;
  for (const auto& c : cases) {
    CONSOLE_CLIENT k = attach(c.read_only ? ro_port : rw_port);
    ASSERT_TRUE(write_all(k.fd, c.sent)) << c.name;
    if (c.leaves) {
      leave(&k);
      ASSERT_NE(station->wait_for("console " + k.name + " left"), std::string::npos) << c.name;
    } else {
      // The station reads a console's bytes before another console's
      // that come later on the same turn only if they were there first;
      // a short pause orders them.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string marker = packet(0x1C, {++n});
    ASSERT_TRUE(write_all(marker_console.fd, marker));
    EXPECT_EQ(receiver_gets_until(pty.master, marker), c.want) << c.name;
  }
  // What consoles send never reaches the log, which holds the receiver's
  // bytes alone (none here).
  EXPECT_EQ(station->stop(), 0);
  EXPECT_EQ(logged(), "");
}

TEST_F(StationOnPty, PacketsOfTwoConsolesNeverInterleave) {
  start();
  CONSOLE_CLIENT a = attach(rw_port);
  CONSOLE_CLIENT b = attach(rw_port);
  const std::string pa = packet(0xBB, {0x00, 0x01, 0x02, 0x03});
  const std::string pb = packet(0x3C, {0x07});
  ASSERT_TRUE(write_all(a.fd, pa.substr(0, 3)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(write_all(b.fd, pb));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(write_all(a.fd, pa.substr(3)));
  std::string got;
  ASSERT_TRUE(read_until(pty.master, &got, pa.size() + pb.size()));
  EXPECT_EQ(got, pb + pa);
}

// A flood from a console: what reaches the receiver is exactly the whole
// packets that the framing finds in it, re-sent, and nothing else.
TEST_F(StationOnPty, AFloodOfBytesReachesTheReceiverAsItsWholePacketsOnly) {
  constexpr size_t kFloodBytes = 100u << 20;
  start();
  CONSOLE_CLIENT k = attach(rw_port);
  // A fixed pseudo-random stream: packets begin at its DLEs and mostly
  // break off, now and then one ends.
  std::string flood(kFloodBytes, '\0');
  uint32_t x = 12345;
  for (char& ch : flood) {
    x = x * 1103515245u + 12345u;
    ch = static_cast<char>(x >> 23);
  }
  std::string want;
  int packets = 0;
  ROWAPKT f{};
  for (char ch : flood) {
    rowa_input_proc(&f, static_cast<uint8_t>(ch));
    if (f.status != PS_COMPLETE) continue;
    want += packet(f.code, std::vector<uint8_t>(f.buf, f.buf + f.len));
    ++packets;
    f.status = PS_OUTSIDE;
  }
  ASSERT_GT(packets, 100);
  std::string got;
  // The receiver's own stream goes on meanwhile and reaches the log alone.
  const std::string time_report = packet(0x41, {0x48, 0x10, 0x00, 0x00, 0x04, 0x6B, 0x41, 0x90, 0x00, 0x00});
  receiver_sends(time_report);
  std::thread reader([&] { read_until(pty.master, &got, want.size(), 120.0); });
  ASSERT_TRUE(write_all(k.fd, flood));
  reader.join();
  receiver_sends(time_report);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  // Written out within a quarter second.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (logged().size() < 2 * time_report.size() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(logged(), time_report + time_report);
  EXPECT_EQ(station->stop(), 0);
}

TEST_F(StationOnPty, ConsolesBeyondTheLimitAreRefusedPolitely) {
  start({"--max-consoles=2"});
  attach(rw_port);
  attach(ro_port);
  const int third = connect_loopback(rw_port);
  std::string said;
  read_until(third, &said, 200, 5.0);
  EXPECT_EQ(said, "rowastation: 2 consoles are attached, the most it serves; try again later\r\n");
  close(third);
  EXPECT_NE(station->wait_for("refused: 2 consoles are attached already"), std::string::npos) << station->messages();
}

// A console stopped for a while is dropped once its queue is full, and the
// other consoles get every byte meanwhile. The receiver streams at about
// 1 MB/s, so the stopped console's queue and kernel buffers overflow within
// the stop; how long the stop lasts is a parameter, not the point.
TEST_F(StationOnPty, AStoppedConsoleIsDroppedWhileTheOthersGetEverything) {
  constexpr double kStopSeconds = 3.0;
  constexpr size_t kStreamBytes = 4u << 20;
  constexpr size_t kPieceBytes = 16384;
  start({"--console-queue=65536"});
  CONSOLE_CLIENT fast = attach(rw_port);
  const pid_t stopped = fork();
  if (stopped == 0) {
    const int fd = connect_loopback(ro_port);
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    _exit(0);
  }
  ASSERT_NE(station->wait_for("(read-only)"), std::string::npos);
  kill(stopped, SIGSTOP);
  std::string stream;
  while (stream.size() < kStreamBytes) stream += kP1 + kP2 + kP3 + kP4;
  std::string got;
  std::thread reader([&] { read_until(fast.fd, &got, stream.size(), 60.0); });
  const auto began = std::chrono::steady_clock::now();
  for (size_t at = 0; at < stream.size(); at += kPieceBytes) {
    receiver_sends(stream.substr(at, kPieceBytes));
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    if (std::chrono::steady_clock::now() - began > std::chrono::duration<double>(kStopSeconds)) kill(stopped, SIGCONT);
  }
  kill(stopped, SIGCONT);
  reader.join();
  EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size();
  const std::string& said = station->messages();
  EXPECT_EQ(said.find("dropped: it fell more than 65536 bytes behind"), said.rfind("dropped")) << said;
  EXPECT_NE(said.find("dropped"), std::string::npos) << said;
  EXPECT_EQ(said.find("console " + fast.name + " dropped"), std::string::npos) << said;
  // The dropped console's connection ends, so its reader ends too.
  int st = 0;
  EXPECT_EQ(waitpid(stopped, &st, 0), stopped);
  // And the log has all of it: the stream begins with a time report, so
  // its one file opens with the first byte.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (logged().size() < stream.size() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(logged() == stream) << logged().size() << " of " << stream.size();
}

// Out of descriptors, the station says so and leaves its listeners alone
// for a moment instead of retrying at once; once descriptors are free again
// consoles attach as before and get the stream.
TEST_F(StationOnPty, RunningOutOfDescriptorsIsSaidOnceAndPassesOver) {
  start({"--max-consoles=32"}, {}, 24);
  std::vector<int> fds;
  for (int i = 0; i < 24; ++i) fds.push_back(connect_loopback(rw_port));
  ASSERT_NE(station->wait_for("cannot take a console: Too many open files"), std::string::npos) << station->messages();
  for (int fd : fds) close(fd);
  CONSOLE_CLIENT late = attach(rw_port);
  receiver_sends(kP2);
  std::string got;
  EXPECT_TRUE(read_until(late.fd, &got, kP2.size()));
  EXPECT_EQ(got, kP2);
}

}  // namespace
