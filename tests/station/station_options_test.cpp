// The station's command line: what it takes, what it refuses and why.

#include "station/station_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "station/station_run.h"

namespace {

// Runs the parser on `args` with the program name in front.
OPTIONS_RESULT parse(std::vector<std::string> args, STATION_OPTIONS* opt, std::string* out, std::string* err) {
  // The strings are copied into this function because the parser takes writable char pointers. The
  // program name has to go in before any pointer is collected, since inserting at the front moves
  // the strings and could leave earlier pointers dangling.
  args.insert(args.begin(), "rowastation");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null mirrors what main receives, and it isn't counted: argc below is args.size(),
  // one less than argv.size().
  argv.push_back(nullptr);
  char* o = nullptr;
  char* e = nullptr;
  size_t on = 0, en = 0;
  // Memory streams stand in for standard output and standard error, so the tests can tell which of
  // the two a text went to. The buffer pointer and size become valid only on a flush or close,
  // which is why both streams are closed before o and e are read.
  FILE* fo = open_memstream(&o, &on);
  FILE* fe = open_memstream(&e, &en);
  const OPTIONS_RESULT r = parse_station_options(static_cast<int>(args.size()), argv.data(), opt, fo, fe);
  fclose(fo);
  fclose(fe);
  *out = o;
  *err = e;
  // open_memstream allocates the buffers with malloc and leaves them to the caller. They are freed
  // only after the two std::string copies have been made.
  free(o);
  free(e);
  return r;
}

// Each case must be refused with exactly one line on the error stream, starting with the program's
// name, and nothing on the output stream.
TEST(StationOptions, RefusedLinesSayWhyInOneLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Only a part of the expected message, looked for anywhere in the line, so a case can check
    // just the reason or the quoted option.
    std::string line;
  } cases[] = {
      {"no device", {"--listen=4001"}, "name the receiver once"},
      {"two devices", {"--simulate", "--device=/dev/ttyUSB0"}, "name the receiver once"},
      {"unknown option", {"--simulate", "--lisen=4001"}, "unknown option '--lisen=4001'"},
      {"empty device", {"--device="}, "bad value in '--device=': give a device path"},
      {"speed the driver cannot set", {"--simulate", "--line=460800,8,N,1"}, "bad value in '--line=460800,8,N,1'"},
      {"parity letter", {"--simulate", "--line=9600,8,X,1"}, "parity N, O or E"},
      {"data bits", {"--simulate", "--line=9600,9,N,1"}, "bad value in '--line=9600,9,N,1'"},
      {"trailing text", {"--simulate", "--line=9600,8,N,1x"}, "bad value in '--line=9600,8,N,1x'"},
      {"listen without port", {"--simulate", "--listen="}, "give [HOST:]PORT"},
      {"too many consoles", {"--simulate", "--max-consoles=33"}, "a number from 1 to 32"},
      {"no consoles", {"--simulate", "--max-consoles=0"}, "a number from 1 to 32"},
      {"queue too small", {"--simulate", "--console-queue=100"}, "from 1024 to 16777216"},
      {"negative queue", {"--simulate", "--console-queue=-5000"}, "from 1024 to 16777216"},
      {"empty name", {"--simulate", "--name="}, "bad value in '--name=': give a name of 1 to 255 bytes"},
      {"name too long", {"--simulate", "--name=" + std::string(256, 'n')}, "a name of 1 to 255 bytes"},
  };
  for (const auto& c : cases) {
    STATION_OPTIONS opt;
    std::string out, err;
    EXPECT_EQ(parse(c.args, &opt, &out, &err), OPTIONS_RESULT::kRefused) << c.name;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(err.rfind("rowastation: ", 0), 0u) << c.name << ": " << err;
    // The first newline must also be the last character, so a second line or a missing newline
    // fails. An empty text would pass, as npos equals size() - 1 wrapped round, but the search for
    // c.line above has already failed then.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": " << err;
    EXPECT_EQ(out, "") << c.name;
  }
}

// The table pins the codes: 8 data bits become 3, 7 become 2 and 5 become 0; one stop bit is 0 and
// two are 1; parity N, O and E are 0, 8 and 24. The lower-case e in one case shows that the parity
// letter's case doesn't matter.
TEST(StationOptions, LineSettingsBecomeTheDriversCodes) {
  const struct {
    const char* text;
    PORT_DEF want;
  } cases[] = {
      {"9600,8,O,1", {1, 7, 3, 0, 8}},
      {"4800,7,e,2", {1, 6, 2, 1, 24}},
      {"38400,8,N,1", {1, 9, 3, 0, 0}},
      {"75,5,N,1", {1, 0, 0, 0, 0}},
      {"57600,8,N,1", {1, 10, 3, 0, 0}},
      {"115200,8,N,1", {1, 11, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    // The fields start at -1, which no case expects, so one the parser forgets to set can't pass
    // by chance.
    PORT_DEF got = {1, -1, -1, -1, -1};
    ASSERT_TRUE(parse_line_settings(c.text, &got)) << c.text;
    EXPECT_EQ(got.baud_code, c.want.baud_code) << c.text;
    EXPECT_EQ(got.databits, c.want.databits) << c.text;
    EXPECT_EQ(got.stopbits, c.want.stopbits) << c.text;
    EXPECT_EQ(got.parity_code, c.want.parity_code) << c.text;
  }
}

TEST(StationOptions, ValuesAreKept) {
  STATION_OPTIONS opt;
  std::string out, err;
  ASSERT_EQ(parse({"--device=tcp:[::1]:4001", "--line=19200,8,N,1", "--listen=4001", "--listen-ro=0.0.0.0:4002",
                   "--max-consoles=3", "--console-queue=4096"},
                  &opt, &out, &err),
            OPTIONS_RESULT::kRun)
      << err;
  EXPECT_STREQ(opt.device, "tcp:[::1]:4001");
  EXPECT_FALSE(opt.simulate);
  // 19200 has code 8, between 7 for 9600 and 9 for 38400 in the table above.
  EXPECT_EQ(opt.line.baud_code, 8);
  EXPECT_EQ(opt.line.parity_code, 0);
  EXPECT_STREQ(opt.listen, "4001");
  EXPECT_STREQ(opt.listen_ro, "0.0.0.0:4002");
  EXPECT_EQ(opt.max_consoles, 3);
  EXPECT_EQ(opt.console_queue, 4096u);
}

// The page's header shows the station's name: the one given, else the
// host's, so a fleet's pages tell themselves apart without a word.
TEST(StationOptions, TheNameIsTheHostsUnlessGiven) {
  // This is the reference for the case without --name, so the test holds on whatever machine runs
  // it.
  char host[256] = "";
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  const struct {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"--simulate"}, host},
      {{"--simulate", "--name=roof"}, "roof"},
      {{"--simulate", "--name=Dach Süd"}, "Dach Süd"},
      {{"--simulate", "--name=" + std::string(255, 'n')}, std::string(255, 'n')},
  };
  // The 255-byte name is the longest accepted; the refusal table holds its neighbour of 256. The
  // name with a space and an umlaut must come back byte for byte.
  for (const auto& c : cases) {
    STATION_OPTIONS opt;
    std::string out, err;
    ASSERT_EQ(parse(c.args, &opt, &out, &err), OPTIONS_RESULT::kRun) << c.args.back() << ": " << err;
    EXPECT_EQ(opt.monitor.name, c.name) << c.args.back();
  }
}

TEST(StationOptions, HelpAndVersionEndTheProgramWithStatus0) {
  const struct {
    const char* arg;
    const char* text;
  } cases[] = {{"--help", "Usage: rowastation "}, {"--version", "rowastation "}};
  // The real program is run only for its status, because StationRun sends the child's standard
  // output to /dev/null. The text is checked through the parser in the second loop.
  for (const auto& c : cases) {
    StationRun run({c.arg});
    EXPECT_EQ(run.exit_status(), 0) << c.arg;
  }
  for (const auto& c : cases) {
    STATION_OPTIONS opt;
    std::string out, err;
    EXPECT_EQ(parse({c.arg}, &opt, &out, &err), OPTIONS_RESULT::kDone) << c.arg;
    EXPECT_EQ(out.rfind(c.text, 0), 0u) << c.arg << ": " << out;
  }
}

TEST(StationOptions, TheProgramRefusesABadLineWithStatus1) {
  StationRun run({"--simulate", "--max-consoles=x"});
  // Waiting for the end comes first: exit_status also drains the pipe, so the comparison below
  // sees the whole message and would fail on any extra line.
  EXPECT_EQ(run.exit_status(), 1);
  EXPECT_EQ(run.messages(), "rowastation: bad value in '--max-consoles=x': give a number from 1 to 32\n");
}

// The defaults of 10 s and 5 s hold whether or not HTTP is on, and a port of 0 is kept as given.
TEST(StationOptions, HttpIsOffUnlessAskedForAndItsValuesAreKept) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool http;
    const char* host;
    uint16_t port;
    double stale_s, poll_s;
  } cases[] = {
      {"no HTTP", {"--simulate"}, false, "127.0.0.1", kHttpDefaultPort, 10, 5},
      {"our own port", {"--simulate", "--http"}, true, "127.0.0.1", kHttpDefaultPort, 10, 5},
      {"another port", {"--simulate", "--http=9000"}, true, "127.0.0.1", 9000, 10, 5},
      {"another address", {"--simulate", "--http=[::1]:0", "--stale=2.5", "--poll=0"}, true, "::1", 0, 2.5, 0},
  };
  for (const auto& c : cases) {
    STATION_OPTIONS opt;
    std::string out, err;
    ASSERT_EQ(parse(c.args, &opt, &out, &err), OPTIONS_RESULT::kRun) << c.name << ": " << err;
    EXPECT_EQ(opt.monitor.http, c.http) << c.name;
    EXPECT_STREQ(opt.monitor.address.host, c.host) << c.name;
    EXPECT_EQ(opt.monitor.address.port, c.port) << c.name;
    EXPECT_DOUBLE_EQ(opt.monitor.stale_s, c.stale_s) << c.name;
    EXPECT_DOUBLE_EQ(opt.monitor.poll_s, c.poll_s) << c.name;
  }
  // Zero is treated differently by the two times: --poll=0 is accepted above as never, while
  // --stale=0 is refused here. 70000 doesn't fit a 16-bit port, and nan needs a case of its own
  // because every ordered comparison with it is false.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refused[] = {
      {{"--simulate", "--http="}, "bad value in '--http=': give [HOST:]PORT"},
      {{"--simulate", "--http=70000"}, "bad value in '--http=70000'"},
      {{"--simulate", "--stale=0"}, "bad value in '--stale=0': give seconds, more than 0"},
      {{"--simulate", "--stale=-1"}, "bad value in '--stale=-1'"},
      {{"--simulate", "--poll=x"}, "bad value in '--poll=x': give seconds, 0 for never"},
      {{"--simulate", "--poll=nan"}, "bad value in '--poll=nan'"},
  };
  for (const auto& c : refused) {
    STATION_OPTIONS opt;
    std::string out, err;
    EXPECT_EQ(parse(c.args, &opt, &out, &err), OPTIONS_RESULT::kRefused) << c.args[1];
    EXPECT_NE(err.find(c.line), std::string::npos) << c.args[1] << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.args[1] << ": " << err;
  }
}

}  // namespace
