// The reset, position and time dialogs: typed answers in, the packet out
// (id, length, data), the prompts on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "commands/command_console.h"
#include "commands/keystrokes.h"
#include "console/pc_time.h"
#include "platform/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PositionDialogs : public CommandConsole {};

TEST_F(PositionDialogs, TypedAnswersGiveThePacket) {
  check_packets({
      {"reset, erase RAM", cold_start, "0\r", 0x1E, {0x4B}, 1},  // 'K'
      {"reset to factory settings", cold_start, "1\r", 0x1E, {0x46}, 1},  // 'F'
      {"initial ECEF", set_initial_ECEF_position, "1.5\r-2.25\r6378137\r", 0x23,
       {0x3F, 0xC0, 0x00, 0x00,    // x 1.5
        0xC0, 0x10, 0x00, 0x00,    // y -2.25
        0x4A, 0xC2, 0xA5, 0x32}, 1},  // z 6378137
      {"accurate ECEF", set_accurate_ECEF_position, "1.5\r-2.25\r6378137\r", 0x31,
       {0x3F, 0xC0, 0x00, 0x00,    // x 1.5
        0xC0, 0x10, 0x00, 0x00,    // y -2.25
        0x4A, 0xC2, 0xA5, 0x32}, 1},  // z 6378137
      {"ECEF kept in single precision", set_initial_ECEF_position, "0.1\r1e3\r-7\r", 0x23,
       {0x3D, 0xCC, 0xCC, 0xCD,    // x 0.1 rounded to single
        0x44, 0x7A, 0x00, 0x00,    // y 1000
        0xC0, 0xE0, 0x00, 0x00}, 1},  // z -7
      {"altitude query", set_altitude, "0\r", 0x2A, {}, 1},
      {"altitude set", set_altitude, "1\r100\r", 0x2A, {0x42, 0xC8, 0x00, 0x00}, 1},  // 100 m
      {"altitude disable", set_altitude, "2\r", 0x2A, {0xFF}, 1},
      {"initial LLA", set_initial_lla_position, "37.5\r-122\r10\r", 0x2B,
       {0x3F, 0x27, 0x8D, 0x36,    // lat 37.5 deg in rad
        0xC0, 0x08, 0x46, 0x7B,    // lon -122 deg in rad
        0x41, 0x20, 0x00, 0x00}, 1},  // alt 10 m
      {"accurate LLA", set_accurate_LLA_position, "37.5\r-122\r10\r", 0x32,
       {0x3F, 0x27, 0x8D, 0x36,    // lat 37.5 deg in rad
        0xC0, 0x08, 0x46, 0x7B,    // lon -122 deg in rad
        0x41, 0x20, 0x00, 0x00}, 1},  // alt 10 m
      // 0.15 deg times the factor in single precision would end in 0xA6;
      // 0.019 deg converted before its rounding to single would end in 0x49.
      {"LLA conversion in double of the single degrees", set_initial_lla_position, "0.15\r0.019\r0.1\r", 0x2B,
       {0x3B, 0x2B, 0x92, 0xA7,    // lat 0.15 deg in rad
        0x39, 0xAD, 0xDC, 0x48,    // lon 0.019 deg in rad
        0x3D, 0xCC, 0xCC, 0xCD}, 1},  // alt 0.1 m
      {"latitude out of range is sent as typed", set_initial_lla_position, "100\r0\r0\r", 0x2B,
       {0x3F, 0xDF, 0x66, 0xF3,    // lat 100 deg in rad
        0x00, 0x00, 0x00, 0x00,    // lon 0
        0x00, 0x00, 0x00, 0x00}, 1},  // alt 0
  });
}

TEST_F(PositionDialogs, AbortAtAnyPromptLeavesThePacketEmpty) {
  check_aborts({
      {"reset type", cold_start, "\x1b", nullptr},
      {"ECEF y", set_initial_ECEF_position, "1\r\x1b", nullptr},
      {"ECEF z empty", set_accurate_ECEF_position, "1\r2\r\r", nullptr},
      {"operation", set_altitude, "\x1a", nullptr},
      {"altitude of set alt", set_altitude, "1\r\x1b", nullptr},
      {"altitude not a number", set_altitude, "1\rabc\r", nullptr},
      {"latitude", set_initial_lla_position, "\x1b", nullptr},
      {"longitude", set_accurate_LLA_position, "1\r\x1b", nullptr},
      {"LLA altitude", set_initial_lla_position, "1\r2\r\x1a", nullptr},
  });
}

TEST_F(PositionDialogs, PromptsAndTheCautionLine) {
  struct CASE {
    const char* name;
    CMD_FN dialog;
    std::string keys;
    std::vector<std::string> rows;  // from row 1
  };
  const CASE cases[] = {
      {"initial LLA", set_initial_lla_position, "1\r2\r3\r",
       {"Enter lat (\xF8, negative for south): 1", "Enter lon (\xF8, negative for west): 2", "Enter alt (m): 3"}},
      {"accurate ECEF", set_accurate_ECEF_position, "1\r2\r3\r",
       {"CAUTION: Position should be accurate to 50 km", "Enter ECEF x: 1", "Enter ECEF y: 2", "Enter ECEF z: 3"}},
      {"caution also before an abort", set_accurate_LLA_position, "\x1b",
       {"CAUTION: Position should be accurate to 50 km", "Enter lat (\xF8, negative for south):", ""}},
      {"reference altitude", set_altitude, "1\r5\r",
       {"Enter operation: set alt (1)", "Enter reference altitude: 5"}},
      {"reset choice", cold_start, "1\r", {"Enter Reset Type: Erase RAM, Set Corvel KX to Factory Settings, Restart (1)"}},
  };
  for (const auto& c : cases) {
    fresh();
    type(c.keys);
    c.dialog(&cmd);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]) << c.name << "\n" << screen();
  }
}

// The PC clock runs on GMT here, so the time zone offset typed is the only
// difference between the PC time and GPS time.
class SetTime : public CommandConsole {
 protected:
  void start() override {
    CommandConsole::start();
    if (const char* tz = std::getenv("TZ")) saved_tz = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    pc_time_reset();
  }
  void stop() override {
    clock_set_fake(false, 0, 0);
    if (saved_tz.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_tz.c_str(), 1);
    tzset();
    pc_time_reset();
    CommandConsole::stop();
  }
  static void set_pc_clock(double gps_seconds) {
    constexpr time_t kGpsEpoch = 315964800;  // 1980-01-06 00:00:00 GMT
    clock_set_fake(true, 0, kGpsEpoch + static_cast<time_t>(gps_seconds));
  }
  std::string saved_tz;
};

TEST_F(SetTime, SendsThePcTimeAsWeekAndSecondsOfTheWeek) {
  struct CASE {
    const char* name;
    double pc_gps_seconds;
    const char* offset;
    const char* line;
    Bytes data;
  };
  const CASE cases[] = {
      {"week 1, Monday", 604800 + 86400 + 2 * 3600 + 26 * 60 + 40, "0\r", "GPS week   1 Mon 02:26:40.00",
       {0x47, 0xB9, 0xF0, 0x00,  // seconds of the week 95200
        0x00, 0x01}},            // week 1
      {"time zone removed", 1000 * 604800.0 + 6 * 86400 + 23 * 3600, "-2\r", "GPS week 1001 Sun 01:00:00.00",
       {0x45, 0x61, 0x00, 0x00,  // 3600 s
        0x03, 0xE9}},            // week 1001
      // 0.01 s before week 2 rounds to 604800 in single precision: that is
      // the first instant of week 2.
      {"last hundredth of a week", 2 * 604800.0, "0.0000027778\r", "GPS week   2 Sun 00:00:00.00",
       {0x00, 0x00, 0x00, 0x00,  // 0 s
        0x00, 0x02}},            // week 2
  };
  for (const auto& c : cases) {
    fresh();
    set_pc_clock(c.pc_gps_seconds);
    type(c.offset);
    set_time(&cmd);
    EXPECT_EQ(cmd_esc(), 0) << c.name;
    EXPECT_EQ(row_starting("GPS week"), c.line) << c.name << "\n" << screen();
    EXPECT_EQ(cmd.code, 0x2E) << c.name;
    EXPECT_EQ(data(cmd), c.data) << c.name;
  }
}

TEST_F(SetTime, AbortedTimeZoneSendsNothing) {
  set_pc_clock(604800);
  type("\x1b");
  set_time(&cmd);
  EXPECT_NE(cmd_esc(), 0);
  EXPECT_EQ(cmd.code, 0);
  EXPECT_EQ(row_starting("GPS week"), "") << screen();
}

}  // namespace
