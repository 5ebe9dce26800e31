// The log reader: plain and compressed logs give the same bytes, in reads of
// any size, from files and pipes; damaged and cut compressed logs give the
// bytes before the fault and then say why.

#include "platform/log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "zstd_bytes.h"

namespace {

// A log of every byte value, long enough for several chunks of the reader.
std::string sample_log(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs of repeated bytes, so that compression has something to do.
    s[i] = static_cast<char>((i / 7) % 3 == 0 ? 0x10 : (x >> 16) & 0xFF);
  }
  return s;
}

struct READ {
  std::string bytes;
  bool ended_cleanly;
  std::string err;
};

READ read_all(LOG_READER* r, size_t piece) {
  READ got{"", false, ""};
  std::string buf(piece, '\0');
  ssize_t n;
  while ((n = log_read(r, reinterpret_cast<uint8_t*>(buf.data()), piece)) > 0) got.bytes.append(buf.data(), n);
  got.ended_cleanly = n == 0;
  got.err = r->err;
  return got;
}

std::string write_file(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(LogReader, PlainAndCompressedLogsGiveTheSameBytes) {
  const std::string log = sample_log(300000);
  // A skippable frame (magic 0x184D2A5x, a length, its content) may come
  // before the data.
  const std::string skippable = std::string("\x50\x2A\x4D\x18\x03\x00\x00\x00xyz", 11);
  const struct {
    const char* name;
    std::string file;
    std::string expect;
  } cases[] = {
      {"plain", log, log},
      {"empty", "", ""},
      {"three plain bytes", "\x10\x41\x10", "\x10\x41\x10"},
      {"plain, starting like no frame", "\x28\xB5\x2F\xFC" + log, "\x28\xB5\x2F\xFC" + log},
      {"one frame", zstd_compressed(log), log},
      {"five frames", zstd_compressed(log, 5), log},
      {"an empty frame", zstd_compressed(""), ""},
      {"a skippable frame first", skippable + zstd_compressed(log), log},
  };
  ScratchDir dir(ScratchDir::kStayOutside);
  for (const auto& c : cases) {
    const std::string path = write_file(dir, "log", c.file);
    for (size_t piece : {size_t{1} << 16, size_t{4096}, size_t{7}}) {
      LOG_READER r;
      ASSERT_TRUE(log_open(&r, path.c_str())) << c.name << ": " << r.err;
      const READ got = read_all(&r, piece);
      EXPECT_TRUE(got.ended_cleanly) << c.name << " in reads of " << piece << ": " << got.err;
      EXPECT_EQ(got.bytes.size(), c.expect.size()) << c.name << " in reads of " << piece;
      EXPECT_TRUE(got.bytes == c.expect) << c.name << " in reads of " << piece;
      EXPECT_EQ(r.file_offset, static_cast<long long>(c.file.size())) << c.name;
    }
  }
}

TEST(LogReader, DamagedOrCutCompressedLogsSayWhyAfterTheBytesBefore) {
  const std::string log = sample_log(400000);
  const std::string z = zstd_compressed(log, 4);
  std::string flipped = z;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
  const struct {
    const char* name;
    std::string file;
    const char* reason;
    // A changed byte shows at the frame's checksum, after its data went
    // out; a cut log's data is its own up to the cut.
    bool prefix_is_log;
  } cases[] = {
      {"cut in the middle", z.substr(0, z.size() / 2), "ends in the middle of a frame", true},
      {"cut after the magic", z.substr(0, 4), "ends in the middle of a frame", true},
      {"one byte changed", flipped, "damaged compressed log", false},
      {"garbage after the frames", z + "not zstd at all", "damaged compressed log", true},
  };
  ScratchDir dir(ScratchDir::kStayOutside);
  for (const auto& c : cases) {
    const std::string path = write_file(dir, "log.zst", c.file);
    LOG_READER r;
    ASSERT_TRUE(log_open(&r, path.c_str())) << c.name;
    const READ got = read_all(&r, 4096);
    EXPECT_FALSE(got.ended_cleanly) << c.name;
    EXPECT_NE(got.err.find(c.reason), std::string::npos) << c.name << ": " << got.err;
    EXPECT_LE(got.bytes.size(), log.size()) << c.name;
    if (c.prefix_is_log) {
      EXPECT_TRUE(log.compare(0, got.bytes.size(), got.bytes) == 0) << c.name;
    }
  }
}

TEST(LogReader, AMissingFileSaysWhy) {
  LOG_READER r;
  EXPECT_FALSE(log_open(&r, "/nonexistent-dir/T2347-072.ROW"));
  EXPECT_STREQ(r.err, "No such file or directory");
}

// A pipe hands the log over in pieces, the first smaller than the magic.
TEST(LogReader, APipeFedByteByByteIsReadWhole) {
  const std::string log = sample_log(20000);
  for (const std::string& sent : {log, zstd_compressed(log, 2)}) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread writer([&] {
      for (size_t i = 0; i < sent.size();) {
        const size_t n = i < 16 ? 1 : sent.size() - i;
        const ssize_t w = write(p[1], sent.data() + i, n);
        if (w <= 0) break;
        i += static_cast<size_t>(w);
      }
      close(p[1]);
    });
    LOG_READER r;
    ASSERT_TRUE(log_open(&r, "standard input", p[0])) << r.err;
    const READ got = read_all(&r, 1000);
    writer.join();
    EXPECT_TRUE(got.ended_cleanly) << got.err;
    EXPECT_TRUE(got.bytes == log) << (sent.size() == log.size() ? "plain" : "compressed");
    log_close(&r);
    // The descriptor was the caller's: still open.
    EXPECT_NE(fcntl(p[0], F_GETFD), -1);
    close(p[0]);
  }
}

TEST(LogReader, SkipGoesOnWhereTheStreamWouldBe) {
  const std::string log = sample_log(300000);
  ScratchDir dir(ScratchDir::kStayOutside);
  const struct {
    const char* name;
    std::string file;
  } cases[] = {{"plain", log}, {"compressed", zstd_compressed(log, 3)}};
  for (const auto& c : cases) {
    const std::string path = write_file(dir, "log", c.file);
    for (long long skip : {0LL, 5LL, 131072LL, 200001LL, 300000LL, 400000LL}) {
      LOG_READER r;
      ASSERT_TRUE(log_open(&r, path.c_str())) << c.name;
      ASSERT_TRUE(log_skip(&r, skip)) << c.name << " skipping " << skip << ": " << r.err;
      const READ got = read_all(&r, 5000);
      EXPECT_TRUE(got.ended_cleanly) << c.name;
      const size_t from = static_cast<size_t>(skip < 300000 ? skip : 300000);
      EXPECT_TRUE(got.bytes == log.substr(from)) << c.name << " skipping " << skip;
    }
  }
}

}  // namespace
