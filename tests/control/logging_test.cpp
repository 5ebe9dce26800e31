// The raw log on the headless console, in a scratch directory: hourly files
// switched by time reports, the named-file dialogs, and the logged bytes.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "console/windows.h"
#include "console/line_io.h"
#include "console/log_dialogs.h"
#include "console/pc_port.h"
#include "control/cmdline.h"
#include "control/main_loop.h"
#include "control/routing.h"
#include "control/serial_io.h"
#include "control/session_script.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "rawlog/rawlog.h"
#include "serial/loopback.h"
#include "scratch_dir.h"
#include "wire_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes file_bytes(const char* name) {
  Bytes out;
  FILE* f = fopen(name, "rb");
  if (!f) return out;
  for (int c; (c = fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return out;
}

bool file_exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

void write_file(const char* name, const std::string& text) {
  FILE* f = fopen(name, "wb");
  ASSERT_NE(f, nullptr) << name;
  fputs(text.c_str(), f);
  fclose(f);
}

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The screen's non-empty rows, top to bottom, without trailing blanks.
Screen screen_lines() {
  Screen out;
  for (const std::string& r : capture_screen())
    if (!r.empty()) out.push_back(r);
  return out;
}

// Expected rows as the screen shows them, without trailing blanks.
Screen trimmed(Screen lines) {
  for (auto& l : lines) l.erase(l.find_last_not_of(' ') + 1);
  return lines;
}

std::string joined(const Screen& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "|";
  return all;
}

void reset_log_state() {
  if (rowastream) fclose(rowastream);
  log_reset();
  install_log_hooks();
  set_cmd_esc(0);
}

class Logging : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { reset_log_state(); }
  // No log and a fresh screen, for the test and for each row of a cases[]
  // table.
  void start() {
    reset_log_state();
    headless_open();
    initialize_screen();
  }
  static void type(const std::string& keys) { headless_keys(keys.data(), static_cast<int>(keys.size())); }
  ScratchDir scratch_;
};

TEST_F(Logging, HourBoundaries) {
  rowafiletype = 2;
  open_auto_file(3599.0);
  EXPECT_STREQ(rowafilename, "T000-000.ROW");
  ASSERT_NE(rowastream, nullptr);
  FILE* first = rowastream;

  // The very end of the hour still belongs to it.
  open_auto_file(3600.0);
  EXPECT_EQ(rowastream, first);
  EXPECT_STREQ(rowafilename, "T000-000.ROW");
  EXPECT_FALSE(file_exists("T000-001.ROW"));

  open_auto_file(3600.5);
  EXPECT_STREQ(rowafilename, "T000-001.ROW");
  EXPECT_NE(rowastream, nullptr);
  EXPECT_TRUE(file_exists("T000-001.ROW"));

  // Closing and opening follow each other on one line, written over the
  // header line of the fresh command window.
  EXPECT_EQ(screen_lines(), Screen{"Closing 'T000-000.ROW'.Opened 'T000-001.ROW'"}) << joined(screen_lines());
}

struct NAME_CASE {
  const char* name;
  double current_time;
  const char* file;
};

TEST_F(Logging, FirstTimeReportOpensTheFileOfItsHour) {
  const NAME_CASE cases[] = {
      {"week 1157, hour 27", 1157 * kGpsWeekSeconds + 27 * 3600.0, "T157-027.ROW"},
      {"week 2048, time of week 0", 2048 * kGpsWeekSeconds, "T048-000.ROW"},
      {"week 0, time 0", 0.0, "T000-000.ROW"},
      {"last hour of a week", 999 * kGpsWeekSeconds + 604799.5, "T999-167.ROW"},
  };
  for (const auto& c : cases) {
    start();
    rowafiletype = 2;
    open_auto_file(c.current_time);
    EXPECT_STREQ(rowafilename, c.file) << c.name;
    ASSERT_NE(rowastream, nullptr) << c.name;
    fflush(rowastream);
    EXPECT_EQ(file_bytes(c.file), Bytes{}) << c.name;
    EXPECT_EQ(screen_lines(), Screen{std::string("Opened '") + c.file + "'"}) << c.name;
  }
}

// A restart within the same GPS hour finds that hour's file: its bytes stay
// and the new ones follow them.
TEST_F(Logging, ExistingHourlyFileIsAppendedTo) {
  write_file("T157-027.ROW", "EARLIER RUN");
  rowafiletype = 2;
  open_auto_file(1157 * kGpsWeekSeconds + 27 * 3600.0 + 10.0);
  ASSERT_NE(rowastream, nullptr);
  EXPECT_EQ(screen_lines(), Screen{"Appending to 'T157-027.ROW'"});
  fputs(" THIS RUN", rowastream);
  EXPECT_TRUE(log_close());
  EXPECT_EQ(as_text(file_bytes("T157-027.ROW")), "EARLIER RUN THIS RUN");
}

TEST_F(Logging, NamedModeAndUnusableTimesOpenNothing) {
  open_auto_file(3599.0);
  EXPECT_EQ(rowastream, nullptr) << "named mode";
  rowafiletype = 2;
  for (double t : {static_cast<double>(INFINITY), static_cast<double>(NAN), 1e300, -1e300}) {
    open_auto_file(t);
    EXPECT_EQ(rowastream, nullptr) << t;
  }
  EXPECT_EQ(screen_lines(), Screen{});
  // None of them used up the first file.
  open_auto_file(7200.0);
  EXPECT_STREQ(rowafilename, "T000-002.ROW");
  EXPECT_NE(rowastream, nullptr);
}

// An hourly file that cannot be created is not tried again within its hour.
TEST_F(Logging, HourlyFileThatCannotBeCreated) {
  ASSERT_EQ(mkdir("T000-000.ROW", 0700), 0);
  rowafiletype = 2;
  open_auto_file(10.0);
  EXPECT_EQ(rowastream, nullptr);
  // The system's reason follows on the next line.
  const Screen failed = {"Could not open 'T000-000.ROW'.", "Is a directory"};
  EXPECT_EQ(screen_lines(), failed);
  open_auto_file(3000.0);
  EXPECT_EQ(screen_lines(), failed);
  open_auto_file(3601.0);
  EXPECT_NE(rowastream, nullptr);
  EXPECT_EQ(screen_lines().back(), "Opened 'T000-001.ROW'");
}

// A stream whose buffered bytes cannot be written fails to close.
FILE* failing_stream() {
  FILE* f = fopen("/dev/full", "wb");
  if (f) fputs("lost", f);
  return f;
}

TEST_F(Logging, FailedCloseAtAnHourlySwitch) {
  rowastream = failing_stream();
  if (!rowastream) GTEST_SKIP() << "no /dev/full";
  std::strcpy(rowafilename, "old.row");
  rowafiletype = 2;
  open_auto_file(3599.0);
  // The line is not ended, so the rest of the header line stays.
  EXPECT_EQ(screen_lines()[0].rfind("File close error, 'old.row'   Use <Esc> to Exit", 0), 0u) << joined(screen_lines());
  // The closed stream is never written again; no new file within this hour.
  EXPECT_EQ(rowastream, nullptr);
  EXPECT_STREQ(rowafilename, "old.row");
  EXPECT_FALSE(file_exists("T000-000.ROW"));
  open_auto_file(3600.0);
  EXPECT_EQ(rowastream, nullptr);
  open_auto_file(3600.5);
  EXPECT_NE(rowastream, nullptr);
  EXPECT_EQ(screen_lines().back(), "Opened 'T000-001.ROW'");
}

// While bytes stream the log is written out once 250 ms have passed since
// the last write-out; before that its bytes may wait in the buffer.
TEST_F(Logging, WrittenOutEvery250MsWhileStreaming) {
  clock_set_fake(true, 1000, 0);
  rowastream = fopen("live.row", "wb");
  ASSERT_NE(rowastream, nullptr);
  log_write_out();
  fputs("abc", rowastream);
  log_write_out_due(1249);
  EXPECT_EQ(file_bytes("live.row").size(), 0u);
  log_write_out_due(1250);
  EXPECT_EQ(as_text(file_bytes("live.row")), "abc");
  fputs("de", rowastream);
  log_write_out_due(1400);
  EXPECT_EQ(as_text(file_bytes("live.row")), "abc");
  log_write_out();
  EXPECT_EQ(as_text(file_bytes("live.row")), "abcde");
  EXPECT_TRUE(log_close());
  clock_set_fake(false, 0, 0);
}

// A write-out that fails gives the log up at once with one line in the
// report window; nothing more is written to it, and the end of the run
// names it as incomplete.
TEST_F(Logging, FailedWriteOutClosesTheLogWithOneLine) {
  rowastream = failing_stream();
  if (!rowastream) GTEST_SKIP() << "no /dev/full";
  std::strcpy(rowafilename, "/dev/full");
  log_write_out();
  EXPECT_EQ(rowastream, nullptr);
  log_write_out();
  EXPECT_EQ(screen_lines(), Screen{"Log write error, '/dev/full': No space left on device"});
  EXPECT_FALSE(log_close());
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_report_incomplete("rowaterm", stderr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rowaterm: log '/dev/full' is incomplete: No space left on device\n");
}

// In hourly mode a file given up after a failed write is followed by the
// next hour's file as usual, and not reopened within its hour.
TEST_F(Logging, HourlyModeTriesTheNextHourAfterAWriteError) {
  rowafiletype = 2;
  open_auto_file(10.0);
  ASSERT_NE(rowastream, nullptr);
  log_write_failed(ENOSPC);
  EXPECT_EQ(rowastream, nullptr);
  open_auto_file(3000.0);
  EXPECT_EQ(rowastream, nullptr);
  open_auto_file(3601.0);
  EXPECT_NE(rowastream, nullptr);
  EXPECT_EQ(screen_lines(), (Screen{"Opened 'T000-001.ROW'", "Log write error, 'T000-000.ROW': No space left on device"}))
      << joined(screen_lines());
}

// The last bytes of a log reach the disk at the end of the run; when they
// cannot, the run says so on standard error after giving the terminal back
// and ends with status 1, also when a signal ended it.
TEST_F(Logging, FinalCloseThatFailsEndsTheRunWithStatus1) {
  const struct {
    const char* name;
    bool failing;
    int sig;  // 0: closechat's result
    int status;
  } cases[] = {
      {"closechat, log complete", false, 0, 0},
      {"closechat, last bytes lost", true, 0, 1},
      {"SIGTERM, log complete", false, SIGTERM, 128 + SIGTERM},
      {"SIGHUP, last bytes lost", true, SIGHUP, 1},
  };
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const auto& c : cases) {
    start();
    // The log is opened only now: the test framework flushes every stream
    // before it captures output or starts a child.
    const auto open_log = [&c] {
      rowastream = c.failing ? failing_stream() : fopen("good.row", "wb");
      std::strcpy(rowafilename, c.failing ? "/dev/full" : "good.row");
    };
    const std::string said = c.failing ? "rowaterm: log '/dev/full' is incomplete: No space left on device\n" : "";
    if (c.sig) {
      EXPECT_EXIT((open_log(), ctrlchandler(c.sig)), testing::ExitedWithCode(c.status), said) << c.name;
      continue;
    }
    testing::internal::CaptureStderr();
    open_log();
    EXPECT_EQ(closechat(), c.status) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said) << c.name;
    EXPECT_EQ(rowastream, nullptr) << c.name;
    log_reset();
  }
}

struct OPEN_CASE {
  const char* name;
  const char* offered;   // the name offered first
  const char* existing;  // content of old.row before the dialog, nullptr: none
  std::string keys;
  Screen lines;          // the dialog on screen
  const char* used;      // the name stored afterwards, nullptr: no file opened
  const char* content;   // content of the file used after "NEW" was logged
  int flag;
};

const char kPrompt[] = "Enter new output file name ('^Z' to abort): ";
const std::string kAppend = "Append to existing file 'old.row'? (Y/N) ";
const std::string kOverwrite = "Overwrite existing file 'old.row'? (Y/N) ";

TEST_F(Logging, OpenFileStorage) {
  const std::string p = kPrompt;
  // An abort key ends no line: the second question follows on the same one.
  const std::string both = kAppend + kOverwrite + "YES";
  const OPEN_CASE cases[] = {
      {"no previous name", "", nullptr, "new.row\r",
       {"No previous storage file.", p + "new.row", "Saving to 'new.row'."}, "new.row", "NEW", 0},
      {"an offered name that does not exist is created", "fresh.row", nullptr, "",
       {"Saving to 'fresh.row'."}, "fresh.row", "NEW", 0},
      {"existing, no and no: the name prompt", "old.row", "OLD", "nnother.row\r",
       {kAppend + "NO", kOverwrite + "NO", p + "other.row", "Saving to 'other.row'."}, "other.row", "NEW", 0},
      {"append", "old.row", "OLD", "y", {kAppend + "YES", "Saving to 'old.row'."}, "old.row", "OLDNEW", 0},
      {"overwrite", "old.row", "OLD", "ny",
       {kAppend + "NO", kOverwrite + "YES", "Saving to 'old.row'."}, "old.row", "NEW", 0},
      {"an abort key at the append question counts as no", "old.row", "OLD", "\x1by",
       {both.substr(0, kScreenCols), both.substr(kScreenCols), "Saving to 'old.row'."}, "old.row", "NEW", 0},
      {"an abort key at the overwrite question gives up", "old.row", "OLD", "n\x1b",
       {kAppend + "NO", kOverwrite}, nullptr, "OLD", 1},
      {"an empty name gives up", "", nullptr, "\r", {"No previous storage file.", p}, nullptr, nullptr, 1},
      {"an abort key at the name prompt gives up", "", nullptr, "ab\x1a",
       {"No previous storage file.", p + "ab"}, nullptr, nullptr, 1},
      {"a typed name that exists is asked about too", "", "OLD", "old.row\ry",
       {"No previous storage file.", p + "old.row", kAppend + "YES", "Saving to 'old.row'."}, "old.row", "OLDNEW",
       0},
      {"append chosen for a name that cannot be opened does not carry over", "", "OLD", "dir\ryold.row\rny",
       {"No previous storage file.", p + "dir", "Append to existing file 'dir'? (Y/N) YES", "Could not open 'dir'.",
        "Is a directory", p + "old.row", kAppend + "NO", kOverwrite + "YES", "Saving to 'old.row'."},
       "old.row", "NEW", 0},
      {"a file that cannot be opened: the reason, then the prompt again", "", nullptr, "nodir/x.row\rgood.row\r",
       {"No previous storage file.", p + "nodir/x.row", "Could not open 'nodir/x.row'.",
        "No such file or directory", p + "good.row", "Saving to 'good.row'."},
       "good.row", "NEW", 0},
  };
  for (const auto& c : cases) {
    start();
    ScratchDir fresh;
    if (c.existing) write_file("old.row", c.existing);
    // A directory reads as an existing file but cannot be written.
    ASSERT_EQ(mkdir("dir", 0700), 0) << c.name;
    std::strcpy(rowafilename, c.offered);
    set_cmd_esc(1);
    type(c.keys);
    open_file_storage(&rowastream, rowafilename);
    EXPECT_EQ(screen_lines(), trimmed(c.lines)) << c.name << ": " << joined(screen_lines());
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;
    if (c.used) {
      ASSERT_NE(rowastream, nullptr) << c.name;
      EXPECT_STREQ(rowafilename, c.used) << c.name;
      fputs("NEW", rowastream);
      fclose(rowastream);
      rowastream = nullptr;
      EXPECT_EQ(as_text(file_bytes(c.used)), c.content) << c.name;
    } else {
      EXPECT_EQ(rowastream, nullptr) << c.name;
      EXPECT_STREQ(rowafilename, c.offered) << c.name;
      if (c.existing) {
        EXPECT_EQ(as_text(file_bytes("old.row")), c.content) << c.name;
      }
    }
    headless_keys(nullptr, 0);
  }
}

TEST_F(Logging, AppendOrOverwriteWithoutAQuestion) {
  int16_t append_mode = 7;
  EXPECT_EQ(append_or_overwrite("", &append_mode), 1) << "an empty name needs another";
  EXPECT_EQ(append_or_overwrite("absent.row", &append_mode), 0);
  EXPECT_EQ(append_mode, 7) << "a new file is created in either mode";
  EXPECT_EQ(screen_lines(), Screen{});
}

// A replayed log is the port's device: no log, hourly or named, goes into
// it, since that would change the log being played and the replay would go
// on to play its own copy.
TEST_F(Logging, TheLogBeingPlayedBackIsNeverLoggedTo) {
  write_file("T157-027.ROW", "FIELD LOG");
  const int16_t port = pdef.port;
  pdef.port = 1;
  ASSERT_EQ(serial_set_device("T157-027.ROW"), 0);

  rowafiletype = 2;
  open_auto_file(1157 * kGpsWeekSeconds + 27 * 3600.0 + 10.0);
  EXPECT_EQ(rowastream, nullptr);
  EXPECT_EQ(screen_lines(), Screen{"Not logging to 'T157-027.ROW': it is the log being played back."});

  // Named by another path, it is refused without a question and another
  // name is asked for; another file is asked about as before.
  start();
  int16_t append_mode = 7;
  EXPECT_EQ(append_or_overwrite("./T157-027.ROW", &append_mode), 1);
  EXPECT_EQ(screen_lines(), Screen{"Not logging to './T157-027.ROW': it is the log being played back."});
  EXPECT_EQ(append_or_overwrite("absent.row", &append_mode), 0);

  serial_set_device("");
  pdef.port = port;
  EXPECT_EQ(as_text(file_bytes("T157-027.ROW")), "FIELD LOG");
}

// A named log that another program writes (another console, a station) is
// never written: the line names that program's pid and another name is
// asked for, and the other program's file keeps its bytes. The other program
// here is a child that holds the file as a log the way every log is held.
TEST_F(Logging, ANamedLogAnotherProgramWritesIsRefused) {
  const std::string p = kPrompt;
  const std::string kInUse = "IN USE";  // stands for the line that names the child
  const struct {
    const char* name;
    const char* offered;  // the name -f gave, or ""
    const char* keys;
    Screen lines;
  } cases[] = {
      {"offered at the start", "held.row", "mine.row\r", {kInUse, p + "mine.row", "Saving to 'mine.row'."}},
      {"typed at the prompt", "", "held.row\rmine.row\r",
       {"No previous storage file.", p + "held.row", kInUse, p + "mine.row", "Saving to 'mine.row'."}},
  };
  for (const auto& c : cases) {
    start();
    ScratchDir fresh;
    write_file("held.row", "THEIRS");
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    const pid_t child = fork();
    if (child == 0) {
      int writer = 0;
      FILE* f = log_open_locked("held.row", true, &writer);
      char ready = f ? 'y' : 'n';
      if (write(from_child[1], &ready, 1) != 1) _exit(1);
      char done;
      if (read(to_child[0], &done, 1) < 0) _exit(1);
      _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(from_child[0], &ready, 1), 1) << c.name;
    ASSERT_EQ(ready, 'y') << c.name;
    const std::string in_use = "'held.row' is being written by another program (pid " + std::to_string(child) + ")";
    std::strcpy(rowafilename, c.offered);
    type(c.keys);
    open_file_storage(&rowastream, rowafilename);
    Screen want = c.lines;
    std::replace(want.begin(), want.end(), kInUse, in_use);
    EXPECT_EQ(screen_lines(), trimmed(want)) << c.name << ": " << joined(screen_lines());
    EXPECT_STREQ(rowafilename, "mine.row") << c.name;
    ASSERT_NE(rowastream, nullptr) << c.name;
    EXPECT_EQ(log_file_writer("held.row"), child) << c.name << ": the held file is still the child's";
    fclose(rowastream);
    rowastream = nullptr;
    const char done = 'x';
    ASSERT_EQ(write(to_child[1], &done, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    EXPECT_EQ(as_text(file_bytes("held.row")), "THEIRS") << c.name << ": the other program's file";
    headless_keys(nullptr, 0);
  }
}

// A file this program writes is locked like every log: another process
// asking finds this one.
TEST_F(Logging, ANamedLogIsHeldWhileWritten) {
  int writer = -1;
  FILE* f = log_open_locked("mine.row", false, &writer);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(writer, 0);
  const pid_t child = fork();
  if (child == 0) _exit(log_file_writer("mine.row") == getppid() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process does not see the lock";
  fclose(f);
}

TEST_F(Logging, OpenFileStorageLeavesAnOpenStreamAlone) {
  rowastream = fopen("log.row", "wb");
  ASSERT_NE(rowastream, nullptr);
  FILE* open = rowastream;
  set_cmd_esc(1);
  type("x.row\r");
  open_file_storage(&rowastream, rowafilename);
  EXPECT_EQ(rowastream, open);
  EXPECT_EQ(cmd_esc(), 0);
  EXPECT_EQ(headless_keys_left(), 6);
  EXPECT_EQ(screen_lines(), Screen{});
}

struct CLOSE_CASE {
  const char* name;
  std::string keys;
  Screen lines;
  bool still_open;
  int flag;
};

TEST_F(Logging, CloseFileStorage) {
  const std::string q = "Currently storing data to 'log.row'. Close file? (Y/N) ";
  const CLOSE_CASE cases[] = {
      {"yes", "y", {q + "YES", "Closing 'log.row'."}, false, 0},
      {"no", "n", {q + "NO"}, true, 1},
      {"an abort key", "\x1b", {q}, true, 1},
  };
  for (const auto& c : cases) {
    start();
    ScratchDir fresh;
    rowastream = fopen("log.row", "wb");
    ASSERT_NE(rowastream, nullptr) << c.name;
    std::strcpy(rowafilename, "log.row");
    fputs("data", rowastream);
    type(c.keys);
    close_file_storage(&rowastream, rowafilename);
    EXPECT_EQ(screen_lines(), trimmed(c.lines)) << c.name << ": " << joined(screen_lines());
    EXPECT_EQ(rowastream != nullptr, c.still_open) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    // Buffered bytes reach the file at the close.
    if (!c.still_open) {
      EXPECT_EQ(as_text(file_bytes("log.row")), "data") << c.name;
    }
  }
}

TEST_F(Logging, CloseFileStorageWithNothingOpenAsksNothing) {
  set_cmd_esc(1);
  type("y");
  close_file_storage(&rowastream, rowafilename);
  EXPECT_EQ(cmd_esc(), 0);
  EXPECT_EQ(headless_keys_left(), 1);
  EXPECT_EQ(screen_lines(), Screen{});
}

TEST_F(Logging, FailedCloseIsReportedAndTheStreamDropped) {
  rowastream = failing_stream();
  if (!rowastream) GTEST_SKIP() << "no /dev/full";
  type("y");
  close_file_storage(&rowastream, "/dev/full");
  EXPECT_EQ(screen_lines().back(), "File close error, '/dev/full'");
  EXPECT_EQ(rowastream, nullptr);
}

// A -f name longer than the name buffer is cut to the buffer.
TEST_F(Logging, LongFileOptionIsCut) {
  const std::string name(100, 'n');
  const std::string arg = "-f" + name;
  const char* argv[] = {"rowaterm", arg.c_str(), nullptr};
  EXPECT_EQ(ParseCommandLine(2, const_cast<char**>(argv)), 1);
  EXPECT_EQ(std::string(rowafilename), name.substr(0, kFilenameSize - 1));
  EXPECT_EQ(rowafiletype, 1);
}

// A received packet whose data hold DLE and ETX bytes (stuffed on the line),
// raw text and another packet.
Bytes line_bytes() {
  Bytes b = framed(0x44, {0x10, 0x03, 0x10});
  for (char c : std::string("$GPGGA\r\n")) b.push_back(static_cast<uint8_t>(c));
  const Bytes more = framed(0x8F, {0x20, 0x10});
  b.insert(b.end(), more.begin(), more.end());
  return b;
}

class LoggedBytes : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    reset_log_state();
    main_loop_install();
  }
  void TearDown() override {
    reset_log_state();
    Session::TearDown();
  }
  ScratchDir scratch_;
};

TEST_F(LoggedBytes, ReceivedBytesAreLoggedExactlySentBytesNot) {
  pdef = {.port = 1, .baud_code = 7, .databits = 3, .stopbits = 0, .parity_code = 8};
  initsio(&pdef);
  rowastream = fopen("log.row", "wb");
  ASSERT_NE(rowastream, nullptr);

  const Bytes in = line_bytes();
  ASSERT_EQ(in[3], 0x10) << "the DLE data byte goes out stuffed";
  serial_receive(in.data(), static_cast<int>(in.size()));
  Bytes read;
  for (int b; (b = getb()) >= 0;) {
    read.push_back(static_cast<uint8_t>(b));
    sendb(0x55);
  }
  EXPECT_EQ(read, in);
  fclose(rowastream);
  rowastream = nullptr;
  EXPECT_EQ(file_bytes("log.row"), in);
  uint8_t sent[kLoopbackSentSize];
  EXPECT_EQ(Bytes(sent, sent + loopback_sent(sent, kLoopbackSentSize)), Bytes(in.size(), 0x55));
}

// A GPS time report: time of week, week number, UTC offset.
Bytes time_report(uint8_t tow0, uint8_t tow1, uint8_t tow2, uint8_t tow3) {
  return framed(0x41, {tow0, tow1, tow2, tow3,  // time of week, single
                       0x04, 0x85,              // week 1157
                       0x00, 0x00, 0x00, 0x00});  // UTC offset 0.0
}

TEST_F(LoggedBytes, HourlyFilesInASession) {
  const Bytes before = {'A', 'B'};
  const Bytes first = time_report(0x45, 0x60, 0xF0, 0x00);   // 3599.0 s
  const Bytes same = time_report(0x45, 0x61, 0x00, 0x00);    // 3600.0 s
  const Bytes next = time_report(0x45, 0x61, 0x08, 0x00);    // 3600.5 s
  const Bytes between = line_bytes();
  const Bytes after = {'C', 'D', 0x10, 0x10};
  Script s;
  s.steps = {
      {.received = before},
      {.received = first},
      {.received = between},
      {.received = same},
      {.capture = true},
      {.received = next},
      {.received = after},
      {.capture = true},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-f"}), 0);
  // The end of the run closed the log.
  EXPECT_EQ(rowastream, nullptr);

  // What came before the first time report, the report itself included, is
  // held and written at the start of the first file; later files start
  // right after the time report that opens them.
  Bytes hour0 = before;
  hour0.insert(hour0.end(), first.begin(), first.end());
  hour0.insert(hour0.end(), between.begin(), between.end());
  hour0.insert(hour0.end(), same.begin(), same.end());
  hour0.insert(hour0.end(), next.begin(), next.end());
  EXPECT_EQ(file_bytes("T157-000.ROW"), hour0);
  EXPECT_EQ(file_bytes("T157-001.ROW"), after);

  ASSERT_EQ(s.screens.size(), 2u);
  EXPECT_EQ(s.screens[0][0], "Opened 'T157-000.ROW'") << joined(s.screens[0]);
  EXPECT_EQ(s.screens[1][0], "Closing 'T157-000.ROW'.Opened 'T157-001.ROW'") << joined(s.screens[1]);
}

// Closing the hourly file leaves hourly mode on; within the same hour no
// file is opened again, not even by Ctrl-G, and the next hour opens the next.
TEST_F(LoggedBytes, HourlyFileClosedByHandWaitsForTheNextHour) {
  const Bytes first = time_report(0x45, 0x60, 0xF0, 0x00);  // 3599.0 s
  const Bytes same = time_report(0x45, 0x61, 0x00, 0x00);   // 3600.0 s
  const Bytes next = time_report(0x45, 0x61, 0x08, 0x00);   // 3600.5 s
  const Bytes after = {'E', 'F'};
  Script s;
  s.steps = {
      {.received = first},
      {.keys = "\x06y"},  // close the hourly file
      {.keys = "\x07"},   // hourly files again
      {.received = same},
      {.received = next},
      {.received = after},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-f"}), 0);
  EXPECT_EQ(rowafiletype, 2);
  EXPECT_EQ(rowastream, nullptr);
  // The first file holds the time report that opened it, held until then.
  EXPECT_EQ(file_bytes("T157-000.ROW"), first);
  EXPECT_EQ(file_bytes("T157-001.ROW"), after);
}

// A name given with -f is asked about once the screen is up.
TEST_F(LoggedBytes, NamedFileFromTheCommandLine) {
  write_file("old.row", "OLD");
  const Bytes in = line_bytes();
  Script s;
  s.steps = {
      {.keys = "y"},
      {.received = in},
      {.capture = true},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-fold.row"}), 0);
  EXPECT_EQ(rowastream, nullptr);
  Bytes want = {'O', 'L', 'D'};
  want.insert(want.end(), in.begin(), in.end());
  EXPECT_EQ(file_bytes("old.row"), want);
  ASSERT_EQ(s.screens.size(), 1u);
  EXPECT_EQ(rows(s.screens[0], 4, 5), (Screen{kAppend + "YES", "Saving to 'old.row'."})) << joined(s.screens[0]);
}

// A report that arrives while the -f question waits goes to the report window
// below it; the answer stays on the question's line.
TEST_F(LoggedBytes, NamedFileFromTheCommandLineWhileReportsArrive) {
  write_file("old.row", "OLD");
  Script s;
  s.steps = {
      {.received = time_report(0x45, 0x60, 0xF0, 0x00)},
      {.capture = true},
      {.keys = "y"},
      {.capture = true},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-fold.row"}), 0);
  ASSERT_EQ(s.screens.size(), 2u);
  const Screen& waiting = s.screens[0];
  EXPECT_EQ(waiting[3], trimmed({kAppend})[0]) << joined(waiting);
  bool report_below = false;
  for (size_t r = 4; r < waiting.size(); ++r) report_below |= waiting[r].rfind("GPS time:", 0) == 0;
  EXPECT_TRUE(report_below) << joined(waiting);
  EXPECT_EQ(rows(s.screens[1], 4, 5), (Screen{kAppend + "YES", "Saving to 'old.row'."})) << joined(s.screens[1]);
}

// The log keeps up with the line: whenever the program waits, every byte
// received so far is in the file, while the program still runs.
TEST_F(LoggedBytes, TheFileGrowsWhileTheSessionRuns) {
  const Bytes in = line_bytes();
  struct WATCH {
    Script script;
    std::vector<size_t> sizes;  // the file's size at each wait
  } w;
  w.script.steps = {{.received = in}, {.received = in}, {}};
  headless_open();
  headless_on_idle(
      [](void* ctx) {
        auto* watch = static_cast<WATCH*>(ctx);
        watch->sizes.push_back(file_bytes("live.row").size());
        on_idle(&watch->script);
      },
      &w);
  const char* argv[] = {"rowaterm", "-c1", "-flive.row", nullptr};
  EXPECT_EQ(rowaterm_main(3, const_cast<char**>(argv)), 0);
  // Before anything arrived, after the first bytes, after the second.
  ASSERT_GE(w.sizes.size(), 3u);
  EXPECT_EQ(w.sizes[0], 0u);
  EXPECT_EQ(w.sizes[1], in.size());
  EXPECT_EQ(w.sizes[2], 2 * in.size());
}

// Bytes of raw text that look like nothing else: no packet, no line start.
Bytes stream_of(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>('a' + i % 26);
  return b;
}

// Every orderly end first puts what the ring holds into the log, also when
// the line was never served since the bytes came: the port held by the PC
// port dialog (Tab), the quit keys typed ahead, a signal among keys typed
// ahead.
TEST_F(LoggedBytes, EveryOrderlyEndLogsWhatTheRingHolds) {
  const struct {
    const char* name;
    bool hold;       // the PC port dialog holds the port while the bytes come
    size_t bytes;
    const char* keys;
    int signal;      // 0: the keys end the session
  } cases[] = {
      {"Esc Esc typed ahead", false, 40000, "\x1b\x1b", 0},
      {"port held, Esc Esc Esc typed ahead", true, 40000, "\x1b\x1b\x1b", 0},
      {"port held, a full ring", true, kSiobufSize, "\x1b\x1b\x1b", 0},
      {"SIGTERM among keys typed ahead", false, 40000, "\r\r\r", SIGTERM},
      {"SIGHUP with the port held", true, 40000, "", SIGHUP},
      {"SIGINT among keys typed ahead", false, 40000, "\r\r", SIGINT},
  };
  for (const auto& c : cases) {
    std::remove("tail.row");
    const Bytes in = stream_of(c.bytes);
    Script s;
    if (c.hold) s.steps.push_back({.keys = "\t"});
    s.steps.push_back({.received = in, .keys = c.keys, .signal = c.signal});
    if (c.signal) {
      // A signal ends the program with exit(), so the session runs in a
      // child of its own, in the same directory.
      const pid_t child = fork();
      ASSERT_GE(child, 0) << c.name;
      if (child == 0) _exit(run(&s, {"rowaterm", "-c1", "-ftail.row"}) == 0 ? 99 : 98);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child) << c.name;
      EXPECT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.name;
    } else {
      EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-ftail.row"}), 0) << c.name;
    }
    const Bytes logged = file_bytes("tail.row");
    EXPECT_EQ(logged.size(), in.size()) << c.name;
    EXPECT_TRUE(logged == in) << c.name;
  }
}

// A flood of keys typed ahead does not keep the line waiting: between two
// keys at least one chunk of received bytes is framed and shown.
TEST_F(LoggedBytes, AFloodOfKeysLetsTheLineThrough) {
  Bytes in;
  constexpr int kReports = 400;
  for (int i = 0; i < kReports; ++i) {
    const Bytes r = framed(0x48, std::vector<uint8_t>(22, static_cast<uint8_t>('A' + i % 26)));
    in.insert(in.end(), r.begin(), r.end());
  }
  ASSERT_GT(in.size(), 2u * 4096u) << "more than one chunk of the wait loop";
  Script s;
  s.steps = {{.received = in, .keys = std::string(300, '\r') + "\x1b\x1b"}};
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-fflood.row"}), 0);
  EXPECT_EQ(packet_counts.received, static_cast<uint32_t>(kReports));
  EXPECT_TRUE(file_bytes("flood.row") == in);
}

// What a FIFO holds for its reader: everything written into it so far.
Bytes fifo_bytes(int fd) {
  Bytes out;
  uint8_t buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
  return out;
}

// A session that waits for a FIFO would never end; the alarm ends the test
// program instead, so the test fails rather than hangs.
constexpr unsigned kHangGuardSeconds = 60;

// A FIFO with a reader (here one that reads once the session is over; the
// FIFO holds far more than this session logs) is logged to like a file.
TEST_F(LoggedBytes, AFifoWithAReaderIsLoggedToLikeAFile) {
  ASSERT_EQ(mkfifo("live.fifo", 0600), 0);
  const int reader = open("live.fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const Bytes in = line_bytes();
  Script s;
  s.steps = {{.keys = "y"}, {.received = in}, {.capture = true}};
  alarm(kHangGuardSeconds);
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-flive.fifo"}), 0);
  alarm(0);
  EXPECT_EQ(fifo_bytes(reader), in);
  close(reader);
  ASSERT_EQ(s.screens.size(), 1u);
  EXPECT_EQ(rows(s.screens[0], 5, 5), Screen{"Saving to 'live.fifo'."}) << joined(s.screens[0]);
}

// A FIFO that no program reads is refused with one line, at the start and
// for a name typed after Ctrl-F, and the session goes on without a log.
TEST_F(LoggedBytes, AFifoWithoutAReaderIsRefusedWithOneLine) {
  ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);
  const std::string refusal = "Not logging to 'nobody.fifo': it is a FIFO that no program reads.";
  const struct {
    const char* name;
    std::vector<const char*> args;
    std::vector<STEP> steps;
  } cases[] = {
      {"-f", {"rowaterm", "-c1", "-fnobody.fifo"}, {{.keys = "y"}, {.received = line_bytes()}, {.capture = true}}},
      {"Ctrl-F",
       {"rowaterm", "-c1"},
       {{.keys = "\x06"}, {.keys = "nobody.fifo\r"}, {.keys = "y"}, {.received = line_bytes()}, {.capture = true}}},
  };
  for (const auto& c : cases) {
    Script s;
    s.steps = c.steps;
    alarm(kHangGuardSeconds);
    EXPECT_EQ(run(&s, c.args), 0) << c.name;
    alarm(0);
    EXPECT_EQ(rowastream, nullptr) << c.name;
    ASSERT_EQ(s.screens.size(), 1u) << c.name;
    const Screen& sc = s.screens[0];
    EXPECT_EQ(std::count(sc.begin(), sc.end(), refusal), 1) << c.name << ": " << joined(sc);
    reset_log_state();
  }
}

int fifo_reader = -1;

// A reader that stops reading, or goes away, makes the log's writes fail:
// one write error, never a wait, and the session goes on.
TEST_F(LoggedBytes, AFifoWhoseReaderStopsIsAWriteErrorReportedOnce) {
  const struct {
    const char* name;
    bool reader_leaves;
    const char* reason;
  } cases[] = {
      {"reader stops reading", false, "the program reading it does not keep up"},
      {"reader goes away", true, "Broken pipe"},
  };
  for (const auto& c : cases) {
    std::remove("slow.fifo");
    ASSERT_EQ(mkfifo("slow.fifo", 0600), 0) << c.name;
    fifo_reader = open("slow.fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo_reader, 0) << c.name;
    // Far more than the FIFO holds, and line ends only, which show as no
    // more than one line break, so the error stays in view.
    Bytes in(200000, '\r');
    for (size_t i = 1; i < in.size(); i += 2) in[i] = '\n';
    Script s;
    s.steps = {{.keys = "y"}, {.received = Bytes(in.begin(), in.begin() + 100000)},
               {.received = Bytes(in.begin() + 100000, in.end())}, {.capture = true}};
    if (c.reader_leaves) {
      s.steps.insert(s.steps.begin() + 1, STEP{.act = [] {
                                               close(fifo_reader);
                                               fifo_reader = -1;
                                             }});
    }
    testing::internal::CaptureStderr();
    alarm(kHangGuardSeconds);
    EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-fslow.fifo"}), 1) << c.name;
    alarm(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("rowaterm: log 'slow.fifo' is incomplete: ") + c.reason + "\n")
        << c.name;
    ASSERT_EQ(s.screens.size(), 1u) << c.name;
    const Screen& sc = s.screens[0];
    const std::string error = std::string("Log write error, 'slow.fifo': ") + c.reason;
    EXPECT_EQ(std::count(sc.begin(), sc.end(), error), 1) << c.name << ": " << joined(sc);
    if (fifo_reader >= 0) {
      // What the FIFO took is where the stream began.
      const Bytes got = fifo_bytes(fifo_reader);
      EXPECT_GT(got.size(), 0u) << c.name;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), in.begin())) << c.name;
      close(fifo_reader);
      fifo_reader = -1;
    }
    reset_log_state();
  }
}

// A log file removed while it is open is created anew under its name at the
// next write-out, which says so once; the bytes from then on are in it.
TEST_F(LoggedBytes, ALogFileRemovedWhileOpenIsCreatedAnew) {
  const Bytes a = {'A', 'A'}, b = line_bytes(), c = {'C', 'C', 'C'};
  Script s;
  s.steps = {
      {.received = a},
      {.act = [] { ASSERT_EQ(std::remove("kept.row"), 0); }},
      {.received = b},
      {.received = c},
      {.capture = true},
  };
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-fkept.row"}), 0);
  Bytes want = b;
  want.insert(want.end(), c.begin(), c.end());
  EXPECT_EQ(file_bytes("kept.row"), want);
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  const std::string note = "Log file 'kept.row' was removed; logging to a new 'kept.row'.";
  EXPECT_EQ(std::count(sc.begin(), sc.end(), note), 1) << joined(sc);
}

// A log that cannot be written is reported once, the session goes on
// decoding, and the end of the run says the log is incomplete.
TEST_F(LoggedBytes, LogOnAFullDeviceIsReportedOnceAndTheSessionGoesOn) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Script s;
  s.steps = {
      {.keys = "y"},  // append to the existing '/dev/full'
      {.received = line_bytes()},
      {.received = time_report(0x45, 0x60, 0xF0, 0x00)},
      {.received = line_bytes()},
      {.capture = true},
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(&s, {"rowaterm", "-c1", "-f/dev/full"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "rowaterm: log '/dev/full' is incomplete: No space left on device\n");
  ASSERT_EQ(s.screens.size(), 1u);
  const Screen& sc = s.screens[0];
  const std::string error = "Log write error, '/dev/full': No space left on device";
  EXPECT_EQ(std::count(sc.begin(), sc.end(), error), 1) << joined(sc);
  const auto at = std::find(sc.begin(), sc.end(), error);
  ASSERT_NE(at, sc.end());
  // The reports that came after the failure are still shown below it.
  EXPECT_NE(std::find_if(at, sc.end(), [](const std::string& r) { return r.rfind("GPS time:", 0) == 0; }), sc.end())
      << joined(sc);
  EXPECT_EQ(rowastream, nullptr);
}

// A full file system, played by a file size limit in a child process: the
// writes stop with the limit, the line says why, and the run ends with
// status 1 and the line on standard error.
TEST_F(LoggedBytes, LogThatHitsAFileSizeLimitEndsWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [this] {
    const rlimit small = {100, 100};
    setrlimit(RLIMIT_FSIZE, &small);
    Script s;
    Bytes text;
    // 120 bytes a time, few enough lines that the message stays in view.
    for (int i = 0; i < 4; ++i)
      for (char ch : std::string("$GPGGA,123519,4807.038,N*47\r\n")) text.push_back(static_cast<uint8_t>(ch));
    s.steps = {{.received = text}, {.received = text}, {.capture = true}};
    const int status = run(&s, {"rowaterm", "-c1", "-fbig.row"});
    int errors = 0;
    for (const auto& r : s.screens[0]) errors += r == "Log write error, 'big.row': File too large";
    const bool ok = errors == 1 && file_bytes("big.row").size() == 100;
    scratch_.remove_now();
    std::exit(ok ? status : 3);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(1), "rowaterm: log 'big.row' is incomplete: File too large\n");
}

}  // namespace
