// The I/O options, data request and DGPS dialogs of the keystroke table.

#include "commands/io_dialogs.h"

#include <cstdint>

#include "commands/keystrokes.h"
#include "console/prompts.h"
#include "display/text_tables.h"
#include "platform/screen.h"
#include "protocol/build.h"

static const char* const yes_no_text[2] = {"yes", "no"};
static const char* const alt_text[2] = {"WGS-84", "MSL   "};
static const char* const prec_text[2] = {"single", "double"};
static const char* const time_text[2] = {"GPS", "UTC"};
static const char* const raw_text[2] = {"raw (unfiltered)", "Doppler-smoothed"};
static const char* const signal_text[2] = {"AMU", "dBHz"};
static const char* const type_text[7] = {"",           "",    "almanac",  "health page, t_oa, wn_oa",
                                         "ionosphere", "UTC", "ephemeris"};

static constexpr uint8_t kTypeAlmanac = 2;
static constexpr uint8_t kTypeEphemeris = 6;

enum IO_BYTE : uint8_t { kPosCode, kVelCode, kTimeCode, kAuxCode, kIoBytes };

// One question of the full I/O options menu: the answer's index is the value
// of bit `bit` of option byte `byte`. A question with `needs_bit` >= 0 is
// asked only when that bit of the same byte was answered 1, else its bit
// stays 0.
struct IO_QUESTION {
  IO_BYTE byte;
  uint8_t bit;
  int8_t needs_bit;
  const char* prompt;
  const char* const* list;
};

static const IO_QUESTION io_questions[] = {
    {kPosCode, 0, -1, "ECEF position output: ", toggle_text},
    {kPosCode, 1, -1, "LLA position output: ", toggle_text},
    {kPosCode, 2, 1, "altitude output: ", alt_text},
    {kPosCode, 3, -1, "altitude input: ", alt_text},
    {kPosCode, 4, -1, "output precision: ", prec_text},
    {kPosCode, 5, -1, "Superpacket output: ", toggle_text},
    {kVelCode, 0, -1, "ECEF velocity output: ", toggle_text},
    {kVelCode, 1, -1, "ENU velocity output: ", toggle_text},
    {kTimeCode, 0, -1, "Time tags in: ", time_text},
    {kAuxCode, 0, -1, "Pseudorange output: ", toggle_text},
    {kAuxCode, 1, 0, "Pseudorange quality: ", raw_text},
    {kAuxCode, 3, -1, "Signal strength output units: ", signal_text},
};

int prn_valid(uint8_t sv_prn) {
  if (sv_prn >= 1 && sv_prn <= 32) return 1;
  scr_puts("SV number must be between 1 and 32 inclusive");
  return 0;
}

bool ask_set(const char* prompt, ROWAPKT* pCmd, CMD_FN query) {
  const int op = pick_one(prompt, req_set_text, 2);
  if (cmd_esc()) return false;
  if (op == 0) {
    query(pCmd);
    return false;
  }
  return true;
}

// Builds the option bytes `codes` from the answers of the full menu; false
// after an abort.
static bool ask_io_menu(uint8_t* codes) {
  for (const IO_QUESTION& q : io_questions) {
    if (q.needs_bit >= 0 && !((codes[q.byte] >> q.needs_bit) & 1)) continue;
    const int value = pick_one(q.prompt, q.list, 2);
    if (cmd_esc()) return false;
    codes[q.byte] = static_cast<uint8_t>(codes[q.byte] | (value << q.bit));
  }
  return true;
}

void set_IO_options(ROWAPKT* pCmd) {
  if (!ask_set("Command:  ", pCmd, cmd_0x35q)) return;
  const int full_menu = pick_one("Enter full menu?", yes_no_text, 2);
  if (cmd_esc()) return;
  uint8_t codes[kIoBytes] = {};
  if (full_menu == 1) {
    // The short form sends exactly the four bytes typed; fewer would leave
    // options unset, so they abort like an empty answer.
    if (ask_hex_string("Default is 2 2 0 0: ", codes, kIoBytes) != kIoBytes) {
      set_cmd_esc(1);
      return;
    }
  } else if (!ask_io_menu(codes)) {
    return;
  }
  cmd_0x35s(pCmd, codes[kPosCode], codes[kVelCode], codes[kTimeCode], codes[kAuxCode]);
}

void request_SV_system_data(ROWAPKT* pCmd) {
  const int type = pick_one("Type of data: ", type_text, 7);
  if (cmd_esc()) return;
  uint8_t sv_prn = 0;
  if (type == kTypeAlmanac || type == kTypeEphemeris) {
    sv_prn = static_cast<uint8_t>(ask_byte("Enter SV number: "));
    if (cmd_esc()) return;
    if (!prn_valid(sv_prn)) {
      set_cmd_esc(1);
      return;
    }
  }
  cmd_0x38q(pCmd, static_cast<uint8_t>(type), sv_prn);
}

// Asks for a satellite number where 0 stands for all satellites; false after
// an abort or a number that prn_valid refused (the flag is then set).
static bool ask_sv_or_all(const char* prompt, uint8_t* sv_prn) {
  *sv_prn = static_cast<uint8_t>(ask_byte(prompt));
  if (cmd_esc()) return false;
  if (*sv_prn != 0 && !prn_valid(*sv_prn)) {
    set_cmd_esc(1);
    return false;
  }
  return true;
}

// The channels of a receiver, each tracking one satellite at a time.
static constexpr int16_t kTrackChannels = 12;

void request_track_info(ROWAPKT* pCmd) {
  uint8_t sv_prn = 0;
  if (!ask_sv_or_all("Enter SV PRN number or 0 for all: ", &sv_prn)) return;
  cmd_0x3C(pCmd, sv_prn);
  // Asked for all satellites, the receiver sends a status report for each
  // one it tracks, one a channel: all of them belong in the command window.
  num_replies = sv_prn == 0 ? kTrackChannels : 1;
}

void set_dgps_mode(ROWAPKT* pCmd) {
  if (!ask_set("Command: ", pCmd, cmd_0x62q)) return;
  const int mode = pick_one("Enter DGPS mode: ", dgps_mode_text, 3);
  if (cmd_esc()) return;
  cmd_0x62s(pCmd, static_cast<uint8_t>(mode));
}

void request_DGPS_corrections(ROWAPKT* pCmd) {
  uint8_t sv_prn = 0;
  if (!ask_sv_or_all("Enter SV PRN number (0 for all): ", &sv_prn)) return;
  cmd_0x65(pCmd, sv_prn);
  // Asked for all satellites, the receiver sends a correction report for each.
  num_replies = sv_prn == 0 ? 12 : 1;
}
