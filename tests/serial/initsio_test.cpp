// Set-up failures: each is returned with exactly the lines the program
// writes on standard error, and leaves nothing open.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "pty_pair.h"
#include "serial/loopback.h"
#include "serial/serial.h"

namespace {

const char kNotFound[] = "^Serial Port setup error: RS232 not found\\.\nrowaterm: ";
// A device that is there but cannot be used: its reason alone.
const char kReasonOnly[] = "^rowaterm: ";

std::string regex_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Root opens everything; the failures that only other users meet are
// produced by giving up root in the child first.
void become_unprivileged() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
}

// What a program writes when initsio fails for `pd` (sio_error_print), or
// "opened" when it succeeds; a failure leaves no port open.
std::string said(PORT_DEF pd) {
  SIO_ERROR error;
  if (initsio(&pd, &error)) return "opened";
  EXPECT_EQ(serial_wake_fd(), -1) << "a port is left open";
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  sio_error_print(&error, "rowaterm", out);
  fclose(out);
  std::string lines(text, size);
  free(text);
  return lines;
}

bool matches(const std::string& text, const std::string& regex) { return std::regex_search(text, std::regex(regex)); }

// In a child that gave up root: the failure's lines on standard error and
// status 1, as rowaterm ends on it.
[[noreturn]] void open_in_child(PORT_DEF pd) {
  become_unprivileged();
  SIO_ERROR error;
  if (initsio(&pd, &error)) _exit(0);
  sio_error_print(&error, "rowaterm", stderr);
  _exit(1);
}

class SetupFailure : public ::testing::Test {
 protected:
  std::string temp_file;

  void SetUp() override {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    loopback_clear();
  }
  void TearDown() override {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    loopback_clear();
    if (!temp_file.empty()) unlink(temp_file.c_str());
  }

  // A regular file with mode `mode`, made the device of the port.
  void use_plain_file(mode_t mode) {
    std::string path = ::testing::TempDir() + "serial_plain_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, mode), 0);
    close(fd);
    temp_file = path;
    ASSERT_EQ(serial_set_device(path.c_str()), 0);
  }
};

struct SettingsCase {
  const char* name;
  PORT_DEF pd;
  const char* stderr_regex;
};

TEST_F(SetupFailure, DefinitionChecksInOrder) {
  serial_use_device(loopback_device());
  const SettingsCase cases[] = {
      {"port 0", {0, 7, 3, 0, 8}, "^Serial Port setup error 1\\.\n$"},
      {"port 3", {3, 7, 3, 0, 8}, "^Serial Port setup error 1\\.\n$"},
      {"port -1", {-1, 7, 3, 0, 8}, "^Serial Port setup error 1\\.\n$"},
      {"port before speed", {0, 16, 9, 5, 1}, "^Serial Port setup error 1\\.\n$"},
      {"16-bit speed 0", {1, 16, 3, 0, 8}, "^Serial Port setup error: baud rate = 0\\.\n$"},
      {"negative speed code", {2, -1, 3, 0, 8}, "^Serial Port setup error: baud rate = 0\\.\n$"},
      {"huge speed code", {1, 300, 3, 0, 8}, "^Serial Port setup error: baud rate = 0\\.\n$"},
      {"speed no device takes", {1, 13, 3, 0, 8}, "^Serial Port setup error: baud rate = 24576\\.\n$"},
      {"speed before databits", {1, 16, 9, 5, 1}, "^Serial Port setup error: baud rate = 0\\.\n$"},
      {"nine data bits", {1, 7, 4, 0, 8}, "^Serial Port setup error: databits = 9\\.\n$"},
      {"four data bits", {1, 7, -1, 0, 8}, "^Serial Port setup error: databits = 4\\.\n$"},
      {"databits before stopbits", {1, 7, 9, 5, 1}, "^Serial Port setup error: databits = 14\\.\n$"},
      {"three stop bits", {1, 7, 3, 2, 8}, "^Serial Port setup error: stopbits = 3\\.\n$"},
      {"no stop bit", {1, 7, 3, -1, 8}, "^Serial Port setup error: stopbits = 0\\.\n$"},
      {"stopbits before parity", {1, 7, 3, 5, 1}, "^Serial Port setup error: stopbits = 6\\.\n$"},
      {"parity 16", {1, 7, 3, 0, 16}, "^Serial Port setup error: parity = 16\\.\n$"},
      {"parity 1", {2, 7, 3, 0, 1}, "^Serial Port setup error: parity = 1\\.\n$"},
  };
  for (const auto& c : cases) {
    const std::string lines = said(c.pd);
    EXPECT_TRUE(matches(lines, c.stderr_regex)) << c.name << ": " << lines;
  }
}

TEST_F(SetupFailure, MissingDeviceIsReportedBeforeBadSettings) {
  serial_use_device(loopback_device());
  ASSERT_EQ(serial_set_device("/nonexistent/ttyQ8"), 0);
  loopback_fail_open("unplugged");
  const std::string bad_speed = said({1, 16, 3, 0, 8});
  EXPECT_TRUE(matches(bad_speed, std::string(kNotFound) + "/nonexistent/ttyQ8: unplugged\n$")) << bad_speed;
  const std::string port0 = said({0, 7, 3, 0, 8});
  EXPECT_TRUE(matches(port0, "^Serial Port setup error 1\\.\n$")) << port0;
}

// The driver's failure is the caller's to tell: the terminal, and the
// standard error the caller writes to, are left alone.
TEST_F(SetupFailure, TheDriverTellsNobody) {
  PORT_DEF pd = {0, 7, 3, 0, 8};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(initsio(&pd));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SetupFailure, MissingDevicePath) {
  ASSERT_EQ(serial_set_device("/nonexistent/ttyQ9"), 0);
  const std::string lines = said({2, 7, 3, 0, 8});
  EXPECT_TRUE(matches(lines, std::string(kNotFound) + "/nonexistent/ttyQ9: No such file or directory\n$")) << lines;
}

TEST_F(SetupFailure, RegularFileIsNoSerialDevice) {
  use_plain_file(0600);
  const std::string lines = said({1, 7, 3, 0, 8});
  EXPECT_TRUE(matches(lines, std::string(kReasonOnly) + regex_escape(temp_file) + ": not a terminal device\n$"))
      << lines;
}

// The group is named only when it may read and write the device; otherwise
// the owner and mode are, and who can change them.
TEST_F(SetupFailure, PermissionDeniedExplainsWhoMayGrantAccess) {
  const struct {
    const char* name;
    mode_t mode;
    bool names_group;
  } cases[] = {{"group may read and write", 0660, true}, {"owner only", 0600, false}, {"nobody", 0, false}};
  for (const auto& c : cases) {
    // Without root the test cannot leave the file's owner and group, and
    // only a file of mode 0 refuses its owner.
    if (geteuid() != 0 && c.mode != 0) continue;
    use_plain_file(c.mode);
    struct stat st;
    ASSERT_EQ(stat(temp_file.c_str(), &st), 0) << c.name;
    const group* g = getgrgid(st.st_gid);
    const std::string grp = g ? g->gr_name : std::to_string(st.st_gid);
    const passwd* u = getpwuid(st.st_uid);
    const std::string owner = u ? u->pw_name : std::to_string(st.st_uid);
    char mode_text[8];
    snprintf(mode_text, sizeof mode_text, "%04o", static_cast<unsigned>(c.mode));
    const std::string hint =
        c.names_group ? "the device belongs to group '" + regex_escape(grp) + "': join it with 'sudo usermod -aG " +
                            regex_escape(grp) + " \\$USER', then log in again"
                      : "the device belongs to " + regex_escape(owner) + ":" + regex_escape(grp) + " with mode " +
                            mode_text + ": an administrator must grant access, for example with a udev rule";
    EXPECT_EXIT(open_in_child({1, 7, 3, 0, 8}), ::testing::ExitedWithCode(1),
                std::string(kReasonOnly) + regex_escape(temp_file) + ": Permission denied; " + hint + "\n$")
        << c.name;
    std::remove(temp_file.c_str());
  }
}

// A start that finds the device locked by another program leaves that
// program's hold on it alone. Root gets past exclusive use and meets the
// lock; another user is stopped at the open.
TEST_F(SetupFailure, DeviceLockedByAnotherOpen) {
  const struct {
    const char* name;
    int exclusive;  // the holder also asked for exclusive use
  } cases[] = {{"lock only", 0}, {"lock and exclusive use", 1}};
  for (const auto& c : cases) {
    PTY_PAIR pty;
    ASSERT_TRUE(pty_open(&pty)) << c.name;
    const int holder = open(pty.device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0) << c.name;
    if (c.exclusive) {
      ASSERT_EQ(ioctl(holder, TIOCEXCL), 0) << c.name;
    }
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0) << c.name;
    ASSERT_EQ(serial_set_device(pty.device), 0) << c.name;
    const std::string lines = said({1, 7, 3, 0, 8});
    EXPECT_TRUE(
        matches(lines, std::string(kReasonOnly) + regex_escape(pty.device) + ": another program is using the device\n$"))
        << c.name << ": " << lines;
    int exclusive = -1;
    ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0) << c.name;
    EXPECT_EQ(exclusive, c.exclusive) << c.name;
    close(holder);
    pty_close_master(&pty);
  }
}

TEST_F(SetupFailure, DeviceHeldExclusivelyByAnotherProgram) {
  PTY_PAIR pty;
  ASSERT_TRUE(pty_open(&pty));
  const int holder = open(pty.device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  // Only root gets past exclusive use; the child opens as another user, who
  // must be allowed to open the device at all.
  if (geteuid() == 0) {
    ASSERT_EQ(fchmod(holder, 0666), 0);
  }
  ASSERT_EQ(serial_set_device(pty.device), 0);
  EXPECT_EXIT(open_in_child({1, 7, 3, 0, 8}), ::testing::ExitedWithCode(1),
              std::string(kReasonOnly) + regex_escape(pty.device) + ": another program is using the device\n$");
  close(holder);
  pty_close_master(&pty);
}

}  // namespace
