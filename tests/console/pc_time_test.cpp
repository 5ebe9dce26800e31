// The PC clock as GPS seconds and the time zone dialog on the headless
// console, with a fake clock and a fixed time zone.

#include "console/pc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "console/command_window.h"
#include "console/prompts.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen_rows.h"

namespace {

// Rows are compared with this text plus the typed answer, so its trailing blank matters: the
// answer -8 must show as "GMT=0, JST=9): -8".
const char* const kPrompt = "Enter timezone (PST=-8, PDT=-7, EST=-5, GMT=0, JST=9): ";
// On a first call these five rows stand on screen rows 4 to 8, below the time on row 2 and a blank
// row 3. Another blank row follows, which puts the question on row 10.
const std::vector<std::string> kExplanation = {
    "Before setting the clock, the timezone offset must be entered.  If the PC is",
    "configured for local time, time must be adjusted to GPS (GMT) time with the",
    "proper timezone offset, equal to the number of timezones east of Greenwich.",
    "Timezones west of Greenwich are negative.  Add +1 for Daylight time.",
    "(Value must be between -14 and 14).",
};

// The seconds since 1970 of a UTC calendar date and time.
time_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so January 1980 becomes 80 and 0.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ says. With mktime, the instants built after
  // use_tz("XXX-9") would be nine hours off.
  return timegm(&t);
}

// TZ and the fake clock belong to the whole process, so each test must put them back. The
// constructor saves TZ once, start() may then run many times, and stop() restores it at the end.
class PcTime : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }
  // The machine's time zone, put back after the test; saved here because
  // table rows start again.
  PcTime() {
    const char* tz = std::getenv("TZ");
    // An unset TZ is kept apart from an empty one, because stop() must unset the first and set the
    // second again.
    had_tz_ = tz != nullptr;
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    if (had_tz_) saved_tz_ = tz;
  }
  // A fresh dialog console, for the test and for each row of a cases[] table.
  void start() {
    use_tz("UTC");
    // An accepted offset outlives the call that asked for it. Without this reset the next table
    // row would reuse it and never see the question.
    pc_time_reset();
    set_cmd_esc(0);
    open_command_window();
  }
  void stop() {
    clock_set_fake(false, 0, 0);
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void use_tz(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library takes up a changed TZ for certain only after tzset, so both places that alter
    // the variable call it.
    tzset();
  }
  static void set_pc_clock(time_t now) { clock_set_fake(true, 0, now); }

  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(PcTime, RawTimeCountsDaysFromTheGpsEpoch) {
  struct CASE {
    const char* name;
    time_t pc;
  };
  // One leap day every fourth year is right from 1980 through 2099, since 2000 is a leap year, but
  // wrong for 2100. The last row is 3786479999 seconds, more than a signed 32-bit integer can
  // hold.
  const CASE cases[] = {
      {"the epoch itself", utc(1980, 1, 6)},
      {"last second of the first day", utc(1980, 1, 6, 23, 59, 59)},
      {"29 February of 1980", utc(1980, 2, 29, 12)},
      {"1 March of 1980", utc(1980, 3, 1)},
      {"end of 1980, a leap year", utc(1980, 12, 31, 23, 59, 59)},
      {"1 January 1981", utc(1981, 1, 1)},
      {"28 February 2000", utc(2000, 2, 28, 12)},
      {"29 February 2000", utc(2000, 2, 29, 12)},
      {"1 March 2000", utc(2000, 3, 1)},
      {"a common year's March", utc(2023, 3, 1, 7, 8, 9)},
      {"end of a leap year", utc(2024, 12, 31, 23, 59, 59)},
      {"the last day the count is exact for", utc(2099, 12, 31, 23, 59, 59)},
  };
  // Differences of time_t values contain no leap seconds, so the expected count has none either.
  const time_t epoch = utc(1980, 1, 6);
  for (const auto& c : cases) {
    set_pc_clock(c.pc);
    EXPECT_EQ(raw_PC_time(), static_cast<double>(c.pc - epoch)) << c.name;
  }
}

// Noon to noon is 86400 seconds and noon to midnight 43200. A count that left out 29 February
// would fail one of the two differences.
TEST_F(PcTime, RawTimeAroundTheLeapDayOf2000) {
  set_pc_clock(utc(2000, 2, 28, 12));
  const double feb28 = raw_PC_time();
  set_pc_clock(utc(2000, 2, 29, 12));
  const double feb29 = raw_PC_time();
  set_pc_clock(utc(2000, 3, 1));
  const double mar1 = raw_PC_time();
  EXPECT_EQ(feb29 - feb28, 86400.0);
  EXPECT_EQ(mar1 - feb29, 43200.0);
}

TEST_F(PcTime, RawTimeReadsTheLocalClock) {
  // Nine hours east of Greenwich, no daylight time: the epoch instant reads
  // 09:00 on the PC clock.
  use_tz("XXX-9");
  set_pc_clock(utc(1980, 1, 6));
  EXPECT_EQ(raw_PC_time(), 9 * 3600.0);
}

TEST_F(PcTime, FirstCallExplainsAsksAndRemovesTheOffset) {
  set_pc_clock(utc(1980, 1, 6, 4));
  // The answer is queued before the call, which then reads it as if it were being typed.
  type("-8\r");
  double gps = -1.0;
  GPS_time_from_PC(&gps);
  EXPECT_EQ(cmd_esc(), 0);
  EXPECT_EQ(gps, 12 * 3600.0);  // 04:00 at 8 hours west is 12:00 GMT
  std::vector<std::string> expected = {"Current PC time is Sun Jan  6 04:00:00 1980", ""};
  expected.insert(expected.end(), kExplanation.begin(), kExplanation.end());
  expected.push_back("");
  expected.push_back(std::string(kPrompt) + "-8");
  EXPECT_EQ(command_rows(), expected);
  // The dialog must use up its whole answer, including the carriage return.
  EXPECT_EQ(headless_keys_left(), 0);
}

TEST_F(PcTime, ShowsTheLocalCalendarTime) {
  // The sign in a TZ string is the reverse of the dialog's: XXX-9 lies nine hours east of
  // Greenwich, for which the user types 9.
  use_tz("XXX-9");
  // 20:05:07 plus nine hours passes midnight, so the local date shown is already 1 March.
  set_pc_clock(utc(2000, 2, 29, 20, 5, 7));
  type("9\r");
  double gps = -1.0;
  GPS_time_from_PC(&gps);
  EXPECT_EQ(row_trim(2), "Current PC time is Wed Mar  1 05:05:07 2000");
  // The right offset turns the local reading back into the GMT instant.
  EXPECT_EQ(gps, static_cast<double>(utc(2000, 2, 29, 20, 5, 7) - utc(1980, 1, 6)));
}

TEST_F(PcTime, SecondCallReusesTheOffsetWithoutAQuestion) {
  set_pc_clock(utc(1980, 1, 6, 4));
  type("-8\r");
  double gps = -1.0;
  GPS_time_from_PC(&gps);
  // Clears the first call's output, so that the rows checked below come from the second call
  // alone.
  new_cmd_window();
  set_pc_clock(utc(1980, 1, 7, 4));
  gps = -1.0;
  GPS_time_from_PC(&gps);
  // 04:00 on the second day is 28 hours after the epoch, and removing -8 adds 8 more, giving 36.
  EXPECT_EQ(gps, (24 + 12) * 3600.0);
  const std::vector<std::string> expected = {"Current PC time is Mon Jan  7 04:00:00 1980", "",
                                             "Local offset relative to GMT is -8.0 hours"};
  EXPECT_EQ(command_rows(), expected);
  EXPECT_EQ(headless_stats().escapes_supplied, 0);
}

TEST_F(PcTime, AnOffsetOutsideTheRangeIsAskedForAgain) {
  struct CASE {
    const char* name;
    const char* keys;
    double offset;
    int questions;
    const char* shown;  // the offset line of the next call
  };
  // Both limits are accepted, 14 and -14, while 15 and -14.5 bring the question back.
  const CASE cases[] = {
      {"15 then 5.5", "15\r5.5\r", 5.5, 2, "Local offset relative to GMT is 5.5 hours"},
      {"-14.5 then -3", "-14.5\r-3\r", -3.0, 2, "Local offset relative to GMT is -3.0 hours"},
      {"both out of range, then 14", "15\r-14.5\r14\r", 14.0, 3, "Local offset relative to GMT is 14.0 hours"},
      {"-14 at once", "-14\r", -14.0, 1, "Local offset relative to GMT is -14.0 hours"},
  };
  for (const auto& c : cases) {
    start();
    const time_t pc = utc(2010, 6, 1, 12);
    set_pc_clock(pc);
    const double raw = raw_PC_time();
    type(c.keys);
    double gps = 0.0;
    GPS_time_from_PC(&gps);
    EXPECT_EQ(cmd_esc(), 0) << c.name;
    // An offset of 5.5 takes 19800 seconds off the raw time and -3 adds 10800. The results are
    // exact in a double, so plain equality will do.
    EXPECT_EQ(gps, raw - c.offset * 3600.0) << c.name;
    int questions = 0;
    for (const auto& row : command_rows())
      if (row.rfind(kPrompt, 0) == 0) ++questions;
    EXPECT_EQ(questions, c.questions) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;

    new_cmd_window();
    GPS_time_from_PC(&gps);
    // No keys are queued for this call. The accepted offset appears on row 4, where a first call
    // would begin its explanation.
    EXPECT_EQ(row_trim(4), c.shown) << c.name;
  }
}

TEST_F(PcTime, AnAbandonedOffsetIsForgottenAndTheResultLeftAlone) {
  struct CASE {
    const char* name;
    std::string keys;
  };
  const CASE cases[] = {
      {"Esc", "\x1b"},
      {"an empty line", "\r"},
      {"no number", "x\r"},
      {"out of range, then Esc", "20\r\x1b"},
  };
  for (const auto& c : cases) {
    start();
    set_pc_clock(utc(2010, 6, 1, 12));
    type(c.keys);
    double gps = -1.0;
    GPS_time_from_PC(&gps);
    EXPECT_EQ(gps, -1.0) << c.name;
    EXPECT_EQ(cmd_esc(), 1) << c.name;
    const auto rows = command_rows();
    // back() on an empty vector is undefined, so the test has to stop here if there are no rows.
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_EQ(rows.back(), "Timezone set failure") << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;

    // The next call starts over with the explanation and the question.
    new_cmd_window();
    // With offset 0 the result equals the raw PC time, which shows that the refused 20 was not
    // kept.
    type("0\r");
    GPS_time_from_PC(&gps);
    EXPECT_EQ(cmd_esc(), 0) << c.name;
    EXPECT_EQ(gps, raw_PC_time()) << c.name;
    EXPECT_EQ(row_trim(4), kExplanation[0]) << c.name;
    EXPECT_EQ(row_trim(10), std::string(kPrompt) + "0") << c.name;
  }
}

}  // namespace
