// rowadump as a program: files, standard input, errors and exit status.

#include <gtest/gtest.h>

#include "tools/command_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Each test writes its input to a file, runs the built program through a shell, and compares the
// captured output and exit status with literal text. Both helpers serve that path: one makes the
// input file and returns its path, the other takes a command tail that may hold shell redirections
// as well as arguments.
const std::string kRowadump = std::string(ROWA_BUILD_DIR) + "/rowadump";

RUN run(const std::string& args) { return run_command(kRowadump + " " + args); }

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before a test passes the path on. Reusing a name overwrites the earlier file.
std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Report 0x44 (no formatter) with data 01 10, the 0x10 stuffed on the wire.
const std::string kPacket = std::string("\x10\x44\x01\x10\x10\x10\x03", 7);
// No line feed at the end: raw text that follows a packet continues on this same line.
const std::string kPacketText = "ROWA report packet ID 44h, length 2: translation not supported\n 01 10";

TEST(RowadumpCli, DecodesFilesAndStandardInput) {
  const std::string f = write_file("a.row", kPacket + "AB\x01\xF8");
  RUN r = run(f);
  EXPECT_EQ(r.status, 0);
  // Raw text goes on after the dump; control bytes and code page 437
  // characters come out as their UTF-8 glyphs.
  EXPECT_EQ(r.out, kPacketText + "ABA\u00B0\n");

  r = run("- < " + f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kPacketText + "ABA\u00B0\n");

  r = run("< " + f);
  EXPECT_EQ(r.out, kPacketText + "ABA\u00B0\n");
}

TEST(RowadumpCli, AnUnreadableFileIsReportedAndTheOthersDecoded) {
  const std::string f = write_file("b.row", kPacket);
  const std::string missing = testing::TempDir() + "no-such-file.row";
  // The missing file comes first, so the second one's text shows that decoding went on; the status
  // is still 2.
  RUN r = run(missing + " " + f + " 2>&1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "rowadump: cannot open '" + missing + "': No such file or directory\n" + kPacketText + "\n");

  r = run(testing::TempDir() + " 2>&1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Is a directory"), std::string::npos) << r.out;
}

// A compressed log (as the station keeps closed hours, made here by the
// zstd program) gives what the plain one gives, in every output.
TEST(RowadumpCli, CompressedLogsDecodeAsThePlainOnes) {
  const std::string plain = testing::TempDir() + "z-hour.ROW";
  ASSERT_EQ(std::system((std::string(ROWA_BUILD_DIR) + "/rowasim --fixed-time=1735689600 --seed=4 --duration=120 --out=" +
                         plain + " --outage=30+5")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("zstd -q -f --check " + plain + " -o " + plain + ".zst").c_str()), 0);
  for (const char* mode : {"", "--json", "--track=csv", "--track=gpx"}) {
    const RUN a = run(std::string(mode) + " " + plain);
    const RUN b = run(std::string(mode) + " " + plain + ".zst");
    EXPECT_EQ(a.status, 0) << mode;
    EXPECT_EQ(b.status, 0) << mode;
    EXPECT_GT(a.out.size(), 1000u) << mode;
    EXPECT_TRUE(a.out == b.out) << mode;
    // From standard input too.
    EXPECT_TRUE(run(std::string(mode) + " < " + plain + ".zst").out == a.out) << mode;
  }
  // Cut short, what was there is shown and the fault is a failure.
  ASSERT_EQ(std::system(("head -c 2000 " + plain + ".zst > " + plain + ".cut.zst").c_str()), 0);
  const RUN cut = run(plain + ".cut.zst 2>&1");
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.out.find("rowadump: cannot read '" + plain + ".cut.zst': the compressed log ends in the middle"),
            std::string::npos)
      << cut.out;
}

TEST(RowadumpCli, JsonLinesWithOffsetsAcrossFiles) {
  const std::string a = write_file("j1.row", "ab\r\n" + kPacket);
  const std::string b = write_file("j2.row", kPacket);
  RUN r = run("--json " + a);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"offset\":0,\"raw\":\"ab\"}\n"
            "{\"offset\":4,\"id\":\"0x44\",\"error\":\"not supported\",\"len\":2,\"hex\":\"01 10\"}\n");

  // With several files, offsets go on counting and each object names its file.
  r = run("--json " + a + " " + b);
  EXPECT_EQ(r.status, 0);
  // File a has 4 bytes of text and line end plus a 7-byte packet, stuffing included, so b's packet
  // starts at 11.
  EXPECT_EQ(r.out,
            "{\"offset\":0,\"file\":\"" + a + "\",\"raw\":\"ab\"}\n"
            "{\"offset\":4,\"file\":\"" + a + "\",\"id\":\"0x44\",\"error\":\"not supported\",\"len\":2,"
            "\"hex\":\"01 10\"}\n"
            "{\"offset\":11,\"file\":\"" + b + "\",\"id\":\"0x44\",\"error\":\"not supported\",\"len\":2,"
            "\"hex\":\"01 10\"}\n");
}

// A full disk under the output is a failure in every output form, said once.
TEST(RowadumpCli, OutputThatCannotBeWrittenIsAFailure) {
  const std::string f = write_file("full.row", kPacket);
  for (const char* mode : {"", "--json", "--track=csv", "--track=gpx"}) {
    // Redirection order matters: standard error joins the pipe first, then standard output alone
    // moves to /dev/full.
    const RUN r = run(std::string(mode) + " " + f + " 2>&1 >/dev/full");
    EXPECT_EQ(r.status, 2) << mode;
    EXPECT_EQ(r.out, "rowadump: cannot write the output: No space left on device\n") << mode;
  }
}

TEST(RowadumpCli, UnknownOptionsAreRefused) {
  const RUN r = run("--jsn 2>&1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "rowadump: unknown option '--jsn'\nTry 'rowadump --help'.\n");
}

TEST(RowadumpCli, Help) {
  for (const char* flag : {"--help", "-h"}) {
    const RUN r = run(flag);
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.out.rfind("Usage: rowadump [options] [FILE...]", 0), 0u) << flag << ": " << r.out;
    EXPECT_NE(r.out.find("--json"), std::string::npos) << flag << ": " << r.out;
  }
}

TEST(RowadumpCli, VersionLikeRowaterm) {
  const RUN r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "rowadump 1.50\n");
}

}  // namespace
