// The device list on a fake file system root: /dev, /sys/class/tty, the
// lock files and /proc as the kernel and udev lay them out.

#include "serial/device_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class DeviceList : public ::testing::Test {
 protected:
  void file(const std::string& name, const std::string& text = "") {
    fs::create_directories(fs::path(root() + name).parent_path());
    std::ofstream(root() + name) << text;
  }
  void uart(const std::string& tty, int type) {
    fs::create_directories(root() + "/sys/class/tty/" + tty + "/device");
    file("/sys/class/tty/" + tty + "/type", std::to_string(type) + "\n");
  }
  void by_id(const std::string& name, const std::string& target) {
    fs::create_directories(root() + "/dev/serial/by-id");
    fs::create_symlink(target, root() + "/dev/serial/by-id/" + name);
  }
  std::string listed() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    print_serial_devices(f, root().c_str());
    std::fclose(f);
    std::string s(text, size);
    free(text);
    return s;
  }
  std::string root() const { return dir_.path(); }

  ScratchDir dir_{ScratchDir::kStayOutside};
};

TEST_F(DeviceList, ByIdNamesThenAdaptersThenPortsWithAUart) {
  for (const char* d : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyUSBx", "ttyACM0", "ttyS0", "ttyS1", "ttyS3", "ttyS10",
                        "ttyAMA0", "tty1", "null"})
    file(std::string("/dev/") + d);
  uart("ttyS0", 4);
  uart("ttyS1", 0);   // a port without a UART behind it
  uart("ttyS10", 4);  // ttyS3 has no entry in /sys at all
  by_id("usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB2");
  by_id("usb-Arduino_Uno-if00", "../../ttyACM0");
  by_id("usb-gone-if00", "../../ttyUSB7");  // dangling: the adapter was pulled

  EXPECT_EQ(listed(),
            "/dev/serial/by-id/usb-Arduino_Uno-if00 -> /dev/ttyACM0\n"
            "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> /dev/ttyUSB2\n"
            "/dev/ttyUSB0\n"
            "/dev/ttyUSB2\n"
            "/dev/ttyUSB10\n"
            "/dev/ttyACM0\n"
            "/dev/ttyS0\n"
            "/dev/ttyS10\n");

  SERIAL_ENTRY e[3];
  EXPECT_EQ(list_serial_devices(root().c_str(), e, 3), 3) << "the list stops at the room given";
  EXPECT_STREQ(e[2].path, "/dev/ttyUSB0");
  EXPECT_STREQ(e[2].target, "");
}

TEST_F(DeviceList, NoDevices) {
  EXPECT_EQ(listed(), "no serial devices found\n");
  file("/dev/ttyS0");  // no UART reported
  uart("ttyS0", 0);
  EXPECT_EQ(listed(), "no serial devices found\n");
}

TEST_F(DeviceList, HeldDevicesAreMarked) {
  for (const char* d : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyACM0"}) file(std::string("/dev/") + d);
  by_id("usb-FTDI-if00-port0", "../../ttyUSB1");
  // UUCP lock files: a running process (its /proc entry exists) and a stale one.
  file("/run/lock/LCK..ttyACM0", "      4242\n");
  fs::create_directories(root() + "/proc/4242");
  file("/var/lock/LCK..ttyUSB0", "      999\n");
  // An advisory lock, as the kernel lists it; the copy of /proc/locks is
  // taken while this process holds a lock on the device file.
  const int fd = open((root() + "/dev/ttyUSB1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // Read as a stream: the kernel gives its files no size to copy by.
  std::ifstream locks("/proc/locks");
  file("/proc/locks", std::string(std::istreambuf_iterator<char>(locks), {}));
  close(fd);

  EXPECT_EQ(listed(),
            "/dev/serial/by-id/usb-FTDI-if00-port0 -> /dev/ttyUSB1 (in use)\n"
            "/dev/ttyUSB0\n"
            "/dev/ttyUSB1 (in use)\n"
            "/dev/ttyUSB2\n"
            "/dev/ttyACM0 (in use)\n");
}

}  // namespace
