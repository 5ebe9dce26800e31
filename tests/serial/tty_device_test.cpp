// The terminal device on a real pseudo-terminal: the master side plays the
// receiver.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "ring_reader.h"
#include "serial/line_settings.h"
#include "serial/serial.h"
#include "serial/tty_attrs.h"

namespace {

// Bounds every wait so a broken driver fails the test instead of hanging it.
constexpr int kPatienceMs = 5000;

class PtySerial : public ::testing::Test {
 protected:
  PTY_PAIR pty;
  PORT_DEF pd = {1, 7, 3, 0, 8};

  void SetUp() override {
    ASSERT_TRUE(pty_open(&pty));
    serial_use_device(nullptr);
    ASSERT_EQ(serial_set_device(pty.device), 0);
  }
  void TearDown() override {
    closeserial();
    serial_set_device(nullptr);
    pty_close_master(&pty);
  }

  std::vector<uint8_t> receive(size_t want) { return receive_from_ring(pd.port, want, kPatienceMs); }

  std::vector<uint8_t> read_master(size_t want) {
    std::vector<uint8_t> got;
    uint8_t buf[512];
    while (got.size() < want) {
      pollfd p = {pty.master, POLLIN, 0};
      if (poll(&p, 1, kPatienceMs) != 1) break;
      const ssize_t n = read(pty.master, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
};

std::vector<uint8_t> all_byte_values() {
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

TEST_F(PtySerial, EveryByteValuePassesUnchangedInBothDirections) {
  initsio(&pd);
  // Control characters (CR, Ctrl-C, XOFF, DLE, ...) would be translated,
  // swallowed or echoed on a line that is not raw.
  const std::vector<uint8_t> bytes = all_byte_values();
  ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(receive(bytes.size()), bytes);

  for (uint8_t b : bytes) ASSERT_EQ(put_char(1, b), 0) << int(b);
  EXPECT_EQ(read_master(bytes.size()), bytes);
  pollfd p = {pty.master, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing may be echoed back";
}

TEST_F(PtySerial, InputPendingBeforeSetUpIsDiscarded) {
  const char stale[] = "stale";
  ASSERT_EQ(write(pty.master, stale, 5), 5);
  initsio(&pd);
  const uint8_t marker = 0x7E;
  ASSERT_EQ(write(pty.master, &marker, 1), 1);
  EXPECT_EQ(receive(1), std::vector<uint8_t>{marker});
  EXPECT_EQ(get_char(1), -1);
}

const speed_t kSpeedOfCode[] = {B75, B150, B300, B600, B1200, B2400, B4800, B9600, B19200, B38400};

struct LineCase {
  const char* name;
  PORT_DEF pd;
  tcflag_t size, parity, stop;
  speed_t speed;
};

// Attributes of a device left cooked by its previous user, with every bit
// set that a raw line at the wanted frame must not have.
termios cooked_attrs() {
  termios t{};
  t.c_iflag = ICRNL | INLCR | IGNCR | ISTRIP | INPCK | IXON | IXOFF | IXANY | PARMRK | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cflag = CS6 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  cfsetspeed(&t, B115200);
  return t;
}

TEST(TtyLineAttrs, FrameSpeedAndRawLine) {
  const LineCase cases[] = {
      {"9600 8 odd 2", {1, 7, 3, 1, 8}, CS8, PARENB | PARODD, CSTOPB, B9600},
      {"9600 8 odd 1", {1, 7, 3, 0, 8}, CS8, PARENB | PARODD, 0, B9600},
      {"38400 5 even 1", {2, 9, 0, 0, 24}, CS5, PARENB, 0, B38400},
      {"75 7 none 2", {1, 0, 2, 1, 0}, CS7, 0, CSTOPB, B75},
      {"4800 6 none 1", {2, 6, 1, 0, 0}, CS6, 0, 0, B4800},
      {"19200 8 none 1", {1, 8, 3, 0, 0}, CS8, 0, 0, B19200},
      {"57600 8 none 1", {1, 10, 3, 0, 0}, CS8, 0, 0, B57600},
      {"115200 8 odd 1", {2, 11, 3, 0, 8}, CS8, PARENB | PARODD, 0, B115200},
      {"230400 7 even 2", {1, 12, 2, 1, 24}, CS7, PARENB, CSTOPB, B230400},
  };
  for (const auto& c : cases) {
    termios t = cooked_attrs();
    ASSERT_EQ(tty_line_attrs(&c.pd, &t), 0) << c.name;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.name;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.name;
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.name;
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL)) << c.name;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.name;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.name;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.name;
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | IXON | IXOFF | IXANY | PARMRK), 0u) << c.name;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.name;
    EXPECT_EQ(t.c_cc[VMIN], 1) << c.name;
    EXPECT_EQ(t.c_cc[VTIME], 0) << c.name;
  }
}

TEST(TtyLineAttrs, CodesOutsideTheTablesLeaveTheAttributesAlone) {
  const struct {
    const char* name;
    PORT_DEF pd;
  } cases[] = {
      {"speed code 13", {1, 13, 3, 0, 8}}, {"speed code -1", {1, -1, 3, 0, 8}},
      {"databits 4", {1, 7, 4, 0, 8}},     {"databits -1", {1, 7, -1, 0, 8}},
      {"stopbits 2", {1, 7, 3, 2, 8}},     {"parity 16", {1, 7, 3, 0, 16}},
  };
  for (const auto& c : cases) {
    termios t = cooked_attrs();
    EXPECT_EQ(tty_line_attrs(&c.pd, &t), -1) << c.name;
    EXPECT_EQ(t.c_cflag, cooked_attrs().c_cflag) << c.name;
    EXPECT_EQ(t.c_lflag, cooked_attrs().c_lflag) << c.name;
  }
}

// Whatever the device was left with, the line holds only what the port
// definition asks for.
TEST(TtyLineAttrs, NothingOfTheOldAttributesIsKept) {
  const LineCase cases[] = {
      {"9600 8 odd 1", {1, 7, 3, 0, 8}, CS8, PARENB | PARODD, 0, B9600},
      {"4800 7 none 2", {2, 6, 2, 1, 0}, CS7, 0, CSTOPB, B4800},
  };
  for (const auto& c : cases) {
    termios t;
    std::memset(&t, 0xFF, sizeof t);
    ASSERT_EQ(tty_line_attrs(&c.pd, &t), 0) << c.name;
    EXPECT_EQ(t.c_cflag & ~CBAUD, c.size | c.parity | c.stop | CREAD | CLOCAL) << c.name;
    EXPECT_EQ(t.c_iflag, 0u) << c.name;
    EXPECT_EQ(t.c_oflag, 0u) << c.name;
    EXPECT_EQ(t.c_lflag, 0u) << c.name;
    EXPECT_EQ(t.c_line, 0) << c.name;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.name;
  }
}

TEST(TtyPermissionHint, GroupAdviceOnlyWhereTheGroupMayUseTheDevice) {
  const group* dialout = getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  const struct {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const char* text;
  } cases[] = {
      {"0660 root:dialout", 0, dialout->gr_gid, S_IFCHR | 0660,
       "/dev/ttyS0: Permission denied; the device belongs to group 'dialout': join it with "
       "'sudo usermod -aG dialout $USER', then log in again"},
      {"0600 root:root", 0, 0, S_IFCHR | 0600,
       "/dev/ttyS0: Permission denied; the device belongs to root:root with mode 0600: an administrator "
       "must grant access, for example with a udev rule"},
      // Read alone is no use to a program that also sends.
      {"0640 root:dialout", 0, dialout->gr_gid, S_IFCHR | 0640,
       "/dev/ttyS0: Permission denied; the device belongs to root:dialout with mode 0640: an administrator "
       "must grant access, for example with a udev rule"},
  };
  for (const auto& c : cases) {
    struct stat st = {};
    st.st_uid = c.uid;
    st.st_gid = c.gid;
    st.st_mode = c.mode;
    char err[512];
    EXPECT_EQ(tty_permission_hint("/dev/ttyS0", EACCES, &st, err, sizeof err), -1) << c.name;
    EXPECT_STREQ(err, c.text) << c.name;
  }
}

// A pseudo-terminal keeps the speed, the stop bits, the odd-parity bit and
// the raw line, but always reports 8 bits without parity enabled.
TEST_F(PtySerial, DeviceKeepsTheSettingsAPseudoTerminalCanHold) {
  const LineCase cases[] = {
      {"9600 8 odd 2", {1, 7, 3, 1, 8}, CS8, PARODD, CSTOPB, B9600},
      {"38400 8 even 1", {2, 9, 3, 0, 24}, CS8, 0, 0, B38400},
      {"75 8 none 2", {1, 0, 3, 1, 0}, CS8, 0, CSTOPB, B75},
  };
  for (const auto& c : cases) {
    PORT_DEF p = c.pd;
    initsio(&p);
    termios t;
    // On a pseudo-terminal the master's attributes are the slave's.
    ASSERT_EQ(tcgetattr(pty.master, &t), 0) << c.name;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.name;
    EXPECT_EQ(t.c_cflag & PARODD, c.parity) << c.name;
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.name;
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL)) << c.name;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.name;
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u) << c.name;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.name;
  }
}

// The line as written on the command line (--line of either program) leads
// to that speed on the device.
TEST_F(PtySerial, LineSettingsTextReachesTheDevicesSpeed) {
  const struct {
    const char* text;
    speed_t speed;
  } cases[] = {
      {"9600,8,O,1", B9600}, {"57600,8,N,1", B57600}, {"115200,8,N,1", B115200}, {"230400,8,N,2", B230400},
      {"1200,8,N,1", B1200},
  };
  for (const auto& c : cases) {
    PORT_DEF p = {1, -1, -1, -1, -1};
    ASSERT_TRUE(parse_line_settings(c.text, &p)) << c.text;
    SIO_ERROR error{};
    ASSERT_TRUE(initsio(&p, &error)) << c.text << ": " << error.message << ' ' << error.detail;
    termios t;
    ASSERT_EQ(tcgetattr(pty.master, &t), 0) << c.text;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.text;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.text;
  }
}

// A run killed while the port was open leaves the pseudo-terminal raw with
// the odd-parity bit but without parity enabled; the kernel refuses a
// request that changes nothing it can hold. The next run opens it all the
// same, and gives the left-over settings back at the close.
TEST_F(PtySerial, OpensOverTheSettingsAKilledRunLeft) {
  const struct {
    const char* name;
    PORT_DEF left, now;
    tcflag_t parity;  // what the device holds of the parity bits
  } cases[] = {
      {"8-O-1 over 8-O-1", {1, 7, 3, 0, 8}, {1, 7, 3, 0, 8}, PARODD},
      {"8-E-1 over 8-N-1 at the same speed", {1, 7, 3, 0, 0}, {1, 7, 3, 0, 24}, 0},
      {"8-O-2 over 8-O-2", {1, 7, 3, 1, 8}, {1, 7, 3, 1, 8}, PARODD},
      {"8-N-1 over 8-O-1", {1, 7, 3, 0, 8}, {1, 7, 3, 0, 0}, 0},
      {"8-O-1 at 4800 over 8-O-1 at 9600", {1, 7, 3, 0, 8}, {1, 6, 3, 0, 8}, PARODD},
  };
  for (const auto& c : cases) {
    // A new pseudo-terminal for each, which takes any left-over state.
    pty_close_master(&pty);
    ASSERT_TRUE(pty_open(&pty)) << c.name;
    termios left;
    ASSERT_EQ(tcgetattr(pty.master, &left), 0) << c.name;
    ASSERT_EQ(tty_line_attrs(&c.left, &left), 0) << c.name;
    ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &left), 0) << c.name;
    ASSERT_EQ(tcgetattr(pty.master, &left), 0) << c.name;
    ASSERT_EQ(left.c_cflag & PARENB, 0u) << c.name << ": a pseudo-terminal holds no parity";

    char err[kDeviceErrorSize] = "";
    ASSERT_EQ(tty_device()->open(pty.device, &c.now, err, sizeof err), 0) << c.name << ": " << err;
    termios t;
    ASSERT_EQ(tcgetattr(pty.master, &t), 0) << c.name;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.name;
    EXPECT_EQ(cfgetospeed(&t), kSpeedOfCode[c.now.baud_code]) << c.name;
    const uint8_t b = 0x5A;
    EXPECT_EQ(tty_device()->write_byte(b, kPatienceMs), 0) << c.name;
    EXPECT_EQ(read_master(1), std::vector<uint8_t>{b}) << c.name;
    tty_device()->close();

    termios after;
    ASSERT_EQ(tcgetattr(pty.master, &after), 0) << c.name;
    EXPECT_EQ(after.c_cflag, left.c_cflag) << c.name;
  }
}

TEST_F(PtySerial, CloseRestoresSettingsAndUnlocks) {
  termios before;
  ASSERT_EQ(tcgetattr(pty.master, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u) << "a new pseudo-terminal starts in canonical mode";
  initsio(&pd);
  closeserial();
  termios after;
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);

  const int fd = open(pty.device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << "exclusive use must end with the close";
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock must end with the close";
  close(fd);
  EXPECT_EQ(serial_wake_fd(), -1);
}

TEST_F(PtySerial, PutCharGivesUpWhenTheDeviceTakesNoMore) {
  initsio(&pd);
  // Nobody reads the master, so the output queue fills; the byte that does
  // not fit is refused after the bounded wait.
  int sent = 0;
  while (sent < (1 << 22) && put_char(1, 0x55) == 0) ++sent;
  EXPECT_GT(sent, 0);
  ASSERT_LT(sent, 1 << 22) << "the device never refused a byte";
  EXPECT_FALSE(serial_device_lost());

  ASSERT_EQ(fcntl(pty.master, F_SETFL, O_NONBLOCK), 0);
  uint8_t buf[4096];
  while (read(pty.master, buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(put_char(1, 0x55), 0) << "the device takes bytes again once drained";
}

TEST_F(PtySerial, ClosedOtherEndMarksTheDeviceLostAndEndsTheReader) {
  const int threads_before = thread_count();
  initsio(&pd);
  // The reader, and the driver's supervisor that waits for a loss.
  EXPECT_EQ(thread_count(), threads_before + 2);
  EXPECT_FALSE(serial_device_lost());

  pty_close_master(&pty);
  pollfd p = {serial_wake_fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1);
  EXPECT_TRUE(serial_device_lost());
  EXPECT_EQ(put_char(1, 0x41), -1);
  EXPECT_EQ(get_char(1), -1);

  // The reader ends on its own instead of spinning on the hang-up.
  // The pseudo-terminal is gone for good, so only the supervisor is left,
  // trying to open it again.
  int threads = thread_count();
  for (int i = 0; i < kPatienceMs && threads != threads_before + 1; ++i) {
    usleep(1000);
    threads = thread_count();
  }
  EXPECT_EQ(threads, threads_before + 1);

  closeserial();
  EXPECT_EQ(thread_count(), threads_before);
  EXPECT_FALSE(serial_device_lost());
  EXPECT_EQ(serial_wake_fd(), -1);
}

TEST_F(PtySerial, ReopenAfterLossWorksOnANewDevice) {
  initsio(&pd);
  pty_close_master(&pty);
  pollfd p = {serial_wake_fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1);
  ASSERT_TRUE(serial_device_lost());

  ASSERT_TRUE(pty_open(&pty));
  ASSERT_EQ(serial_set_device(pty.device), 0);
  initsio(&pd);
  EXPECT_FALSE(serial_device_lost());
  const uint8_t b = 0x10;
  ASSERT_EQ(write(pty.master, &b, 1), 1);
  EXPECT_EQ(receive(1), std::vector<uint8_t>{b});
}

// Polls `done` every millisecond; false when it is still false after kPatienceMs.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < kPatienceMs && !done(); ++i) usleep(1000);
  return done();
}

// Unplugged and plugged in again under the same name: the driver opens the
// new device with the settings in use, a change made while it was away
// included, and with the input that waited there discarded.
TEST_F(PtySerial, LostDeviceBehindALinkIsReopenedWithTheSettingsInUse) {
  initsio(&pd);
  const uint32_t losses = serial_loss_count(), returns = serial_back_count();

  pty_close_master(&pty);
  ASSERT_TRUE(eventually([] { return serial_device_lost() != 0; }));
  EXPECT_EQ(serial_loss_count(), losses + 1);
  EXPECT_EQ(put_char(1, 0x41), -1);

  // New settings while it is away (Tab, or the receiver port dialog): no
  // error, the wait goes on, and the loss is not counted again.
  PORT_DEF changed = {1, 6, 3, 1, 0};  // 4800 baud, 2 stop bits
  initsio(&changed);
  EXPECT_TRUE(serial_device_lost());
  EXPECT_EQ(serial_loss_count(), losses + 1);

  PTY_PAIR again;
  ASSERT_TRUE(pty_open(&again));
  // Raw, so the waiting input is not echoed back to the master.
  termios raw;
  ASSERT_EQ(tcgetattr(again.master, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(again.master, TCSANOW, &raw), 0);
  ASSERT_EQ(write(again.master, "stale", 5), 5);
  // Plugged in under the name the driver was given, once the stale input
  // waits there.
  ASSERT_TRUE(pty_point_link(pty.device, again.slave));
  ASSERT_TRUE(eventually([] { return serial_device_lost() == 0; }));
  EXPECT_EQ(serial_back_count(), returns + 1);

  termios t;
  ASSERT_EQ(tcgetattr(again.master, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

  const uint8_t after[] = {0x10, 0x45};
  ASSERT_EQ(write(again.master, after, sizeof after), 2);
  EXPECT_EQ(receive(2), std::vector<uint8_t>(after, after + 2)) << "input that waited before the reopen is gone";
  ASSERT_EQ(put_char(1, 0x5A), 0);
  uint8_t b = 0;
  pollfd p = {again.master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kPatienceMs), 1);
  EXPECT_EQ(read(again.master, &b, 1), 1);
  EXPECT_EQ(b, 0x5A);
  closeserial();
  pty_close_master(&again);
}

// Bytes received before the loss stay in the ring for the main flow, and
// the device's lock is given back at once.
TEST_F(PtySerial, ALossKeepsTheBytesReceivedAndGivesTheLockBack) {
  // Held open by the test from before, so the device lives on after the
  // hang-up and its lock can be looked at.
  const int held = open(pty.device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  initsio(&pd);
  ASSERT_NE(flock(held, LOCK_EX | LOCK_NB), 0) << "the driver holds the lock";
  const uint8_t before[] = {1, 2, 3};
  ASSERT_EQ(write(pty.master, before, sizeof before), 3);
  ASSERT_TRUE(eventually([] { return serial_receive_room() == kSiobufSize - 3; }));

  pty_close_master(&pty);
  ASSERT_TRUE(eventually([] { return serial_device_lost() != 0; }));
  EXPECT_TRUE(eventually([held] { return flock(held, LOCK_EX | LOCK_NB) == 0; }));
  EXPECT_EQ(receive(3), std::vector<uint8_t>(before, before + 3));
  close(held);
}

}  // namespace

// The main flow stalls with the ring full: the reader stops taking bytes
// from the device, so they wait in the kernel and the writer waits, and
// once the main flow drains the ring every byte arrives, in order.
std::vector<uint8_t> drained;

// At the end of a session the drain takes what the full ring holds and what
// waits in the kernel behind it, in the order it came.
TEST_F(PtySerial, DrainTakesTheRingAndWhatTheDeviceHasReady) {
  initsio(&pd);
  ASSERT_EQ(fcntl(pty.master, F_SETFL, O_NONBLOCK), 0);
  std::vector<uint8_t> sent;
  const auto fill = [&] {
    for (;;) {
      uint8_t chunk[4096];
      for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<uint8_t>((sent.size() + i) * 131 / 7);
      const ssize_t n = write(pty.master, chunk, sizeof chunk);
      if (n <= 0) return;
      sent.insert(sent.end(), chunk, chunk + n);
    }
  };
  // The reader takes what the kernel holds until the ring is full; then what
  // the kernel takes stays there.
  ASSERT_TRUE(eventually([&] {
    fill();
    return serial_receive_room() == 0;
  }));
  fill();
  ASSERT_GT(sent.size(), static_cast<size_t>(kSiobufSize)) << "the device holds bytes behind the full ring";
  drained.clear();
  serial_drain([](const uint8_t* bytes, size_t n) { drained.insert(drained.end(), bytes, bytes + n); });
  EXPECT_EQ(drained.size(), sent.size());
  EXPECT_TRUE(drained == sent);
  EXPECT_EQ(get_char(1), -1);
}

TEST_F(PtySerial, FullRingHoldsTheRestInTheKernelAndLosesNothing) {
  initsio(&pd);
  std::vector<uint8_t> sent(8 * kSiobufSize);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 131 + i / 251);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    size_t off = 0;
    while (off < sent.size()) {
      const ssize_t n = write(pty.master, sent.data() + off, sent.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    written = off == sent.size();
  });
  for (int waited = 0; serial_receive_room() > 0 && waited < kPatienceMs; waited += 10) usleep(10000);
  ASSERT_EQ(serial_receive_room(), 0);
  // The ring and the kernel's buffers together hold far less than was sent.
  EXPECT_FALSE(written.load());
  const std::vector<uint8_t> got = receive(sent.size());
  writer.join();
  EXPECT_TRUE(written.load());
  ASSERT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}
