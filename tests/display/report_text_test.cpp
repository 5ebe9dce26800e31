/*
 * Checks the text that rpt_packet produces for received packets, the table headings, the calls
 * made to an observer, and the time-of-week text. The dispatcher tests build a packet, run it
 * through text_of and compare the whole string, then may ask rpt_parsed how that last report went.
 * The heading logic and the observer pointer keep their state between calls, so the fixture ends
 * any heading run before each test and the observer test clears its pointer when done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/report_text.h"
#include "display/rpt_observer.h"
#include "json_cases.h"

namespace {

// The caller keeps `data` within p.buf; the longest used here is 256 bytes. The rest of the packet
// is zero.
ROWAPKT packet(uint8_t code, std::vector<uint8_t> data) {
  ROWAPKT p{};
  p.code = code;
  p.len = static_cast<int16_t>(data.size());
  std::copy(data.begin(), data.end(), p.buf);
  p.status = PS_COMPLETE;
  return p;
}

// The buffer is cleared first so that a report that shows nothing gives "" and not the text of the
// previous call. The result is a copy, so later calls do not change it.
std::string text_of(const ROWAPKT& p) {
  static char outbuf[kOutbufSize];
  std::memset(outbuf, 0, sizeof outbuf);
  rpt_packet(&p, outbuf, outbuf + sizeof outbuf);
  return outbuf;
}

// The expected hex dump of `n` consecutive byte values. The line break comes before bytes 0, 20,
// 40 and so on, so 45 bytes give rows of 20, 20 and 5 with no break at the end.
std::string dump_of(int n, int first = 0) {
  std::string s;
  char hex[8];
  for (int i = 0; i < n; ++i) {
    if (i % 20 == 0) s += '\n';
    snprintf(hex, sizeof hex, " %02X", (first + i) & 0xFF);
    s += hex;
  }
  return s;
}

// Without the reset in SetUp, whether a heading appears would depend on which test ran before.
class Dispatcher : public ::testing::Test {
 protected:
  // Ends any run of table reports left by an earlier test.
  void SetUp() override {
    char scratch[256];
    print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  }
};

TEST_F(Dispatcher, UnknownReportNoticeAndDump) {
  EXPECT_EQ(text_of(packet(0x44, {0x01, 0x02, 0xFF})),
            "\nROWA report packet ID 44h, length 3: translation not supported\n 01 02 FF");
  // rpt_parsed tells of the latest report only, so it is asked before the next text_of.
  EXPECT_EQ(rpt_parsed(), RPT_NO_FORMATTER);
  // With no data there is no dump, not even its line break.
  EXPECT_EQ(text_of(packet(0x44, {})), "\nROWA report packet ID 44h, length 0: translation not supported");
}

TEST_F(Dispatcher, DumpBreaksEveryTwentyBytes) {
  std::vector<uint8_t> d(45);
  for (int i = 0; i < 45; ++i) d[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(text_of(packet(0x44, d)),
            "\nROWA report packet ID 44h, length 45: translation not supported" + dump_of(45));
}

TEST_F(Dispatcher, LargestPacketFitsTheBuffer) {
  std::vector<uint8_t> d(256);
  for (int i = 0; i < 256; ++i) d[i] = static_cast<uint8_t>(i);
  const std::string text = text_of(packet(0x5C, d));
  // The heading is written before the length is checked, so it stands above the notice even for a
  // refused report. The dump adds 13 rows, twelve of 20 bytes and one of 16.
  EXPECT_EQ(text,
            "\nTracking Info"
            "\n   SV  C S Acq Eph   SNR     Time of Meas       Elev  Azim   Old Msec BadD DCol"
            "\nROWA report packet ID 5Ch, length 256: Bad length" + dump_of(256));
  EXPECT_EQ(rpt_parsed(), RPT_BAD_LENGTH);
}

TEST_F(Dispatcher, SuperpacketUnknownSubcode) {
  // The first data byte of 8F is its subcode and is dumped with the rest. An empty 8F has no
  // subcode to look up and must end in the same notice.
  EXPECT_EQ(text_of(packet(0x8F, {0x99, 0x01})),
            "\nROWA report packet ID 8Fh, length 2: translation not supported\n 99 01");
  EXPECT_EQ(text_of(packet(0x8F, {})), "\nROWA report packet ID 8Fh, length 0: translation not supported");
}

TEST_F(Dispatcher, Report4AOfAnotherLengthShowsNothing) {
  EXPECT_EQ(text_of(packet(0x4A, std::vector<uint8_t>(12))), "");
  // RPT_SHOWN therefore does not mean that text was written.
  EXPECT_EQ(rpt_parsed(), RPT_SHOWN);
}

TEST_F(Dispatcher, HeadingOncePerRunOfLikeReports) {
  const std::string heading =
      "\nTracking Info"
      "\n   SV  C S Acq Eph   SNR     Time of Meas       Elev  Azim   Old Msec BadD DCol";
  // One data byte is enough here, as the heading does not wait for a valid length.
  const ROWAPKT r5c = packet(0x5C, {1});
  const ROWAPKT r41 = packet(0x41, {1});
  EXPECT_EQ(text_of(r5c).rfind(heading, 0), 0u);
  EXPECT_EQ(text_of(r5c).find("Tracking Info"), std::string::npos);
  EXPECT_EQ(text_of(r5c).find("Tracking Info"), std::string::npos);
  // Any other id ends the run, even one whose report has no heading of its own.
  text_of(r41);
  EXPECT_EQ(text_of(r5c).rfind(heading, 0), 0u);
}

TEST_F(Dispatcher, ForcedHeading) {
  char buf[256] = {};
  // The last argument forces a heading inside a run when it is 1. It gives nothing for an id
  // without a heading, such as 0x41 below, though that call still ends the run. The return value
  // is the length without the NUL.
  const int n = print_msg_table_header(0x85, buf, sizeof buf, 0);
  EXPECT_EQ(std::string(buf),
            "\nDifferential Correction Status"
            "\n    SV  Status  StaH  SV H  IODE1  IODE2  Z-count time        PRC    RRC    DRC");
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  EXPECT_EQ(print_msg_table_header(0x85, buf, sizeof buf, 0), 0);
  EXPECT_GT(print_msg_table_header(0x85, buf, sizeof buf, 1), 0);
  EXPECT_EQ(print_msg_table_header(0x41, buf, sizeof buf, 1), 0);
  // 0x41 became the last id, so 0x85 starts a new run.
  EXPECT_GT(print_msg_table_header(0x85, buf, sizeof buf, 0), 0);
}

TEST_F(Dispatcher, HeadingIsCutToItsBuffer) {
  const std::string heading =
      "\nRaw Measurement Data"
      "\n   SV  Sample   SNR  Code Phase   Doppler    Seconds     Time of Meas";
  const struct {
    const char* name;
    size_t size;
  } cases[] = {
      {"one byte: only the NUL", 1},
      {"a few bytes", 7},
      {"one short of the heading and its NUL", heading.size()},
      {"exactly the heading and its NUL", heading.size() + 1},
      {"room to spare", 256},
  };
  for (const auto& c : cases) {
    // Guard bytes behind the buffer show a write past its end.
    std::vector<char> buf(c.size + 8, 'x');
    // Forced, because the repeated id 0x5A would otherwise count as one run and only the first
    // case would get a heading.
    const int n = print_msg_table_header(0x5A, buf.data(), c.size, 1);
    // One byte is kept back for the NUL: a size of 7 leaves 6 characters, "\nRaw M", and a size of
    // 1 leaves none.
    const size_t kept = std::min(heading.size(), c.size - 1);
    EXPECT_EQ(n, static_cast<int>(kept)) << c.name;
    EXPECT_EQ(std::string(buf.data()), heading.substr(0, kept)) << c.name;
    EXPECT_EQ(std::string(buf.begin() + static_cast<long>(c.size), buf.end()), std::string(8, 'x')) << c.name;
  }
  char none = 'x';
  // With size 0 there is no room even for the NUL, so the byte must stay as it was.
  EXPECT_EQ(print_msg_table_header(0x5A, &none, 0, 1), 0) << "no room writes nothing";
  EXPECT_EQ(none, 'x');
}

// What the dispatcher handed the observer: the name of each call.
std::vector<std::string> observed_calls;

// The entries stand in the field order of RPT_OBSERVER. Only the position entry records its code,
// because three report kinds share it: 74, 132 and 143 are 0x4A, 0x84 and 0x8F.
const RPT_OBSERVER recording_observer = {
    [](uint8_t, uint8_t, float, float, float) { observed_calls.push_back("tracking"); },
    [](uint8_t, const uint8_t*, const float*) { observed_calls.push_back("signals"); },
    [](uint8_t, uint8_t, uint8_t, const uint8_t*, float, float, float, float) { observed_calls.push_back("selection"); },
    [](uint8_t code, double, double, double) { observed_calls.push_back("position " + std::to_string(code)); },
    [](float, int16_t, float) { observed_calls.push_back("time"); },
};

TEST_F(Dispatcher, TheObserverFollowsTheReportsOfTheLiveViewsOnly) {
  // The kinds a live view follows, and the call each of their reports makes.
  const std::vector<std::pair<std::string, std::string>> followed = {
      {"tracking_status", "tracking"},      {"signal_levels", "signals"},
      {"satellite_selection", "selection"}, {"single_lla_position", "position 74"},
      {"double_lla_position", "position 132"}, {"fix_superpacket", "position 143"},
      {"gps_time", "time"},
  };
  rpt_observer = &recording_observer;
  for (const auto& c : json_cases::all_cases()) {
    observed_calls.clear();
    text_of(c.report.packet());
    std::vector<std::string> want;
    // A kind that is not in the table leaves `want` empty, so the comparison also proves that such
    // a report makes no call.
    for (const auto& f : followed)
      if (f.first == c.kind) want.push_back(f.second);
    EXPECT_EQ(observed_calls, want) << c.name;
  }
  // A refused report hands nothing over.
  observed_calls.clear();
  text_of(packet(0x41, {1, 2, 3}));
  EXPECT_TRUE(observed_calls.empty());
  // The pointer outlives this test, so it is put back to null. The checks above are EXPECT, which
  // lets a failing run still get here.
  rpt_observer = nullptr;
  observed_calls.clear();
  // Ten bytes are the right length for 0x41, so only the missing observer can explain the silence.
  text_of(packet(0x41, std::vector<uint8_t>(10)));
  EXPECT_TRUE(observed_calls.empty()) << "no observer, no call";
}

TEST_F(Dispatcher, TextIsCutAtTheEndOfTheBuffer) {
  char small[40];
  std::memset(small, 'x', sizeof small);
  const ROWAPKT p = packet(0x44, std::vector<uint8_t>(100));
  rpt_packet(&p, small, small + sizeof small);
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
  // A buffer of 40 keeps 39 characters and the NUL, which cuts the notice off before any dump.
  EXPECT_EQ(std::string(small), std::string("\nROWA report packet ID 44h, length 100: translation not supported").substr(0, 39));
}

// A table heading is cut at the end of the buffer like any other text.
TEST_F(Dispatcher, HeadingIsCutAtTheEndOfTheBuffer) {
  char buf[160];  // room for a whole heading, so a fault shows in the bytes past the end
  std::memset(buf, 'x', sizeof buf);
  const ROWAPKT p = packet(0x5C, {1});
  // The end given is 20 bytes in, so 19 characters and a NUL fit, and the cut falls after the S of
  // "SV".
  rpt_packet(&p, buf, buf + 20);
  EXPECT_EQ(std::string(buf), std::string("\nTracking Info\n   SV  C S").substr(0, 19));
  EXPECT_EQ(std::string(buf + 20, sizeof buf - 20), std::string(sizeof buf - 20, 'x')) << "written past the end";
}

// Exactly -1 means no time yet; any other value outside 0 up to, but not including, 604800 is a
// bad time. The value 59.996 prints its seconds as 60.00 while the minute stays 00, because the
// rounding happens only when the seconds are printed.
TEST(ShowTime, Cases) {
  struct {
    const char* name;
    float tow;
    const char* text;
  } cases[] = {
      {"no time", -1.0f, "   <No time yet>   "},
      {"end of week", 604800.0f, "     <Bad time>     "},
      {"negative", -0.5f, "     <Bad time>     "},
      {"start", 0.0f, " Sun 00:00:00.00   "},
      {"day 1", 86400.0f + 2 * 3600 + 3 * 60 + 4.5f, " Mon 02:03:04.50   "},
      {"last second", 604799.0f, " Sat 23:59:59.00   "},
      {"no carry into minutes", 59.996f, " Sun 00:00:60.00   "},
  };
  for (const auto& c : cases) EXPECT_STREQ(show_time(c.tow), c.text) << c.name;
}

// Every time of the week reads as the C library's remainders give it.
TEST(ShowTime, MatchesTheRemaindersOfTheLibrary) {
  // The fixed seed makes the generator repeat the same sequence on each run.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> week(0.0f, 604800.0f);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int i = 0; i < 100000; ++i) {
    // Whole hours, minutes and seconds too, where a quotient rounds up.
    const float tow = i % 4 == 0 ? static_cast<float>(i % 604800) : week(rng);
    const double t = tow;
    char want[80];
    // Day, hour and minute are cut to whole numbers, and only the seconds are rounded, to two
    // decimals.
    snprintf(want, sizeof want, " %s %02d:%02d:%05.2f   ", days[static_cast<int>(t / 86400.0)],
             static_cast<int>(std::fmod(t / 3600.0, 24.0)), static_cast<int>(std::fmod(t / 60.0, 60.0)),
             static_cast<float>(std::fmod(t, 60.0)));
    // ASSERT stops at the first mismatch instead of reporting up to 100000 of them.
    ASSERT_STREQ(show_time(tow), want) << tow;
  }
}

}  // namespace
