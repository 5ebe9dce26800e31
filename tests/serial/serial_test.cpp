#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serial/loopback.h"
#include "serial/serial.h"

namespace {


bool wake_readable() {
  pollfd p = {serial_wake_fd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

std::vector<int> drain(int port = 1) {
  std::vector<int> out;
  for (int b; (b = get_char(port)) >= 0;) out.push_back(b);
  return out;
}

std::vector<int> pattern(int n, int start = 0) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back((start + i) * 7 % 251);
  return v;
}

// Hands `v` to the ring; returns how many bytes it took.
int receive(const std::vector<int>& v) {
  std::vector<uint8_t> bytes(v.begin(), v.end());
  return serial_receive(bytes.data(), static_cast<int>(bytes.size()));
}

// The driver opened on the loopback device with the command line's settings.
class LoopbackSerial : public ::testing::Test {
 protected:
  PORT_DEF pd = {1, 7, 3, 0, 8};

  void SetUp() override {
    loopback_clear();
    serial_use_device(loopback_device());
    serial_set_device(nullptr);
    initsio(&pd);
  }
  void TearDown() override {
    closeserial();
    serial_use_device(nullptr);
    loopback_clear();
    serial_set_reopen_interval(kReopenIntervalMs);
  }
};

// A full ring takes nothing more and says so, so the producer keeps the
// rest: every slot holds a byte, and room comes back as bytes are taken.
TEST_F(LoopbackSerial, FullRingTakesOnlyWhatFitsAndReportsIt) {
  EXPECT_EQ(serial_receive_room(), kSiobufSize);
  EXPECT_EQ(receive(pattern(kSiobufSize + 10)), kSiobufSize);
  EXPECT_EQ(serial_receive_room(), 0);
  EXPECT_EQ(receive({0x11}), 0);
  EXPECT_EQ(get_char(1), pattern(1)[0]);
  EXPECT_EQ(serial_receive_room(), 1);
  EXPECT_EQ(receive({0xAB, 0xCD}), 1);  // one slot was freed: 0xAB fits
  std::vector<int> expect = pattern(kSiobufSize);
  expect.erase(expect.begin());
  expect.push_back(0xAB);
  EXPECT_EQ(drain(), expect);
  EXPECT_EQ(get_char(1), -1);
  EXPECT_FALSE(serial_bytes_waiting());
}

TEST_F(LoopbackSerial, EmptyRingGivesMinusOneAndStaysUsable) {
  EXPECT_EQ(get_char(1), -1);
  EXPECT_EQ(get_char(2), -1);
  receive({0x00, 0xFF});
  EXPECT_EQ(drain(), (std::vector<int>{0x00, 0xFF}));
  EXPECT_EQ(get_char(1), -1);
}

TEST_F(LoopbackSerial, WrapAroundKeepsOrder) {
  // The last 24 slots and then the first 76: the write position passes the
  // end inside one chunk.
  const int before_end = kSiobufSize - 24;
  receive(pattern(before_end));
  EXPECT_EQ(drain(), pattern(before_end));
  receive(pattern(100, before_end));
  EXPECT_EQ(drain(), pattern(100, before_end));
  // After the wrap the ring again holds its full size.
  EXPECT_EQ(receive(pattern(kSiobufSize + 1, 5)), kSiobufSize);
  EXPECT_EQ(drain(), pattern(kSiobufSize, 5));
}

TEST_F(LoopbackSerial, GetCharServesPortsUpToTwoFromTheOneRing) {
  receive({1, 2, 3});
  EXPECT_EQ(get_char(3), -1);
  EXPECT_EQ(get_char(0), 1);
  EXPECT_EQ(get_char(2), 2);
  EXPECT_EQ(get_char(1), 3);
}

TEST_F(LoopbackSerial, PutCharSendsOnlyOnPortsOneAndTwo) {
  EXPECT_EQ(put_char(0, 0x11), -1);
  EXPECT_EQ(put_char(3, 0x22), -1);
  EXPECT_EQ(put_char(-1, 0x33), -1);
  EXPECT_EQ(put_char(1, 0x10), 0);
  EXPECT_EQ(put_char(2, 0x03), 0);
  uint8_t out[8];
  ASSERT_EQ(loopback_sent(out, sizeof out), 2);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[1], 0x03);
}

TEST_F(LoopbackSerial, PutCharReportsARefusedByte) {
  loopback_fail_writes(1);
  EXPECT_EQ(put_char(1, 0x41), -1);
  loopback_fail_writes(0);
  EXPECT_EQ(put_char(1, 0x42), 0);
  uint8_t out[4];
  ASSERT_EQ(loopback_sent(out, sizeof out), 1);
  EXPECT_EQ(out[0], 0x42);
}

TEST_F(LoopbackSerial, LostDeviceWakesOnceAndRefusesBytes) {
  EXPECT_FALSE(serial_device_lost());
  EXPECT_FALSE(wake_readable());
  serial_device_gone();
  EXPECT_TRUE(serial_device_lost());
  EXPECT_TRUE(wake_readable());
  serial_clear_wake();
  serial_device_gone();
  EXPECT_FALSE(wake_readable()) << "a second report must not wake the main flow again";
  EXPECT_EQ(put_char(1, 0x41), -1);
  uint8_t out[4];
  EXPECT_EQ(loopback_sent(out, sizeof out), 0) << "the device must not be touched";
  initsio(&pd);
  EXPECT_FALSE(serial_device_lost());
  EXPECT_EQ(put_char(1, 0x41), 0);
}

// Polls `done` every millisecond for up to five seconds.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 5000 && !done(); ++i) usleep(1000);
  return done();
}

TEST_F(LoopbackSerial, ALostDeviceIsClosedAndOpenedAgainWhenItIsBack) {
  serial_set_reopen_interval(5);
  const uint32_t losses = serial_loss_count(), returns = serial_back_count();
  const int refused = loopback_refused_opens();
  receive({7, 8});
  loopback_fail_open("No such file or directory");
  serial_device_gone();
  EXPECT_TRUE(eventually([] { return !loopback_is_open(); })) << "closed at once";
  EXPECT_EQ(serial_loss_count(), losses + 1);
  EXPECT_FALSE(serial_connected());
  EXPECT_EQ(put_char(1, 0x41), -1);
  // Refused attempts change nothing; the bytes received before stay.
  EXPECT_TRUE(eventually([refused] { return loopback_refused_opens() >= refused + 3; })) << "tried again and again";
  EXPECT_TRUE(serial_device_lost());
  EXPECT_EQ(serial_back_count(), returns);

  loopback_fail_open(nullptr);
  ASSERT_TRUE(eventually([] { return !serial_device_lost(); }));
  EXPECT_TRUE(loopback_is_open());
  EXPECT_TRUE(serial_connected());
  EXPECT_EQ(serial_back_count(), returns + 1);
  EXPECT_EQ(serial_loss_count(), losses + 1);
  EXPECT_EQ(drain(), (std::vector<int>{7, 8}));
  EXPECT_EQ(put_char(1, 0x41), 0);
}

TEST_F(LoopbackSerial, WakeDescriptorFollowsReceivedBytes) {
  ASSERT_GE(serial_wake_fd(), 0);
  receive({0x41});
  EXPECT_TRUE(wake_readable());
  serial_clear_wake();
  EXPECT_FALSE(wake_readable());
  EXPECT_EQ(get_char(1), 0x41);
  closeserial();
  EXPECT_EQ(serial_wake_fd(), -1);
  serial_clear_wake();
}

TEST_F(LoopbackSerial, InitsioWhileOpenReopensWithAnEmptyRing) {
  receive({1, 2, 3});
  pd.port = 2;
  pd.baud_code = 9;
  initsio(&pd);
  EXPECT_TRUE(loopback_is_open());
  EXPECT_EQ(loopback_settings()->port, 2);
  EXPECT_EQ(loopback_settings()->baud_code, 9);
  EXPECT_EQ(get_char(2), -1);
  receive({4});
  EXPECT_EQ(get_char(2), 4);
}

TEST_F(LoopbackSerial, CloseReleasesTheDeviceAndIsHarmlessTwice) {
  closeserial();
  EXPECT_FALSE(loopback_is_open());
  EXPECT_EQ(put_char(1, 0x41), -1);
  closeserial();
  EXPECT_FALSE(serial_device_lost());
}

// A producer thread hands bytes over as a device's reader does: it gives
// what fits and waits for room when the ring is full. The consumer first
// leaves the ring full for a while, then takes bytes in bursts; every byte
// must come out, in order, and nothing may be lost while the ring is full.
TEST_F(LoopbackSerial, ProducerWaitingForRoomDeliversEveryByteInOrder) {
  constexpr int kTotal = 3 * kSiobufSize + 12345;
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::atomic<int> sent{0};
  std::atomic<bool> stopped{false};
  std::thread producer([&] {
    uint8_t chunk[1000];
    while (sent.load() < kTotal) {
      if (serial_receive_room() == 0 && !serial_wait_for_room(stop[0])) {
        stopped = true;
        return;
      }
      const int n = std::min(static_cast<int>(sizeof chunk), kTotal - sent.load());
      for (int i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>((sent.load() + i) % 253);
      // Only the part that fitted counts as handed over; the rest is sent again.
      sent += serial_receive(chunk, n);
    }
  });
  // The ring fills and the producer then waits: it gives no more than fits.
  // The producer counts a chunk after the ring took it, so the count is
  // waited for too.
  while (serial_receive_room() > 0 || sent.load() < kSiobufSize) std::this_thread::yield();
  EXPECT_EQ(sent.load(), kSiobufSize);

  int mismatches = 0;
  for (int got = 0; got < kTotal;) {
    const int b = get_char(1);
    if (b < 0) {
      std::this_thread::yield();
      continue;
    }
    if (b != got % 253) ++mismatches;
    ++got;
  }
  producer.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(get_char(1), -1);
  EXPECT_FALSE(stopped.load());

  // A producer waiting at a full ring ends when its stop descriptor is readable.
  while (serial_receive(reinterpret_cast<const uint8_t*>("x"), 1) == 1) {
  }
  std::thread waiter([&] { stopped = serial_wait_for_room(stop[0]) == 0; });
  ASSERT_EQ(write(stop[1], "s", 1), 1);
  waiter.join();
  EXPECT_TRUE(stopped.load());
  close(stop[0]);
  close(stop[1]);
}

TEST(SerialDevicePath, DefaultsOverrideAndOverlongPaths) {
  serial_set_device(nullptr);
  EXPECT_STREQ(serial_device_path(1), "/dev/ttyS0");
  EXPECT_STREQ(serial_device_path(2), "/dev/ttyS1");
  EXPECT_STREQ(serial_device_path(0), "");
  EXPECT_STREQ(serial_device_path(3), "");

  EXPECT_EQ(serial_set_device("/dev/ttyUSB0"), 0);
  EXPECT_STREQ(serial_device_path(1), "/dev/ttyUSB0");
  EXPECT_STREQ(serial_device_path(2), "/dev/ttyUSB0");

  const std::string longest(kDevicePathSize - 1, 'a');
  EXPECT_EQ(serial_set_device(longest.c_str()), 0);
  EXPECT_EQ(serial_device_path(1), longest);
  const std::string too_long(kDevicePathSize, 'b');
  EXPECT_NE(serial_set_device(too_long.c_str()), 0);
  EXPECT_EQ(serial_device_path(1), longest) << "a refused path leaves the setting unchanged";

  EXPECT_EQ(serial_set_device(""), 0);
  EXPECT_STREQ(serial_device_path(1), "/dev/ttyS0");
}

}  // namespace
