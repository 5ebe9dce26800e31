// rowaterm against a real serial port server: rowasim on a pseudo-terminal,
// exposed by ser2net in raw mode on a loopback TCP port, and rowaterm in a
// terminal connected to that port, through a restart of the server.
// ser2net's own trace of what it sent over the connection (appended to by
// each run of the server) is the reference for rowaterm's raw log.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/child_process.h"
#include "scratch_dir.h"
#include "serial/loopback_tcp.h"
#include "tmux_session.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kRowaterm = std::string(ROWA_BUILD_DIR) + "/rowaterm";
const std::string kAnnounce = "rowasim: receiver on ";

// The full name of an installed program, searched in PATH and the system's
// program folders; "" when it is not installed.
std::string installed(const std::string& name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::istringstream in(dirs);
  for (std::string dir; std::getline(in, dir, ':');) {
    const std::string path = dir + "/" + name;
    if (!dir.empty() && access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// True while some socket listens on 127.0.0.1:`port`, read from the
// kernel's table so that no probe connection reaches the server.
bool listening(int port) {
  std::ifstream tcp("/proc/net/tcp");
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  std::string line;
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A free port of the loopback address, for the server to take.
int free_port() {
  int port = 0;
  const int fd = loopback_socket("127.0.0.1", -1, &port);
  if (fd < 0) return -1;
  close(fd);
  return port;
}

// ser2net in the foreground on `config`, and the one way to stop it: by its
// process id.
class Ser2net {
 public:
  Ser2net(const std::string& program, const std::string& config, const std::string& pid_file)
      : child_({program, "-n", "-d", "-u", "-c", config, "-P", pid_file}) {}
  pid_t pid() const { return child_.pid(); }
  // True once it has ended.
  bool stop() {
    kill(child_.pid(), SIGTERM);
    return child_.exit_status(10.0) >= 0;
  }

 private:
  ChildProcess child_;
};

TEST(Ser2net, RowatermThroughARealSerialPortServer) {
  const std::string ser2net = installed("ser2net");
  ASSERT_FALSE(ser2net.empty()) << "ser2net is not installed (scripts/install-deps installs it)";
  ScratchDir dir(ScratchDir::kStayOutside);
  ASSERT_FALSE(dir.path().empty());

  // A long grace: the receiver waits while the server is restarted. The
  // server knows the receiver by a name of its own, as it would know a
  // /dev/serial/by-id name.
  const std::string pty = dir.file("receiver");
  ChildProcess sim({kRowasim, "--seed=9", "--grace=60000", "--link=" + pty, kSimAtFixedTime});
  const std::string line = sim.first_line();
  ASSERT_EQ(line.rfind(kAnnounce + "/dev/", 0), 0u) << line;

  const int port = free_port();
  ASSERT_GT(port, 0);
  const std::string config = dir.file("ser2net.yaml"), trace = dir.file("sent.trace");
  {
    std::ofstream c(config);
    c << "connection: &receiver\n"
      << "  accepter: tcp,127.0.0.1," << port << "\n"
      << "  connector: serialdev," << pty << ",9600o81,local\n"
      << "  options:\n"
      << "    kickolduser: true\n"
      << "    trace-read: " << trace << "\n"
      << "    trace-hexdump: false\n"
      << "    trace-timestamp: false\n";
  }
  auto server = std::make_unique<Ser2net>(ser2net, config, dir.file("ser2net.pid"));
  ASSERT_TRUE(TmuxSession::poll(10.0, [&] { return listening(port); })) << "ser2net does not listen on " << port;

  const std::string device = tcp_path("127.0.0.1", port), log = dir.file("RUN.ROW");
  TmuxSession t(kRowaterm + " --device=" + device + " -f" + log);
  ASSERT_TRUE(t.wait_for("SLLA:", 15.0)) << t.screen();
  EXPECT_TRUE(t.wait_for("Vel ENU:")) << t.screen();
  EXPECT_TRUE(t.wait_for("GPS time: ", 15.0)) << t.screen();
  EXPECT_TRUE(t.wait_for("tcp 127.0.0.1:" + std::to_string(port))) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.wait_for("FW Versions:")) << t.screen();
  EXPECT_EQ(t.screen().rfind(" ' v' 0x1F show S/W version", 0), 0u) << t.screen();

  // The server restarted: the connection drops, and rowaterm finds the
  // server again by itself and carries on.
  ASSERT_TRUE(server->stop());
  ASSERT_TRUE(t.wait_for("Serial device " + device + " went away; waiting for it to come back.")) << t.screen();
  EXPECT_TRUE(t.wait_for("lost, waiting")) << t.screen();
  server = std::make_unique<Ser2net>(ser2net, config, dir.file("ser2net.pid"));
  ASSERT_TRUE(TmuxSession::poll(10.0, [&] { return listening(port); })) << "ser2net does not listen again";
  ASSERT_TRUE(t.wait_for("Serial device " + device + " is back.", 15.0)) << t.screen();
  // A command of the program's own clears the command window, so the
  // answer below is the new one.
  t.keys("V");
  ASSERT_TRUE(t.wait_for("ROWATERM part number")) << t.screen();
  t.keys("v");
  ASSERT_TRUE(t.wait_for("FW Versions:")) << t.screen();

  // Bytes the server reads and traces after rowaterm has quit cannot be in
  // the log, so the receiver is held still first; then, with nothing more
  // on its way, the log catches up with the trace once rowaterm has read
  // the last bytes and written its log out on going idle.
  ASSERT_EQ(kill(sim.pid(), SIGSTOP), 0);
  EXPECT_TRUE(TmuxSession::poll(20.0, [&] {
    const std::string sent = read_file(trace);
    return !sent.empty() && read_file(log) == sent;
  })) << "the log holds " << read_file(log).size() << " bytes, the server sent " << read_file(trace).size();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Press ESC to exit program")) << t.screen();
  t.keys("Escape");
  ASSERT_EQ(t.exit_status(), 0);
  EXPECT_TRUE(server->stop());

  const std::string logged = read_file(log), sent = read_file(trace);
  EXPECT_FALSE(sent.empty());
  EXPECT_TRUE(logged == sent) << "the log holds " << logged.size() << " bytes, the server sent " << sent.size();
}

}  // namespace
