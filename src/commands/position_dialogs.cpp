// The reset, position and time dialogs. Numbers are asked as doubles and
// kept as the single-precision floats the packets carry; angles travel in
// radians.

#include <cstdint>

#include "commands/keystrokes.h"
#include "console/pc_time.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "display/angles.h"
#include "display/report_text.h"
#include "platform/screen.h"
#include "protocol/build.h"

static constexpr double kSecondsPerWeek = 604800.0;

static const char* const reset_text[2] = {"Erase RAM, Restart",
                                          "Erase RAM, Set Corvel KX to Factory Settings, Restart"};
// Reset types of cmd_0x1E by choice: 'K' keeps, 'F' restores the factory settings.
static constexpr uint8_t reset_type[2] = {0x4B, 0x46};

static const char* const op_text[3] = {"query", "set alt", "disable"};

static float ask_float(const char* prompt) { return static_cast<float>(ask_dbl(prompt)); }

static float to_radians(float degrees) { return static_cast<float>(degrees * kRadPerDeg); }

// Asks x, y and z into `pos`; false when a prompt was aborted.
static bool ask_ECEF(float pos[3]) {
  static const char* const prompts[3] = {"Enter ECEF x: ", "Enter ECEF y: ", "Enter ECEF z: "};
  for (int i = 0; i < 3; ++i) {
    pos[i] = ask_float(prompts[i]);
    if (cmd_esc()) return false;
  }
  return true;
}

// Asks latitude and longitude in degrees and the altitude in metres, the
// angles converted to radians; false when a prompt was aborted.
static bool ask_LLA(float* lat, float* lon, float* alt) {
  *lat = to_radians(ask_float("Enter lat (\xF8, negative for south): "));
  if (cmd_esc()) return false;
  *lon = to_radians(ask_float("Enter lon (\xF8, negative for west): "));
  if (cmd_esc()) return false;
  *alt = ask_float("Enter alt (m): ");
  return !cmd_esc();
}

static void show_caution() {
  scr_puts("CAUTION: Position should be accurate to 50 km");
  show_crlf();
}

void cold_start(ROWAPKT* pCmd) {
  const int choice = pick_one("Enter Reset Type: ", reset_text, 2);
  if (cmd_esc()) return;
  cmd_0x1E(pCmd, reset_type[choice]);
}

void set_initial_ECEF_position(ROWAPKT* pCmd) {
  float pos_ECEF[3];
  if (ask_ECEF(pos_ECEF)) cmd_0x23(pCmd, pos_ECEF);
}

void set_altitude(ROWAPKT* pCmd) {
  const int choice = pick_one("Enter operation: ", op_text, 3);
  if (cmd_esc()) return;
  if (choice == 0) {
    cmd_0x2Aq(pCmd);
  } else if (choice == 1) {
    const float alt = ask_float("Enter reference altitude: ");
    if (cmd_esc()) return;
    cmd_0x2As(pCmd, alt);
  } else {
    cmd_0x2Ad(pCmd);
  }
}

void set_initial_lla_position(ROWAPKT* pCmd) {
  float lat, lon, alt;
  if (ask_LLA(&lat, &lon, &alt)) cmd_0x2B(pCmd, lat, lon, alt);
}

void set_accurate_ECEF_position(ROWAPKT* pCmd) {
  show_caution();
  float ECEF_pos[3];
  if (ask_ECEF(ECEF_pos)) cmd_0x31(pCmd, ECEF_pos);
}

void set_accurate_LLA_position(ROWAPKT* pCmd) {
  show_caution();
  float lat, lon, alt;
  if (ask_LLA(&lat, &lon, &alt)) cmd_0x32(pCmd, lat, lon, alt);
}

void set_time(ROWAPKT* pCmd) {
  double gpstime;
  GPS_time_from_PC(&gpstime);
  if (cmd_esc()) return;
  int16_t week_num = static_cast<int16_t>(gpstime / kSecondsPerWeek);
  float time_of_week = static_cast<float>(gpstime - week_num * kSecondsPerWeek);
  // The last fraction of a second of a week rounds up to a whole week in
  // single precision; that instant is the start of the next week.
  if (time_of_week >= static_cast<float>(kSecondsPerWeek)) {
    ++week_num;
    time_of_week = 0.0f;
  }
  scr_printf("GPS week %3d", week_num);
  scr_puts(show_time(time_of_week));
  show_crlf();
  cmd_0x2E(pCmd, time_of_week, week_num);
}
