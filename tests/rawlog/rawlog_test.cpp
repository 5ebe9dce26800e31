// The raw-log unit on its own, as a program without a screen uses it: the
// notes it tells, hourly files in a log directory, blocks of bytes, and the
// default of one line on standard error.

#include "rawlog/rawlog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes file_bytes(const std::string& name) {
  Bytes out;
  FILE* f = fopen(name.c_str(), "rb");
  if (!f) return out;
  for (int c; (c = fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return out;
}

void write_file(const char* name, const std::string& text) {
  FILE* f = fopen(name, "wb");
  ASSERT_NE(f, nullptr) << name;
  fputs(text.c_str(), f);
  fclose(f);
}

// Every note told, as its one-line text ("" for kNewHour shows as "new hour").
std::vector<std::string> notes;
const char* source = "";

void record_note(LOG_NOTE note, const char* name, int err) {
  char line[256];
  log_note_line(note, name, err, line, sizeof line);
  notes.push_back(note == LOG_NOTE::kNewHour ? "new hour" : line);
}

const char* source_path() { return source; }

const LOG_HOOKS recording = {record_note, source_path};

// Seconds of GPS time in week 1157 at `hour` and `sec` seconds past it.
double week_1157(int hour, double sec = 10.0) { return 1157 * kGpsWeekSeconds + hour * 3600.0 + sec; }

class RawLog : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // No log and no notes, for the test and for each row of a cases[] table.
  void start() {
    log_reset();
    log_set_hooks(&recording);
    notes.clear();
    source = "";
  }
  void TearDown() override { log_reset(); }
  ScratchDir scratch_;
};

TEST_F(RawLog, NotesOfAnHourlySwitch) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const struct {
    const char* name;
    void (*before)();  // sets the scene in the scratch directory
    std::vector<std::string> notes;
    bool open;  // a log is open afterwards
  } cases[] = {
      {"a new file", [] {}, {"new hour", "Opened 'T157-027.ROW'"}, true},
      {"a file of this hour from an earlier run",
       [] { write_file("T157-027.ROW", "OLD"); },
       {"new hour", "Appending to 'T157-027.ROW'"},
       true},
      {"a name that cannot be opened",
       [] { mkdir("T157-027.ROW", 0700); },
       {"new hour", "Could not open 'T157-027.ROW': Is a directory"},
       false},
      {"the device being read",
       [] {
         write_file("T157-027.ROW", "FIELD LOG");
         source = "./T157-027.ROW";
       },
       {"new hour", "Not logging to 'T157-027.ROW': it is the device being read."},
       false},
      {"the last hour's file is closed first",
       [] {
         rowastream = fopen("old.row", "wb");
         std::snprintf(rowafilename, sizeof rowafilename, "old.row");
       },
       {"new hour", "Closing 'old.row'.", "Opened 'T157-027.ROW'"},
       true},
      {"a failed close opens nothing",
       [] {
         rowastream = fopen("/dev/full", "wb");
         fputs("lost", rowastream);
         std::snprintf(rowafilename, sizeof rowafilename, "/dev/full");
       },
       {"new hour", "File close error, '/dev/full': No space left on device"},
       false},
  };
  for (const auto& c : cases) {
    start();
    ScratchDir fresh;
    c.before();
    rowafiletype = 2;
    open_auto_file(week_1157(27));
    EXPECT_EQ(notes, c.notes) << c.name;
    EXPECT_EQ(rowastream != nullptr, c.open) << c.name;
    // Within the same hour nothing more happens, whatever happened first.
    notes.clear();
    open_auto_file(week_1157(27, 3599.0));
    EXPECT_EQ(notes, std::vector<std::string>{}) << c.name;
    log_close();
  }
}

// A file the device is read from is never written, named by any path.
TEST_F(RawLog, TheDeviceBeingReadIsKnownByIdentity) {
  write_file("field.row", "FIELD");
  ASSERT_EQ(mkdir("sub", 0700), 0);
  source = "field.row";
  EXPECT_TRUE(log_is_source("field.row"));
  EXPECT_TRUE(log_is_source("sub/../field.row"));
  EXPECT_FALSE(log_is_source("sub"));
  EXPECT_FALSE(log_is_source("absent.row"));
  source = "";
  EXPECT_FALSE(log_is_source("field.row")) << "no device";
  log_set_hooks(nullptr);
  EXPECT_FALSE(log_is_source("field.row")) << "the default knows no device";
}

TEST_F(RawLog, HourlyFilesGoIntoTheLogDirectory) {
  const struct {
    const char* name;
    const char* dir;
    const char* file;
  } cases[] = {
      {"no directory", nullptr, "T157-005.ROW"},
      {"the working directory", "", "T157-005.ROW"},
      {"a directory", "logs", "logs/T157-005.ROW"},
      {"with its slash", "logs/", "logs/T157-005.ROW"},
      {"nested", "logs/station", "logs/station/T157-005.ROW"},
  };
  for (const auto& c : cases) {
    start();
    ScratchDir fresh;
    ASSERT_EQ(mkdir("logs", 0700), 0);
    ASSERT_EQ(mkdir("logs/station", 0700), 0);
    ASSERT_TRUE(log_set_dir(c.dir)) << c.name;
    rowafiletype = 2;
    open_auto_file(week_1157(5));
    EXPECT_STREQ(rowafilename, c.file) << c.name;
    log_putb('A');
    const uint8_t more[] = {0x10, 0x03};
    log_write(more, sizeof more);
    EXPECT_TRUE(log_close()) << c.name;
    EXPECT_EQ(file_bytes(c.file), (Bytes{'A', 0x10, 0x03})) << c.name;
  }
}

// The longest directory takes the hourly name whole; a longer one is refused
// and the one set before stays.
TEST_F(RawLog, ALogDirectoryTooLongIsRefused) {
  const std::string fits(kFilenameSize - 1 - 1 - 12, 'd');
  ASSERT_EQ(mkdir(fits.c_str(), 0700), 0);
  ASSERT_TRUE(log_set_dir(fits.c_str()));
  EXPECT_FALSE(log_set_dir((fits + "d").c_str()));
  EXPECT_FALSE(log_set_dir((fits + "d/").c_str()));
  rowafiletype = 2;
  open_auto_file(week_1157(5));
  EXPECT_EQ(std::string(rowafilename), fits + "/T157-005.ROW");
  EXPECT_NE(rowastream, nullptr);
}

// A block that cannot be written closes the log with one note; what follows
// is not written, and the end of the run names the log as incomplete.
TEST_F(RawLog, ABlockThatCannotBeWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  rowastream = fopen("/dev/full", "wb");
  ASSERT_NE(rowastream, nullptr);
  std::snprintf(rowafilename, sizeof rowafilename, "/dev/full");
  // More than the stream buffers, so the write itself fails.
  const Bytes block(1 << 20, 0x55);
  log_write(block.data(), block.size());
  EXPECT_EQ(rowastream, nullptr);
  log_write(block.data(), block.size());
  log_putb(0x55);
  log_write_out();
  EXPECT_EQ(notes, std::vector<std::string>{"Log write error, '/dev/full': No space left on device"});
  EXPECT_FALSE(log_close());
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_report_incomplete("rowastation", stderr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "rowastation: log '/dev/full' is incomplete: No space left on device\n");
}

TEST_F(RawLog, NoteLines) {
  const struct {
    LOG_NOTE note;
    int err;
    const char* line;
  } cases[] = {
      {LOG_NOTE::kNewHour, 0, ""},
      {LOG_NOTE::kClosed, 0, "Closing 'T157-026.ROW'."},
      {LOG_NOTE::kCloseFailed, EIO, "File close error, 'T157-026.ROW': Input/output error"},
      {LOG_NOTE::kRefused, 0, "Not logging to 'T157-026.ROW': it is the device being read."},
      {LOG_NOTE::kOpened, 0, "Opened 'T157-026.ROW'"},
      {LOG_NOTE::kAppending, 0, "Appending to 'T157-026.ROW'"},
      {LOG_NOTE::kOpenFailed, EACCES, "Could not open 'T157-026.ROW': Permission denied"},
      {LOG_NOTE::kWriteFailed, ENOSPC, "Log write error, 'T157-026.ROW': No space left on device"},
  };
  for (const auto& c : cases) {
    char line[128] = "stale";
    log_note_line(c.note, "T157-026.ROW", c.err, line, sizeof line);
    EXPECT_STREQ(line, c.line) << static_cast<int>(c.note);
  }
  // A short buffer gets the start of the line.
  char small[8];
  log_note_line(LOG_NOTE::kOpened, "T157-026.ROW", 0, small, sizeof small);
  EXPECT_STREQ(small, "Opened ");
}

// Without hooks of its own a program hears of the log on standard error.
TEST_F(RawLog, TheDefaultTellsStandardError) {
  log_set_hooks(nullptr);
  rowafiletype = 2;
  testing::internal::CaptureStderr();
  open_auto_file(week_1157(27));
  log_write_failed(ENOSPC);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Opened 'T157-027.ROW'\nLog write error, 'T157-027.ROW': No space left on device\n");
  EXPECT_TRUE(notes.empty());
}

// A reset puts back named mode, the working directory and the default
// hooks, and forgets the hour and the incomplete log.
TEST_F(RawLog, ResetIsProgramStart) {
  ASSERT_EQ(mkdir("logs", 0700), 0);
  ASSERT_TRUE(log_set_dir("logs"));
  rowafiletype = 2;
  open_auto_file(week_1157(1));
  ASSERT_NE(rowastream, nullptr);
  log_write_failed(EIO);
  open_auto_file(week_1157(2));
  FILE* open = rowastream;
  ASSERT_NE(open, nullptr);

  log_reset();
  EXPECT_EQ(rowastream, nullptr);
  fclose(open);
  EXPECT_STREQ(rowafilename, "");
  EXPECT_EQ(rowafiletype, 1);
  EXPECT_TRUE(log_close()) << "nothing incomplete";
  EXPECT_EQ(log_report_incomplete("rowastation", stderr), 0);

  notes.clear();
  rowafiletype = 2;
  testing::internal::CaptureStderr();
  open_auto_file(week_1157(1, 20.0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Opened 'T157-001.ROW'\n") << "a new hour, here, told on stderr";
  EXPECT_TRUE(notes.empty());
}

// Bytes before the first time report are held and go at the start of the
// first file; beyond the bound only the latest are kept, and the note says
// how many were not.
TEST_F(RawLog, BytesBeforeTheFirstFileAreHeldForIt) {
  const struct {
    const char* name;
    size_t before;  // bytes received before the first time report
    bool putb;      // byte by byte, as the console's reader gives them
  } cases[] = {
      {"none", 0, false},
      {"a few, by byte", 100, true},
      {"a block", 5000, false},
      {"exactly the bound", kLogHoldBytes, false},
      {"beyond the bound", kLogHoldBytes + 12345, false},
      {"twice the bound, by byte", 2 * kLogHoldBytes + 7, true},
  };
  for (const auto& c : cases) {
    SetUp();
    ScratchDir fresh;
    rowafiletype = 2;
    Bytes in(c.before);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + i / 256);
    if (c.putb) {
      for (uint8_t b : in) log_putb(b);
    } else {
      log_write(in.data(), in.size());
    }
    EXPECT_EQ(log_held_bytes(), std::min(c.before, kLogHoldBytes)) << c.name;
    open_auto_file(week_1157(5));
    EXPECT_EQ(log_held_bytes(), 0u) << c.name;
    const uint8_t after[] = {'Z', 0x10};
    log_write(after, sizeof after);
    ASSERT_TRUE(log_close()) << c.name;
    const size_t kept = std::min(c.before, kLogHoldBytes);
    Bytes want(in.end() - static_cast<std::ptrdiff_t>(kept), in.end());
    want.insert(want.end(), after, after + sizeof after);
    EXPECT_TRUE(file_bytes("T157-005.ROW") == want) << c.name;
    std::vector<std::string> want_notes = {"new hour", "Opened 'T157-005.ROW'"};
    if (c.before > kLogHoldBytes)
      want_notes.push_back(std::to_string(c.before - kLogHoldBytes) +
                           " bytes before the first time report were more than could be held for 'T157-005.ROW'");
    EXPECT_EQ(notes, want_notes) << c.name;
  }
}

// Only the first file of a run gets held bytes: a named log holds nothing,
// and neither does the gap after an hour's file could not be opened.
TEST_F(RawLog, NothingIsHeldOutsideTheStartOfHourlyLogging) {
  const uint8_t early[] = {'e', 'a', 'r', 'l', 'y'};
  log_write(early, sizeof early);  // named mode, no file: dropped
  rowafiletype = 2;
  open_auto_file(week_1157(1));
  log_close_stream(&rowastream, rowafilename);
  log_write(early, sizeof early);  // no file until the next hour
  open_auto_file(week_1157(2));
  ASSERT_TRUE(log_close());
  EXPECT_EQ(file_bytes("T157-001.ROW"), Bytes{});
  EXPECT_EQ(file_bytes("T157-002.ROW"), Bytes{});
}

// A reopen (logrotate renamed the file, then signalled) closes the file and
// starts a new one of the same name; no byte is lost or doubled.
TEST_F(RawLog, AReopenContinuesInAFileOfTheSameName) {
  rowafiletype = 2;
  open_auto_file(week_1157(3));
  const uint8_t one[] = {1, 2, 3}, two[] = {4, 5};
  log_write(one, sizeof one);
  ASSERT_EQ(rename("T157-003.ROW", "T157-003.ROW.1"), 0);
  EXPECT_TRUE(log_reopen());
  log_write(two, sizeof two);
  ASSERT_TRUE(log_close());
  EXPECT_EQ(file_bytes("T157-003.ROW.1"), (Bytes{1, 2, 3}));
  EXPECT_EQ(file_bytes("T157-003.ROW"), (Bytes{4, 5}));
  EXPECT_EQ(notes, (std::vector<std::string>{"new hour", "Opened 'T157-003.ROW'", "Closing 'T157-003.ROW'.",
                                             "Opened 'T157-003.ROW'"}));
  EXPECT_FALSE(log_reopen()) << "nothing is open";
}

// Runs `work` in a child process that holds what it took until the parent
// has looked; the child's pid.
template <class F>
pid_t in_child_holding(F work, int* release_fd) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(release[1]);
    const char ok = work() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char c;
    if (read(release[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  char ok = 'n';
  EXPECT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  close(ready[0]);
  close(ready[1]);
  close(release[0]);
  *release_fd = release[1];
  return pid;
}

void release_child(pid_t pid, int release_fd) {
  close(release_fd);
  waitpid(pid, nullptr, 0);
}

TEST_F(RawLog, TheLogDirectoryIsLockedAgainstASecondProgram) {
  ASSERT_EQ(mkdir("logs", 0700), 0);
  ASSERT_TRUE(log_set_dir("logs"));
  int release = -1;
  const pid_t holder = in_child_holding(
      [] {
        char msg[256];
        return log_dir_lock("rowastation", msg, sizeof msg);
      },
      &release);
  char msg[256] = "";
  EXPECT_FALSE(log_dir_lock("rowaterm", msg, sizeof msg));
  EXPECT_EQ(std::string(msg), "log directory logs/ is in use by rowastation, pid " + std::to_string(holder));
  release_child(holder, release);
  // Once the holder is gone the directory is free.
  EXPECT_TRUE(log_dir_lock("rowaterm", msg, sizeof msg)) << msg;
  log_dir_unlock();
  const struct {
    const char* dir;
    const char* said;
  } failing[] = {{"missing", "cannot lock the log directory missing/: No such file or directory"}};
  for (const auto& f : failing) {
    ASSERT_TRUE(log_set_dir(f.dir));
    EXPECT_FALSE(log_dir_lock("rowastation", msg, sizeof msg)) << f.dir;
    EXPECT_STREQ(msg, f.said);
  }
}

// Every hourly file is locked while it is written: another program learns
// who writes it, and a second writer is refused with a note naming it.
TEST_F(RawLog, AnOpenLogFileNamesItsWriter) {
  EXPECT_EQ(log_file_writer("T157-004.ROW"), 0) << "no such file";
  int release = -1;
  const pid_t writer = in_child_holding(
      [] {
        log_reset();
        rowafiletype = 2;
        open_auto_file(week_1157(4));
        return rowastream != nullptr;
      },
      &release);
  EXPECT_EQ(log_file_writer("T157-004.ROW"), writer);
  rowafiletype = 2;
  open_auto_file(week_1157(4));
  EXPECT_EQ(rowastream, nullptr);
  EXPECT_EQ(notes, (std::vector<std::string>{"new hour", "'T157-004.ROW' is being written by another program (pid " +
                                                             std::to_string(writer) + ")"}));
  release_child(writer, release);
  EXPECT_EQ(log_file_writer("T157-004.ROW"), 0) << "written by nobody now";
}

}  // namespace
