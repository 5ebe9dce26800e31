// The station's raw log against the simulated receiver's record of every
// byte it sent: byte for byte the same across an hour switch, a reopen after
// a rename, consoles coming and going, a restart within the hour and the
// receiver unplugged and plugged in again, the stream's index saying where
// each byte lies. And the log directory is the station's alone.

#include "station/station_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "log_text.h"
#include "rawlog/stream_index.h"
#include "scratch_dir.h"
#include "serial/loopback_tcp.h"
#include "serial/pty_pair.h"
#include "station/station_run.h"
#include "tmux_session.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";

// What rowadump makes of the log `name`.
std::string dump_of(const std::string& name) {
  std::string out;
  FILE* p = popen((std::string(ROWA_BUILD_DIR) + "/rowadump " + name).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The simulated receiver 24 s of GPS time before an hour ends (GPS time is
// 18 s ahead of the fixed time's UTC, which starts an hour): its time
// reports, every 5 s, open hour 071 first and hour 072 some 11 s later.
std::vector<std::string> sim_args(const std::string& link, const std::string& record, long long offset_s) {
  return {kRowasim, "--link=" + link, "--record=" + record, "--seed=7",
          "--fixed-time=" + std::to_string(kSimFixedTime - 24 + offset_s)};
}

// All the bytes of `names` in turn, and whether their total reached `want`'s
// size within `seconds`.
bool logs_reach(const std::vector<std::string>& names, const std::string& want, std::string* got,
                double seconds = 15.0) {
  return TmuxSession::poll(seconds, [&] {
    got->clear();
    for (const std::string& n : names) *got += log_text(n);
    return got->size() >= want.size();
  });
}

TEST(StationLog, EqualsTheReceiversRecordAcrossEverything) {
  ScratchDir dir;
  const std::string link = dir.file("rcvr"), logs = dir.file("logs");
  std::filesystem::create_directory(logs);
  auto sim = std::make_unique<ChildProcess>(sim_args(link, dir.file("rec1"), 0));
  ASSERT_NE(sim->first_line(), "");
  // An old log of another week, which --keep-days removes at the start.
  const std::string old_log = logs + "/T346-001.ROW";
  std::ofstream(old_log) << "old";
  const timespec old_times[2] = {{std::time(nullptr) - 3 * 86400, 0}, {std::time(nullptr) - 3 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old_log.c_str(), old_times, 0), 0);
  const std::vector<std::string> station_args = {"--device=" + link, "--log-dir=" + logs, "--listen=0", "--compress",
                                                 "--keep-days=2"};
  auto station = std::make_unique<StationRun>(station_args);
  const int port = station->port_of("consoles");
  ASSERT_GT(port, 0) << station->messages();

  // Consoles that come and go change nothing in the log.
  for (int i = 0; i < 100; ++i) {
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    if (i % 2) {
      ASSERT_EQ(write(fd, "\x10\x21\x10\x03", 4), 4);
    }
    close(fd);
  }
  const std::string hour71 = logs + "/T347-071.ROW", hour72 = logs + "/T347-072.ROW";
  ASSERT_NE(station->wait_for("Closing '" + hour71 + "'.", 25.0), std::string::npos) << station->messages();
  ASSERT_NE(station->wait_for("Opened '" + hour72 + "'"), std::string::npos) << station->messages();
  EXPECT_NE(station->messages().find("removed '" + old_log + "': older than the days kept"), std::string::npos)
      << station->messages();
  EXPECT_FALSE(std::filesystem::exists(old_log));
  // The closed hour is compressed in the background, and its plain file goes.
  ASSERT_NE(station->wait_for("compressed '" + hour71 + "' to '" + hour71 + ".zst'"), std::string::npos)
      << station->messages();
  EXPECT_FALSE(std::filesystem::exists(hour71));

  // logrotate's way: rename, then SIGHUP; the new bytes go to a new file.
  std::filesystem::rename(hour72, hour72 + ".1");
  const size_t before_reopen = station->messages().size();
  kill(station->pid(), SIGHUP);
  ASSERT_NE(station->wait_for("Opened '" + hour72 + "'", 5.0, before_reopen), std::string::npos) << station->messages();

  // A restart within the hour, while the receiver holds still: the second
  // station appends to the hour's file.
  const std::vector<std::string> names = {hour71 + ".zst", hour72 + ".1", hour72};
  kill(sim->pid(), SIGSTOP);
  std::string got;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string rec_at_stop = log_text(dir.file("rec1"));
  ASSERT_TRUE(logs_reach(names, rec_at_stop, &got));
  EXPECT_EQ(station->stop(SIGTERM), 0) << station->messages();
  station = std::make_unique<StationRun>(station_args);
  ASSERT_GT(station->port_of("consoles"), 0) << station->messages();
  kill(sim->pid(), SIGCONT);
  ASSERT_NE(station->wait_for("Appending to '" + hour72 + "'", 15.0), std::string::npos) << station->messages();

  // The receiver unplugged (its end closes) and plugged in again.
  EXPECT_EQ(sim->exit_status(0.0), -1);
  kill(sim->pid(), SIGTERM);
  EXPECT_EQ(sim->exit_status(), 0);
  ASSERT_NE(station->wait_for(" lost; opening it again every half second"), std::string::npos) << station->messages();
  sim = std::make_unique<ChildProcess>(sim_args(link, dir.file("rec2"), 60));
  ASSERT_NE(sim->first_line(), "");
  ASSERT_NE(station->wait_for(" is back"), std::string::npos) << station->messages();
  // A few reports of the new run, then everything is in.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(sim->pid(), SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string record = log_text(dir.file("rec1")) + log_text(dir.file("rec2"));
  ASSERT_TRUE(logs_reach(names, record, &got));
  EXPECT_EQ(station->stop(SIGTERM), 0) << station->messages();
  got.clear();
  for (const std::string& n : names) got += log_text(n);
  EXPECT_EQ(got.size(), record.size());
  EXPECT_TRUE(got == record);
  // The stream went on across the restart, and its index says where every
  // byte lies: the tail the files hold without a hole begins at the
  // reopen, as the file renamed away is no longer the hour's (unless it
  // took no byte, when all of the stream is held).
  STREAM_INDEX ix;
  ASSERT_TRUE(stream_index_load(logs.c_str(), &ix));
  EXPECT_TRUE(ix.stopped);
  const STREAM_TAIL tail = stream_index_tail(logs.c_str(), &ix, 1ull << 30);
  EXPECT_EQ(tail.end, record.size());
  const size_t renamed = log_text(hour72 + ".1").size();
  EXPECT_EQ(tail.from, renamed ? log_text(hour71 + ".zst").size() + renamed : 0)
      << log_text(logs + "/" + kStreamIndexName);
  // rowadump reads the compressed hour as it reads the same bytes plain.
  const std::string plain = dir.file("hour71-plain.ROW");
  std::ofstream(plain, std::ios::binary) << log_text(hour71 + ".zst");
  const std::string text = dump_of(hour71 + ".zst");
  EXPECT_NE(text.find("GPS time: "), std::string::npos) << text;
  EXPECT_EQ(text, dump_of(plain));
  kill(sim->pid(), SIGCONT);
}

// A station that cannot start (its HTTP port is taken) leaves the stream's
// index as it found it, so the next run still goes on from the last.
TEST(StationLog, AStartThatFailsLeavesTheStreamIndexAsItWas) {
  ScratchDir dir;
  PTY_PAIR pty;
  ASSERT_TRUE(pty_open(&pty));
  const std::string index = dir.file(kStreamIndexName);
  const std::string before = "rowaterm stream index 1\nmark T157-001.ROW 0 0 0\nstop 5000 2\n";
  std::ofstream(index) << before;
  int port = 0;
  const int taken = loopback_socket("127.0.0.1", 1, &port);
  ASSERT_GE(taken, 0);
  StationRun station({std::string("--device=") + pty.device, "--log-dir=" + dir.path(),
                      "--http=127.0.0.1:" + std::to_string(port)});
  EXPECT_EQ(station.exit_status(), 1) << station.messages();
  EXPECT_EQ(log_text(index), before);
  close(taken);
  pty_close_master(&pty);
}

// Two stations on one log directory: the second is refused, naming the first.
TEST(StationLog, ASecondStationOnTheDirectoryIsRefused) {
  ScratchDir dir;
  PTY_PAIR one, two;
  ASSERT_TRUE(pty_open(&one));
  ASSERT_TRUE(pty_open(&two));
  StationRun first({std::string("--device=") + one.device, "--log-dir=" + dir.path()});
  ASSERT_NE(first.wait_for("started on"), std::string::npos) << first.messages();
  StationRun second({std::string("--device=") + two.device, "--log-dir=" + dir.path()});
  EXPECT_EQ(second.exit_status(), 1);
  EXPECT_EQ(second.messages(), "rowastation: log directory " + dir.path() + "/ is in use by rowastation, pid " +
                                   std::to_string(first.pid()) + "\n");
  EXPECT_EQ(first.stop(), 0);
  pty_close_master(&one);
  pty_close_master(&two);
}

}  // namespace
