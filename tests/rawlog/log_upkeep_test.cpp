// Upkeep of closed logs: compressing keeps the original until the
// compressed file reads back equal, a failure leaves the original as it is,
// and only hourly logs older than the days kept are removed, never the open
// one.

#include "rawlog/log_upkeep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/log_reader.h"
#include "scratch_dir.h"

namespace {

// One line per note, with "E " or "I " in front by what upkeep_failed says. It stands at namespace
// scope because record is a plain function with no state of its own, so a test clears it before
// use.
std::vector<std::string> told;

std::vector<std::string> told_names;

void record(UPKEEP_NOTE note, const char* name, const char* line) {
  told.push_back(std::string(upkeep_failed(note) ? "E " : "I ") + line);
  told_names.push_back(name);
}

// Reads through LOG_READER, so a .zst log comes back as its uncompressed bytes and a plain one as
// it is. A log that cannot be opened gives "(unreadable)", which keeps it apart from an empty log.
std::string read_log(const std::string& name) {
  std::unique_ptr<LOG_READER> r(new LOG_READER);
  std::string out;
  if (!log_open(r.get(), name.c_str())) return "(unreadable)";
  uint8_t buf[4096];
  // Zero and a negative count both end the loop, so a read error shows as missing bytes in the
  // comparison.
  for (ssize_t n; (n = log_read(r.get(), buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), n);
  return out;
}

// The stream is a temporary, so the file is flushed and closed before the caller's next statement.
void write_file(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

TEST(LogUpkeep, ACompressedHourDecompressesToExactlyItsBytes) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a packet", std::string("\x10\x41\x48\x10\x10\x00\x10\x03", 8)},
      {"larger than a chunk", std::string(300000, '\x10') + "tail"},
  };
  for (const auto& c : cases) {
    told.clear();
    told_names.clear();
    write_file("T157-001.ROW", c.bytes);
    EXPECT_TRUE(compress_file("T157-001.ROW", record)) << c.name;
    EXPECT_FALSE(std::filesystem::exists("T157-001.ROW")) << c.name;
    EXPECT_FALSE(std::filesystem::exists("T157-001.ROW.zst.tmp")) << c.name;
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300004 bytes.
    EXPECT_TRUE(read_log("T157-001.ROW.zst") == c.bytes) << c.name;
    EXPECT_EQ(told, std::vector<std::string>{"I compressed 'T157-001.ROW' to 'T157-001.ROW.zst'"}) << c.name;
    EXPECT_EQ(told_names, std::vector<std::string>{"T157-001.ROW"}) << c.name;
    // The rows share one name, so the next one must not find this result.
    std::filesystem::remove("T157-001.ROW.zst");
  }
}

TEST(LogUpkeep, AFailedCompressionLeavesTheOriginal) {
  ScratchDir dir;
  write_file("T157-002.ROW", "bytes");
  // The temporary name is taken by a directory, which is not removed.
  std::filesystem::create_directory("T157-002.ROW.zst.tmp");
  told.clear();
  told_names.clear();
  EXPECT_FALSE(compress_file("T157-002.ROW", record));
  EXPECT_EQ(read_log("T157-002.ROW"), "bytes");
  EXPECT_FALSE(std::filesystem::exists("T157-002.ROW.zst"));
  EXPECT_EQ(told, std::vector<std::string>{"E cannot compress 'T157-002.ROW': File exists"});
  EXPECT_EQ(told_names, std::vector<std::string>{"T157-002.ROW"});
  told.clear();
  EXPECT_FALSE(compress_file("T157-009.ROW", record));
  EXPECT_EQ(told, std::vector<std::string>{"E cannot compress 'T157-009.ROW': No such file or directory"});
}

TEST(LogUpkeep, TheThreadCompressesWhatIsQueued) {
  ScratchDir dir;
  write_file("T157-003.ROW", "abc");
  told.clear();
  char err[128];
  ASSERT_TRUE(compress_start(record, err, sizeof err)) << err;
  compress_queue("T157-003.ROW");
  // Waits at most 500 times 10 ms, 5 seconds. The original goes last, after the compressed file
  // has read back equal, so its absence means the work is done.
  for (int i = 0; i < 500 && std::filesystem::exists("T157-003.ROW"); ++i) usleep(10000);
  compress_stop();
  EXPECT_EQ(read_log("T157-003.ROW.zst"), "abc");
  EXPECT_FALSE(std::filesystem::exists("T157-003.ROW"));
}

TEST(LogUpkeep, OnlyHourlyLogsOlderThanTheDaysKeptAreRemoved) {
  ScratchDir dir;
  const time_t now = std::time(nullptr);
  const struct {
    const char* name;
    int age_days;
    bool removed;
  } cases[] = {
      {"T157-001.ROW", 5, true},  {"T157-002.ROW.zst", 5, true}, {"T157-003.ROW", 1, false},
      {"T157-004.ROW", 5, false},  // the open file
      {"notes.txt", 5, false},    {"T157-005.ROW.1", 5, false},  {"T157-006.ROWX", 5, false},
  };
  for (const auto& c : cases) {
    write_file(c.name, "x");
    // Sets access and modification time alike. An age of 5 puts both 432000 seconds before now;
    // without this each file would count as new.
    const timespec t[2] = {{now - c.age_days * 86400, 0}, {now - c.age_days * 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, c.name, t, 0), 0) << c.name;
  }
  told.clear();
  told_names.clear();
  // With 2 days kept, the logs aged 5 days go and the one aged 1 day stays.
  EXPECT_EQ(remove_old_logs("", 2, "T157-004.ROW", record), 2);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.name), !c.removed) << c.name;
  EXPECT_EQ(told.size(), 2u);
  // The order of a directory's entries is not fixed, so the names are sorted before comparing.
  std::sort(told_names.begin(), told_names.end());
  EXPECT_EQ(told_names, (std::vector<std::string>{"./T157-001.ROW", "./T157-002.ROW.zst"}));
}

}  // namespace
