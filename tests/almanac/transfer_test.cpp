// The almanac transfers against a scripted receiver: the bytes of
// GPSALM.DAT, the packets sent, the screen lines, and every way a transfer
// ends early.

#include "almanac/transfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "alm_session.h"
#include "protocol/build.h"
#include "platform/frontend.h"
#include "platform/interrupt.h"
#include "serial/serial.h"
#include "sim/sim.h"

namespace {

// Data bytes that vary from block to block; every block also holds the
// start, end and DLE bytes, which must travel as plain data.
Bytes pattern(int len, int seed) {
  Bytes b(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(seed * 31 + i * 13);
  b[0] = 0x82;
  b[1] = 0x83;
  b[2] = 0x10;
  return b;
}

Bytes health_data() { return pattern(37, 3); }
Bytes almanac_data(int sv) { return pattern(66, 100 + sv); }
Bytes iono_data() { return pattern(40, 4); }
Bytes utc_data() { return pattern(39, 5); }

void give_all_data(FakeRcvr* r) {
  r->data[{3, 0}] = health_data();
  for (int sv = 1; sv <= 32; ++sv) r->data[{2, sv}] = almanac_data(sv);
  r->data[{4, 0}] = iono_data();
  r->data[{5, 0}] = utc_data();
}

// GPSALM.DAT as a complete download writes it.
Bytes download_file() {
  Bytes f = {0x00, 0x00};
  const auto add = [&](const Bytes& b) { f.insert(f.end(), b.begin(), b.end()); };
  add(file_block(3, 0, health_data()));
  for (int sv = 1; sv <= 32; ++sv) add(file_block(2, static_cast<uint8_t>(sv), almanac_data(sv)));
  add(file_block(4, 0, iono_data()));
  add(file_block(5, 0, utc_data()));
  return f;
}

// A GPSALM.DAT from an earlier download, unlike anything this one stores.
const Bytes kPreviousFile = {0x00, 0x00, 0x82, 0x04, 0x03, 0x01, 0x02, 0x03, 0x83};

// The names in the working directory (the test's scratch directory).
std::vector<std::string> dir_names(const char* dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool is_io_set(const ROWAPKT& c, const Bytes& io) {
  return c.code == 0x35 && c.len == 4 && Bytes(c.buf, c.buf + 4) == io;
}

bool is_request(const ROWAPKT& c, uint8_t type, uint8_t sv) {
  return c.code == 0x38 && c.len == 3 && c.buf[0] == 1 && c.buf[1] == type && c.buf[2] == sv;
}

TEST(AlmFileLayout, HeadAndFirstBlocksByteForByte) {
  const Bytes f = download_file();
  const Bytes head = {
      0x00, 0x00,        // two zero bytes before the first block
      0x82, 0x03, 0x25,  // start, health page, 37 data bytes (no SV byte)
      0x82, 0x83, 0x10,  // first data bytes: start, end and DLE are plain data here
  };
  ASSERT_GE(f.size(), head.size());
  EXPECT_EQ(Bytes(f.begin(), f.begin() + static_cast<long>(head.size())), head);
  const size_t alm = 2 + 1 + 1 + 1 + 37 + 1;  // the SV 1 almanac block follows the health block's end byte
  EXPECT_EQ(f[alm - 1], 0x83);
  const Bytes sv1 = {0x82, 0x02, 0x01, 0x42};  // start, almanac, SV 1, 66 data bytes
  EXPECT_EQ(Bytes(f.begin() + alm, f.begin() + alm + 4), sv1);
  EXPECT_EQ(f.size(), 2u + 41u + 32u * 71u + 44u + 43u);
}

TEST(AlmWire, RequestAndLoadPacketsAreStuffed) {
  // DLE, 0x38, request, almanac, SV 16 doubled, DLE ETX.
  EXPECT_EQ(wire_of([](ROWAPKT* c) { cmd_0x38q(c, 2, 16); }),
            (Bytes{0x10, 0x38, 0x01, 0x02, 0x10, 0x10, 0x10, 0x03}));
  // DLE, 0x38, load, almanac, SV 16 doubled, length 2, data 10 (doubled) 83, DLE ETX.
  const uint8_t data[] = {0x10, 0x83};
  EXPECT_EQ(wire_of([&](ROWAPKT* c) { cmd_0x38s(c, 2, 16, 2, data); }),
            (Bytes{0x10, 0x38, 0x02, 0x02, 0x10, 0x10, 0x02, 0x10, 0x10, 0x83, 0x10, 0x03}));
}

TEST_F(AlmSession, DownloadStoresEveryBlockInOrder) {
  give_all_data(&rcvr);
  // Before every answer: a position report, an ephemeris report and NMEA
  // text, all dropped unseen but logged.
  rcvr.noise = framed(0x4A, Bytes(20, 0x41));
  const Bytes eph = framed(0x58, {2, 6, 1, 3, 0xAA, 0xBB, 0xCC});
  rcvr.noise.insert(rcvr.noise.end(), eph.begin(), eph.end());
  for (char ch : std::string("$GPGGA,1*00\r\n")) rcvr.noise.push_back(static_cast<uint8_t>(ch));
  rowastream = tmpfile();
  ASSERT_NE(rowastream, nullptr);

  EXPECT_EQ(almgetb(), 1) << screen_text();
  EXPECT_EQ(read_file(), download_file());

  Bytes expect = wire_of([](ROWAPKT* c) { cmd_0x35q(c); });
  const auto add = [&](const Bytes& b) { expect.insert(expect.end(), b.begin(), b.end()); };
  add(wire_of([](ROWAPKT* c) { cmd_0x35s(c, 0, 0, 0, 0); }));
  add(wire_of([](ROWAPKT* c) { cmd_0x38q(c, 3, 0); }));
  for (int sv = 1; sv <= 32; ++sv) add(wire_of([&](ROWAPKT* c) { cmd_0x38q(c, 2, static_cast<uint8_t>(sv)); }));
  add(wire_of([](ROWAPKT* c) { cmd_0x38q(c, 4, 0); }));
  add(wire_of([](ROWAPKT* c) { cmd_0x38q(c, 5, 0); }));
  add(wire_of([](ROWAPKT* c) { cmd_0x35s(c, 0x12, 0x02, 0x03, 0x08); }));
  uint8_t tail[kLoopbackSentSize];
  const int n = loopback_sent(tail, kLoopbackSentSize);  // the restore is not waited for
  rcvr.wire.insert(rcvr.wire.end(), tail, tail + n);
  EXPECT_EQ(rcvr.wire, expect);

  const auto s = lines();
  const std::vector<std::string> last = {
      "SV 31 almanac requested...received, length = 66",
      "SV 32 almanac requested...received, length = 66",
      "Ionospheric data requested...received, length = 40",
      "UTC time data requested...received, 39 bytes",
      "System data load into GPSALM.DAT ended.",
  };
  EXPECT_EQ(std::vector<std::string>(s.end() - 5, s.end()), last) << screen_text();
  EXPECT_EQ(rcvr.keys_pressed, 0);

  // Every byte the waits read went to the raw log.
  fflush(rowastream);
  rewind(rowastream);
  Bytes logged;
  for (int c; (c = fgetc(rowastream)) != EOF;) logged.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(logged, rcvr.received);

  // The waits blocked on the serial wake-up without a time-out.
  EXPECT_GT(headless_stats().waits, 0);
  EXPECT_EQ(headless_stats().last_wait_fd, serial_wake_fd());
  EXPECT_EQ(headless_stats().last_wait_timeout, -1);
}

TEST_F(AlmSession, DownloadShowsTheStartAndHealthLines) {
  give_all_data(&rcvr);
  rcvr.data.erase({2, 1});
  EXPECT_EQ(almgetb(), 0);
  const std::vector<std::string> expect = {
      "Almanac data file opened",
      "Hit <CR> to abort binary acquisition process",
      "Almanac health page, t_oa, wn_oa requested...received, length = 37",
      "SV 1 almanac requested...Data not available!System data load into GPSALM.DAT ended.",
      "No GPSALM.DAT written.",
  };
  EXPECT_EQ(lines_from("Almanac data file opened"), expect) << screen_text();
  EXPECT_TRUE(dir_names().empty());
}

struct DOWNLOAD_CASE {
  const char* name;
  std::function<bool(const ROWAPKT&, Bytes*)> custom;
  std::vector<std::string> last_rows;  // before the line on the file kept
  int keys_left;
};

// Wherever a download stops, the file the user had stays byte for byte, or
// none is made, and no temporary file is left behind.
TEST_F(AlmSession, FailedDownloadLeavesThePreviousFileAsItWas) {
  const DOWNLOAD_CASE cases[] = {
      {"SV 7 answered with operation 3",
       [](const ROWAPKT& c, Bytes* out) {
         if (!is_request(c, 2, 7)) return false;
         *out = framed(0x58, {3, 2, 7});
         return true;
       },
       {"SV 6 almanac requested...received, length = 66",
        "SV 7 almanac requested...Data not available!System data load into GPSALM.DAT ended."},
       0},
      {"SV 2 one data byte short",
       [](const ROWAPKT& c, Bytes* out) {
         if (!is_request(c, 2, 2)) return false;
         Bytes r = {2, 2, 2, 66};
         const Bytes d = almanac_data(2);
         r.insert(r.end(), d.begin(), d.end() - 1);
         *out = framed(0x58, r);
         return true;
       },
       {"SV 2 almanac requested...received, length = 66", "Length error!System data load into GPSALM.DAT ended."},
       0},
      {"health page data report without its length byte",
       [](const ROWAPKT& c, Bytes* out) {
         if (!is_request(c, 3, 0)) return false;
         *out = framed(0x58, {2, 3, 0});
         return true;
       },
       {"Almanac health page, t_oa, wn_oa requested...received, length = 0",
        "Length error!System data load into GPSALM.DAT ended."},
       0},
      {"no ionosphere answer until a key",
       [](const ROWAPKT& c, Bytes* out) { return is_request(c, 4, 0); },
       {"SV 32 almanac requested...received, length = 66",
        "Ionospheric data requested...System data load into GPSALM.DAT ended."},
       1},
      {"no UTC answer until a key: the last block missing",
       [](const ROWAPKT& c, Bytes* out) { return is_request(c, 5, 0); },
       {"Ionospheric data requested...received, length = 40",
        "UTC time data requested...System data load into GPSALM.DAT ended."},
       1},
      {"a 0x58 too short to name its type and SV is no answer",
       [](const ROWAPKT& c, Bytes* out) {
         if (!is_request(c, 2, 5)) return false;
         // The position report leaves 02 05 where the 0x58's type and SV
         // bytes would lie.
         *out = framed(0x4A, {0, 2, 5, 66});
         const Bytes shorty = framed(0x58, {2});
         out->insert(out->end(), shorty.begin(), shorty.end());
         return true;
       },
       {"SV 4 almanac requested...received, length = 66",
        "SV 5 almanac requested...System data load into GPSALM.DAT ended."},
       1},
  };
  for (int previous = 0; previous <= 1; ++previous) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + (previous ? ", previous file" : ", no previous file");
      stop();
      rcvr = FakeRcvr{};
      start();
      std::filesystem::remove("GPSALM.DAT");
      if (previous) write_file(kPreviousFile);
      give_all_data(&rcvr);
      rcvr.custom = c.custom;

      EXPECT_EQ(almgetb(), 0) << name;
      EXPECT_EQ(read_file(), previous ? kPreviousFile : Bytes{}) << name;
      EXPECT_EQ(dir_names(), previous ? std::vector<std::string>{"GPSALM.DAT"} : std::vector<std::string>{})
          << name;
      auto want = c.last_rows;
      want.push_back(previous ? "GPSALM.DAT unchanged." : "No GPSALM.DAT written.");
      const auto s = lines();
      EXPECT_EQ(std::vector<std::string>(s.end() - 3, s.end()), want) << name << ": " << screen_text();
      EXPECT_EQ(headless_keys_left(), c.keys_left) << name;

      // The output options are restored last, whatever happened.
      rcvr.serve();
      ASSERT_FALSE(rcvr.commands.empty()) << name;
      EXPECT_TRUE(is_io_set(rcvr.commands.back(), rcvr.io)) << name;
    }
  }
}

// A complete download takes the place of the file: the old one's mode
// stays, and a symbolic link keeps pointing at the file it named, which
// now holds the download.
TEST_F(AlmSession, CompleteDownloadReplacesTheFile) {
  const mode_t mask = umask(022);
  const struct {
    const char* name;
    const char* link_to;  // GPSALM.DAT is a link to this file; null: a plain file
    int previous_mode;    // the previous file's mode; -1: none
    mode_t mode;
  } cases[] = {
      {"no previous file", nullptr, -1, 0644},
      {"previous file of mode 0640", nullptr, 0640, 0640},
      {"a link to a file elsewhere", "keep/ALM.DAT", 0600, 0600},
  };
  for (const auto& c : cases) {
    stop();
    rcvr = FakeRcvr{};
    start();
    std::filesystem::remove_all("GPSALM.DAT");
    std::filesystem::remove_all("keep");
    const char* file = c.link_to ? c.link_to : "GPSALM.DAT";
    if (c.link_to) {
      std::filesystem::create_directory("keep");
      ASSERT_EQ(symlink(c.link_to, "GPSALM.DAT"), 0) << c.name;
    }
    if (c.previous_mode >= 0) {
      write_file(kPreviousFile, file);
      ASSERT_EQ(chmod(file, static_cast<mode_t>(c.previous_mode)), 0) << c.name;
    }
    give_all_data(&rcvr);

    EXPECT_EQ(almgetb(), 1) << c.name;
    EXPECT_EQ(read_file(file), download_file()) << c.name;
    struct stat st;
    ASSERT_EQ(stat(file, &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(last_row(), "System data load into GPSALM.DAT ended.") << c.name;
    if (c.link_to) {
      ASSERT_EQ(lstat("GPSALM.DAT", &st), 0) << c.name;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
      EXPECT_EQ(dir_names("keep"), std::vector<std::string>{"ALM.DAT"}) << c.name;
      EXPECT_EQ(dir_names(), (std::vector<std::string>{"GPSALM.DAT", "keep"})) << c.name;
    } else {
      EXPECT_EQ(dir_names(), std::vector<std::string>{"GPSALM.DAT"}) << c.name;
    }
  }
  umask(mask);
}

// An interrupt ends a wait like a key: the transfer winds down, output
// options restored and the previous file kept, before the main loop ends
// the program. The pending interrupt cannot be taken back, so each case runs
// in a child process.
TEST_F(AlmSession, InterruptEndsTheWaitKeepsTheFileAndRestoresTheOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    int sig;
    uint8_t type, sv;  // the request during whose wait the signal comes
  } cases[] = {
      {"SIGINT at the health page", SIGINT, 3, 0},
      {"SIGTERM at SV 3", SIGTERM, 2, 3},
      {"SIGHUP at the UTC parameters", SIGHUP, 5, 0},
  };
  for (const auto& c : cases) {
    const auto child = [this, &c] {
      write_file(kPreviousFile);
      give_all_data(&rcvr);
      rcvr.silent_key = 0;
      int idle_at_signal = 0;
      rcvr.custom = [&c, &idle_at_signal](const ROWAPKT& cmd, Bytes*) {
        if (!is_request(cmd, c.type, c.sv)) return false;
        interrupt_raise(c.sig);
        idle_at_signal = headless_stats().idle_calls;
        return true;
      };
      const int result = almgetb();
      rcvr.serve();
      // Without a look at the interrupt the wait would go on until the
      // headless front end gave up after many idle calls.
      const bool ok = result == 0 && is_io_set(rcvr.commands.back(), rcvr.io) && read_file() == kPreviousFile &&
                      dir_names() == std::vector<std::string>{"GPSALM.DAT"} &&
                      last_row() == "GPSALM.DAT unchanged." &&
                      headless_stats().idle_calls - idle_at_signal < 10;
      if (!ok) fprintf(stderr, "%d %s\n", result, screen_text().c_str());
      dir_.remove_now();
      std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << c.name;
  }
}

struct IO_FAILURE_CASE {
  const char* name;
  Bytes answer;  // wire bytes given for the I/O options query; empty: none
  int keys_left;
};

TEST_F(AlmSession, TransferWithoutIoOptionsSendsNothingMore) {
  const IO_FAILURE_CASE cases[] = {
      {"no answer until a key", {}, 1},
      {"a malformed I/O options report", framed(0x55, {1, 2, 3}), 0},
  };
  for (int upload = 0; upload <= 1; ++upload) {
    for (const auto& c : cases) {
      stop();
      rcvr = FakeRcvr{};
      start();
      const Bytes old_file = download_file();
      write_file(old_file);
      const Bytes answer = c.answer;
      // A malformed report is followed by silence, then a key.
      rcvr.custom = [answer](const ROWAPKT& cmd, Bytes* out) {
        if (cmd.code != 0x35) return false;
        *out = answer;
        return true;
      };

      EXPECT_EQ(upload ? almputb() : almgetb(), 0) << c.name << (upload ? " (upload)" : " (download)");
      rcvr.serve();
      ASSERT_EQ(rcvr.commands.size(), 1u) << c.name;
      EXPECT_EQ(rcvr.commands[0].code, 0x35) << c.name;
      EXPECT_EQ(rcvr.commands[0].len, 0) << c.name;
      EXPECT_EQ(read_file(), old_file) << c.name;
      EXPECT_EQ(dir_names(), std::vector<std::string>{"GPSALM.DAT"}) << c.name;
      const auto s = lines();
      const std::vector<std::string> want =
          upload ? std::vector<std::string>{"Almanac data file opened", "Hit <CR> to abort binary load process"}
                 : std::vector<std::string>{"Hit <CR> to abort binary acquisition process", "GPSALM.DAT unchanged."};
      EXPECT_EQ(std::vector<std::string>(s.end() - 2, s.end()), want) << c.name << ": " << screen_text();
      EXPECT_TRUE(has_row("Almanac data file opened")) << c.name;
    }
  }
}

TEST_F(AlmSession, FileThatCannotBeOpened) {
  // The upload finds no file; the download cannot put one where a
  // directory or a device has the name, nor create one in a directory it
  // may not write.
  EXPECT_EQ(almputb(), 0);
  EXPECT_EQ(last_row(), "Couldn't open almanac data file!");
  const struct {
    const char* name;
    std::function<void()> make;
    const char* kept;
  } cases[] = {
      {"a directory", [] { ASSERT_EQ(mkdir("GPSALM.DAT", 0700), 0); }, "GPSALM.DAT unchanged."},
      {"a link to a device", [] { ASSERT_EQ(symlink("/dev/null", "GPSALM.DAT"), 0); }, "GPSALM.DAT unchanged."},
      {"a link to nowhere", [] { ASSERT_EQ(symlink("no/such/file", "GPSALM.DAT"), 0); }, "GPSALM.DAT unchanged."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all("GPSALM.DAT");
    c.make();
    new_cmd_window();
    EXPECT_EQ(almgetb(), 0) << c.name;
    const auto s = lines();
    EXPECT_EQ(std::vector<std::string>(s.end() - 2, s.end()),
              (std::vector<std::string>{"Couldn't open almanac data file!", c.kept}))
        << c.name << ": " << screen_text();
    EXPECT_EQ(dir_names(), std::vector<std::string>{"GPSALM.DAT"}) << c.name;
  }
  rcvr.serve();
  EXPECT_TRUE(rcvr.wire.empty());
}

// A GPSALM.DAT kept read-only is kept as it is, although the directory
// would allow a new file in its place, and the line says why. Root passes
// every access test, so the file's write bits decide for root too; the
// unprivileged user (as root, a child as nobody in a directory it may
// write) is refused a file that is root's and writable only by root.
TEST_F(AlmSession, ReadOnlyFileIsNotReplaced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr uid_t kNobody = 65534;
  const struct {
    const char* name;
    mode_t mode;
    bool as_nobody;
  } cases[] = {
      {"0444 for the user running", 0444, false},
      {"0444 for an unprivileged user", 0444, true},
      {"0644 of root for an unprivileged user", 0644, true},
  };
  for (const auto& c : cases) {
    if (c.mode == 0644 && geteuid() != 0) continue;  // the file is the user's own then
    std::filesystem::remove_all("GPSALM.DAT");
    write_file(kPreviousFile);
    ASSERT_EQ(chmod("GPSALM.DAT", c.mode), 0) << c.name;
    if (c.as_nobody && geteuid() == 0) {
      ASSERT_EQ(chmod(".", 0777), 0);
      const pid_t probe = fork();
      if (probe == 0) _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 ? 0 : 1);
      int status = 0;
      ASSERT_EQ(waitpid(probe, &status, 0), probe);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) continue;  // no unprivileged user here
    }
    const auto child = [this, &c] {
      if (c.as_nobody && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::exit(2);
      give_all_data(&rcvr);
      const int result = almgetb();
      rcvr.serve();
      const bool ok = result == 0 && last_row() == "GPSALM.DAT is read-only: not replaced" &&
                      read_file() == kPreviousFile && dir_names() == std::vector<std::string>{"GPSALM.DAT"} &&
                      rcvr.wire.empty();
      if (!ok) fprintf(stderr, "%s\n", screen_text().c_str());
      std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << c.name;
  }
}

// A download that cannot reach the disk (here a file size limit stops the
// writes) is no success, and the previous file stays. The limit is the
// process's, so this runs in a child.
TEST_F(AlmSession, DownloadThatCannotBeWrittenKeepsThePreviousFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto child = [this] {
    write_file(kPreviousFile);
    give_all_data(&rcvr);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = almgetb();
    rcvr.serve();
    const auto s = lines();
    const std::vector<std::string> want = {"System data load into GPSALM.DAT ended.",
                                           "Couldn't write almanac data file!", "GPSALM.DAT unchanged."};
    const bool ok = result == 0 && std::vector<std::string>(s.end() - 3, s.end()) == want &&
                    read_file() == kPreviousFile && dir_names() == std::vector<std::string>{"GPSALM.DAT"} &&
                    is_io_set(rcvr.commands.back(), rcvr.io);
    if (!ok) fprintf(stderr, "%s\n", screen_text().c_str());
    dir_.remove_now();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// The data bytes of every 0x38 load the program sent.
std::vector<Bytes> loads_sent(const FakeRcvr& r) {
  std::vector<Bytes> loads;
  for (const ROWAPKT& c : r.commands)
    if (c.code == 0x38) loads.push_back(Bytes(c.buf, c.buf + c.len));
  return loads;
}

// The load command data for a block: load, type, SV, length, data.
Bytes load_of(uint8_t type, uint8_t sv, const Bytes& data) {
  Bytes b = {2, type, sv, static_cast<uint8_t>(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The rows below the upload's start lines.
// The rows `lines` take on the 80-column screen: a longer one wraps, and
// every row is trimmed as screen() trims it. (A line that wraps where a
// blank falls in column 80 cannot be joined again from trimmed rows.)
std::vector<std::string> wrapped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    for (size_t at = 0; at == 0 || at < l.size(); at += kScreenCols) {
      std::string row = l.substr(at, kScreenCols);
      row.erase(row.find_last_not_of(' ') + 1);
      out.push_back(row);
    }
  }
  return out;
}

std::vector<std::string> upload_rows(const std::vector<std::string>& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size() && s[i] != "Hit <CR> to abort binary load process") ++i;
  for (++i; i < s.size() && !s[i].empty(); ++i) out.push_back(s[i]);
  return out;
}

TEST_F(AlmSession, UploadSendsEachBlockAsALoad) {
  const Bytes raw = pattern(10, 9);
  Bytes f = {0x00, 0x00};
  for (const Bytes& b : {file_block(3, 0, health_data()), file_block(2, 1, almanac_data(1)), file_block(1, 5, raw),
                         file_block(2, 16, almanac_data(16)), file_block(4, 0, iono_data()), file_block(5, 0, utc_data())})
    f.insert(f.end(), b.begin(), b.end());
  write_file(f);
  rcvr.custom = [](const ROWAPKT& c, Bytes* out) {
    if (!(c.code == 0x38 && c.buf[0] == 2 && c.buf[2] == 16)) return false;
    *out = framed(0x58, {0, 2, 16});
    return true;
  };

  EXPECT_EQ(almputb(), 1);
  rcvr.serve();
  const std::vector<Bytes> want = {load_of(3, 0, health_data()), load_of(2, 1, almanac_data(1)), load_of(1, 5, raw),
                                   load_of(2, 16, almanac_data(16)), load_of(4, 0, iono_data()),
                                   load_of(5, 0, utc_data())};
  EXPECT_EQ(loads_sent(rcvr), want);

  Bytes expect = wire_of([](ROWAPKT* c) { cmd_0x35q(c); });
  const auto add = [&](const Bytes& b) { expect.insert(expect.end(), b.begin(), b.end()); };
  add(wire_of([](ROWAPKT* c) { cmd_0x35s(c, 0, 0, 0, 0); }));
  for (const Bytes& l : want) add(framed(0x38, l));
  add(wire_of([](ROWAPKT* c) { cmd_0x35s(c, 0x12, 0x02, 0x03, 0x08); }));
  EXPECT_EQ(rcvr.wire, expect);

  const std::vector<std::string> rows = {
      "Almanac health page, t_oa, wn_oa   Data block acknowledged",
      "Almanac data for SV 1   Data block acknowledged",
      "Almanac raw for SV 5   Data block acknowledged",
      "Almanac data for SV 16   Data block rejected",
      "Ionosphere data   Data block acknowledged",
      "UTC time correction data   Data block acknowledged",
      "System data load function ended",
  };
  EXPECT_EQ(upload_rows(lines()), rows) << screen_text();
  EXPECT_TRUE(has_row("Almanac data file opened"));
}

struct UPLOAD_CASE {
  const char* name;
  Bytes file;
  std::vector<Bytes> loads;
  std::vector<std::string> rows;
};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

TEST_F(AlmSession, UploadOfAMalformedFileStopsAfterTheBlocksSent) {
  const Bytes h = file_block(3, 0, health_data());
  const Bytes h_load = load_of(3, 0, health_data());
  const Bytes a1 = file_block(2, 1, almanac_data(1));
  Bytes bad_end = a1;
  bad_end.back() = 0x84;
  const Bytes long_ok = pattern(252, 7), too_long = pattern(253, 7);
  const std::string ack = "Data block acknowledged";
  const std::string end = "System data load function ended";
  const std::string health = "Almanac health page, t_oa, wn_oa   ";
  const std::string cut = "GPSALM.DAT ends inside a block; nothing more loaded.   ";

  const UPLOAD_CASE cases[] = {
      {"only the two zero bytes", {0, 0}, {}, {end}},
      {"an empty file", {}, {}, {end}},
      {"almanac of SV 0", cat({{0, 0}, {0x82, 2, 0, 66}, almanac_data(1), {0x83}, h}), {}, {end}},
      {"almanac of SV 33", cat({{0, 0}, {0x82, 2, 33, 66}, almanac_data(1), {0x83}}), {}, {end}},
      {"data length 0", {0, 0, 0x82, 3, 0, 0x83}, {{2, 3, 0, 0}}, {health + ack, end}},
      {"bytes between blocks are skipped", cat({{0, 0, 'x', 0x83}, h, {0x00, 0x55}, a1}),
       {h_load, load_of(2, 1, almanac_data(1))}, {health + ack, "Almanac data for SV 1   " + ack, end}},
      {"an unknown block type", cat({{0, 0}, h, {0x82, 7, 1, 0x83}}), {h_load},
       {health + ack, "Unknown data block type!   " + end}},
      {"a missing end byte", cat({{0, 0}, h, bad_end, h}), {h_load},
       {health + ack, "Almanac data for SV 1   End of block format error!" + end}},
      {"a length beyond the end of the file", cat({{0, 0}, h, {0x82, 4, 40}, Bytes(10, 1)}), {h_load},
       {health + ack, "Ionosphere data   " + cut + end}},
      {"cut after the start byte", cat({{0, 0}, h, {0x82}}), {h_load}, {health + ack, cut + end}},
      {"cut after the type byte", cat({{0, 0}, h, {0x82, 2}}), {h_load}, {health + ack, cut + end}},
      {"cut after the length byte", cat({{0, 0}, h, {0x82, 2, 9, 66}}), {h_load},
       {health + ack, "Almanac data for SV 9   " + cut + end}},
      {"cut before the end byte", cat({{0, 0}, h, {0x82, 5, 2, 0xAA, 0xBB}}), {h_load},
       {health + ack, "UTC time correction data   " + cut + end}},
      {"a stray start byte's block cut short", cat({{0, 0}, h, {0x82, 4, 0x10}}), {h_load},
       {health + ack, "Ionosphere data   " + cut + end}},
      {"252 data bytes fill one load", cat({{0, 0}, file_block(1, 3, long_ok), h}),
       {load_of(1, 3, long_ok), h_load}, {"Almanac raw for SV 3   " + ack, health + ack, end}},
      {"253 data bytes do not fit a load", cat({{0, 0}, h, file_block(1, 3, too_long), h}), {h_load},
       {health + ack, "Almanac raw for SV 3   Data block too long!" + end}},
  };
  for (const auto& c : cases) {
    stop();
    rcvr = FakeRcvr{};
    start();
    write_file(c.file);

    EXPECT_EQ(almputb(), 1) << c.name;
    rcvr.serve();
    EXPECT_EQ(loads_sent(rcvr), c.loads) << c.name;
    EXPECT_EQ(upload_rows(screen()), wrapped(c.rows)) << c.name << ": " << screen_text();
    ASSERT_FALSE(rcvr.commands.empty()) << c.name;
    EXPECT_TRUE(is_io_set(rcvr.commands.back(), rcvr.io)) << c.name;
    EXPECT_EQ(rcvr.keys_pressed, 0) << c.name;
  }
}

// A key pressed between two blocks, while the program reads the file: the
// raw log counts the received bytes the program has read, and once it has
// read the first block's answer whole, the key comes at its `at_poll`-th
// look at the keyboard.
struct KEY_BETWEEN_BLOCKS {
  const FakeRcvr* rcvr = nullptr;
  const FRONTEND* inner = nullptr;
  size_t bytes_read = 0;
  int at_poll = 0;  // 0: no key
  char key = 0;
  int polls = 0;
};
KEY_BETWEEN_BLOCKS between;

int kbhit_between_blocks() {
  if (between.at_poll > 0 && !between.rcvr->loaded.empty() && between.bytes_read == between.rcvr->received.size() &&
      ++between.polls == between.at_poll) {
    headless_keys(&between.key, 1);
    between.at_poll = 0;
  }
  return between.inner->kbhit();
}

ssize_t count_logged(void*, const char*, size_t size) {
  between.bytes_read += size;
  return static_cast<ssize_t>(size);
}

struct UPLOAD_KEY_CASE {
  const char* name;
  char key;      // pressed between the blocks
  int at_poll;   // 1: before the next block is looked for; 2: during the search
  bool ack_second;  // the receiver answers the second load
  int loads;
  std::vector<std::string> rows;
  int keys_left;
};

TEST_F(AlmSession, UploadKeys) {
  const std::string health = "Almanac health page, t_oa, wn_oa   ";
  const std::string cut = "GPSALM.DAT ends inside a block; nothing more loaded.   ";
  const std::string ack = "Data block acknowledged";
  const std::string end = "System data load function ended";
  const UPLOAD_KEY_CASE cases[] = {
      {"a letter during the search is dropped", 'x', 2, true, 2, {health + ack, health + ack, end}, 0},
      {"a letter before the search is dropped", 'x', 1, true, 2, {health + ack, health + ack, end}, 0},
      {"Enter before the next block ends the upload", '\r', 1, true, 1, {health + ack, end}, 0},
      {"Enter during the search ends the upload", '\r', 2, true, 1, {health + ack, end}, 0},
      // Both blocks are the same: the first answer, still in the record,
      // must not be taken for the second one's.
      {"a key ends the wait for an answer", 0, 0, false, 2, {health + ack, health + end}, 1},
  };
  const Bytes h = file_block(3, 0, health_data());
  static FRONTEND wrapped;
  for (const auto& c : cases) {
    stop();
    rcvr = FakeRcvr{};
    start();
    write_file(cat({{0, 0}, h, {0x00, 0x00, 0x00}, h}));
    between = KEY_BETWEEN_BLOCKS{&rcvr, frontend(), 0, c.at_poll, c.key, 0};
    wrapped = *frontend();
    wrapped.kbhit = kbhit_between_blocks;
    frontend_use(&wrapped);
    rowastream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, count_logged, nullptr, nullptr});
    ASSERT_NE(rowastream, nullptr);
    setvbuf(rowastream, nullptr, _IONBF, 0);
    const bool ack_second = c.ack_second;
    rcvr.custom = [this, ack_second](const ROWAPKT& cmd, Bytes* out) {
      if (cmd.code != 0x38) return false;
      if (!rcvr.loaded.empty() && !ack_second) return true;
      rcvr.loaded.push_back({3, 0});
      *out = framed(0x58, {1, 3, 0});
      return true;
    };

    EXPECT_EQ(almputb(), 1) << c.name;
    rcvr.serve();
    EXPECT_EQ(static_cast<int>(loads_sent(rcvr).size()), c.loads) << c.name;
    EXPECT_EQ(upload_rows(lines()), c.rows) << c.name << ": " << screen_text();
    EXPECT_EQ(headless_keys_left(), c.keys_left) << c.name;
    EXPECT_EQ(between.at_poll, 0) << c.name << ": the key was never pressed";
    EXPECT_TRUE(is_io_set(rcvr.commands.back(), rcvr.io)) << c.name;
  }
}

TEST_F(AlmSession, DownloadedFileLoadsBackUnchanged) {
  give_all_data(&rcvr);
  ASSERT_EQ(almgetb(), 1);
  const Bytes first = read_file();
  rcvr.serve();

  // A receiver with other data takes the file and then gives back the same.
  FakeRcvr other;
  other.custom = [&other](const ROWAPKT& c, Bytes* out) {
    if (c.code != 0x38 || c.buf[0] != 2) return false;
    other.data[{c.buf[1], c.buf[2]}] = Bytes(c.buf + 4, c.buf + c.len);
    *out = framed(0x58, {1, c.buf[1], c.buf[2]});
    return true;
  };
  headless_on_idle(FakeRcvr::on_idle, &other);
  new_cmd_window();
  ASSERT_EQ(almputb(), 1);
  other.serve();
  EXPECT_EQ(loads_sent(other).size(), 35u);
  EXPECT_EQ(other.data, rcvr.data);

  new_cmd_window();
  std::remove("GPSALM.DAT");
  ASSERT_EQ(almgetb(), 1);
  EXPECT_EQ(read_file(), first);
}

// The simulated receiver at the other end of the loopback line: what the
// program sends goes in, and its output comes back a little at a time, so
// the receive ring never overflows, while its clock moves on.
struct SIM_LINE {
  uint64_t now_ms = 0;
  Bytes pending;
};

void sim_line_idle(void* ctx) {
  auto* line = static_cast<SIM_LINE*>(ctx);
  uint8_t buf[kLoopbackSentSize];
  const int n = loopback_sent(buf, kLoopbackSentSize);
  loopback_clear();
  for (int i = 0; i < n; ++i) sim_from_pc(buf[i]);
  line->now_ms += 20;
  sim_advance(line->now_ms);
  size_t k;
  while ((k = sim_to_pc(buf, sizeof buf)) > 0) line->pending.insert(line->pending.end(), buf, buf + k);
  const size_t give = std::min<size_t>(line->pending.size(), 256);
  serial_receive(line->pending.data(), static_cast<int>(give));
  line->pending.erase(line->pending.begin(), line->pending.begin() + static_cast<long>(give));
}

TEST_F(AlmSession, RoundTripThroughTheSimulatedReceiver) {
  SIM_OPTIONS o;
  sim_default_options(&o);
  o.seed = 11;
  constexpr int64_t kDay = 86400000;
  constexpr int64_t kStart = 1735689600000;  // 2025-01-01
  SIM_LINE line;
  headless_on_idle(sim_line_idle, &line);

  sim_init(&o, kStart);
  ASSERT_EQ(almgetb(), 1) << screen_text();
  const Bytes first = read_file();
  ASSERT_EQ(first.size(), 2u + 41u + 32u * 71u + 44u + 43u);

  // A receiver started ten days later holds other data until it is loaded
  // with the file.
  sim_init(&o, kStart + 10 * kDay);
  line = SIM_LINE{};
  new_cmd_window();
  ASSERT_EQ(almgetb(), 1) << screen_text();
  EXPECT_NE(read_file(), first);

  write_file(first);
  new_cmd_window();
  ASSERT_EQ(almputb(), 1);
  EXPECT_EQ(last_row(), "System data load function ended");
  EXPECT_TRUE(has_row("UTC time correction data   Data block acknowledged")) << screen_text();
  EXPECT_FALSE(has_row("Data block rejected"));

  new_cmd_window();
  ASSERT_EQ(almgetb(), 1) << screen_text();
  EXPECT_EQ(read_file(), first);
}

}  // namespace
