// The filter, NMEA, receiver configuration, port and superpacket dialogs of
// the keystroke tables.

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "commands/io_dialogs.h"
#include "commands/keystrokes.h"
#include "console/key_wait.h"
#include "console/pc_port.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "display/angles.h"
#include "display/text_tables.h"
#include "platform/screen.h"
#include "protocol/build.h"

static const char* const subcode_text[4] = {"0 (preferred)", "", "", "3"};
static const char* const status_string[3] = {"Enable", "Disable", "Query  "};
static const char* const superpacket_enable[3] = {"off", "on", "query"};

// Input protocols of the receiver port: ROWA alone.
static constexpr uint8_t kProtocolsIn = 0x02;

static constexpr uint8_t kSuperpacket20 = 0x20;
static constexpr int kSuperpacketQuery = 2;

// The NMEA message prompt, "%s msg:  " with the message name.
static char nmea_prompt[15];

void set_pos_filter_operation(ROWAPKT* pCmd) {
  if (!ask_set("Position filter operation:  ", pCmd, cmd_0x70q)) return;
  const int dyn_switch = pick_one("PV dynamic filter:  ", able_text2, 2);
  if (cmd_esc()) return;
  // Without the dynamic filter the static filter is not asked for; it goes
  // out disabled, so the command never switches on a filter nobody chose.
  int static_switch = 0;
  if (dyn_switch == 1) {
    static_switch = pick_one("PV static filter:  ", able_text2, 2);
    if (cmd_esc()) return;
  }
  const int alt_switch = pick_one("Altitude filter:  ", able_text2, 2);
  if (cmd_esc()) return;
  show_crlf();
  if (dyn_switch == 0) {
    scr_printf("PV filter %s, Altitude filter %s", able_text2[dyn_switch], able_text2[alt_switch]);
  } else {
    scr_printf("PV dynamic filter %s, PV static filter %s, Altitude filter %s", able_text2[dyn_switch],
               able_text2[static_switch], able_text2[alt_switch]);
  }
  show_crlf();
  cmd_0x70s(pCmd, static_cast<uint8_t>(dyn_switch), static_cast<uint8_t>(static_switch),
            static_cast<uint8_t>(alt_switch), 0);
}

void set_NMEA_parameters(ROWAPKT* pCmd) {
  if (!ask_set("Operation:  ", pCmd, cmd_0x7A_0q)) return;
  const int16_t interval = ask_byte("NMEA interval ( 1 - 20 seconds ): ");
  if (cmd_esc()) return;
  uint32_t mask = 0;
  for (unsigned i = 0; i < std::size(NMEA_list); ++i) {
    if (NMEA_list[i][0] == '\0') continue;
    std::snprintf(nmea_prompt, sizeof nmea_prompt, "%s msg:  ", NMEA_list[i]);
    const int on = pick_one(nmea_prompt, toggle_text, 2);
    if (cmd_esc()) return;
    if (on) mask |= 1u << i;
  }
  cmd_0x7A_0s(pCmd, static_cast<uint8_t>(interval), mask);
}

// A choice of the receiver configuration, stored as its index.
struct CFG_CHOICE {
  const char* prompt;
  const char* const* list;
  int nopts;
  uint8_t ROWA_RCVR_CFG::*field;
};

// A mask of the receiver configuration, stored as a float.
struct CFG_MASK {
  const char* prompt;
  float ROWA_RCVR_CFG::*field;
};

static const CFG_CHOICE cfg_choices[] = {
    {"Operating mode:  ", pos_fix_text, static_cast<int>(std::size(pos_fix_text)), &ROWA_RCVR_CFG::operating_mode},
    {"DGPS mode:  ", dgps_mode_text, static_cast<int>(std::size(dgps_mode_text)), &ROWA_RCVR_CFG::dgps_mode},
    {"Dynamics code:   ", dyn_text, static_cast<int>(std::size(dyn_text)), &ROWA_RCVR_CFG::dyn_code},
};

static const CFG_MASK cfg_masks[] = {
    {"Enter elev angle mask (deg, -1 = no change): ", &ROWA_RCVR_CFG::elev_mask},
    {"Enter SNR mask (AMUs, -1 = no change):   ", &ROWA_RCVR_CFG::cno_mask},
    {"Enter DOP mask (-1 = no change):       ", &ROWA_RCVR_CFG::dop_mask},
    {"Enter DOP switch (-1 = no change):     ", &ROWA_RCVR_CFG::dop_switch},
};

void set_vorlank_rcvr_config(ROWAPKT* pCmd) {
  // The dialog asks for no track mode: the subcode 3 form carries 0 there,
  // as the subcode 0 form does in its unused byte.
  ROWA_RCVR_CFG cfg{};
  cfg.bSubcode = static_cast<uint8_t>(pick_one("Subcode:  ", subcode_text, 4));
  if (cmd_esc()) return;
  const int op = pick_one("Command:  ", req_set_text, 2);
  if (cmd_esc()) return;
  if (op == 0) {
    cmd_0xBBq(pCmd, cfg.bSubcode);
    return;
  }
  for (const CFG_CHOICE& c : cfg_choices) {
    cfg.*c.field = static_cast<uint8_t>(pick_one(c.prompt, c.list, c.nopts));
    if (cmd_esc()) return;
  }
  for (const CFG_MASK& m : cfg_masks) {
    cfg.*m.field = static_cast<float>(ask_dbl(m.prompt));
    if (cmd_esc()) return;
  }
  cfg.dgps_age_limit = static_cast<uint8_t>(ask_byte("Enter DGPS age limit (sec):     "));
  if (cmd_esc()) return;
  // The receiver takes every angle in radians, the no-change marker -1
  // included.
  cfg.elev_mask = static_cast<float>(cfg.elev_mask * kRadPerDeg);
  cmd_0xBBs(pCmd, &cfg);
}

static void query_port_1(ROWAPKT* pCmd) { cmd_0xBCq(pCmd, 0); }

void set_rcvr_serial_port_config(ROWAPKT* pCmd) {
  if (!ask_set("Command:  ", pCmd, query_port_1)) return;
  scr_puts("Set RECEIVER Port Configuration");
  show_crlf();
  const int baud_rate = pick_one("Baud rate: ", st_baud_text_app, static_cast<int>(std::size(st_baud_text_app)));
  if (cmd_esc()) return;
  const int data_bits = pick_one("Data bits: ", databit_text_app, static_cast<int>(std::size(databit_text_app)));
  if (cmd_esc()) return;
  const int parity = pick_one("Parity: ", parity_text, static_cast<int>(std::size(parity_text)));
  if (cmd_esc()) return;
  const int stop_bits = pick_one("Stop bits: ", stopbit_text, static_cast<int>(std::size(stopbit_text)));
  if (cmd_esc()) return;
  scr_puts("Protocol in: Corvel KX supports only ROWA for input. Press RETURN to continue.");
  read_rpts_wait_for_kbhit();
  show_crlf();
  const int protocol_out = pick_one("Protocol out:  ", protocols_text, static_cast<int>(std::size(protocols_text)));
  if (cmd_esc()) return;
  const uint8_t protocols_out = static_cast<uint8_t>(1 << protocol_out);
  show_crlf();
  scr_puts("Set receiver serial port?");
  if (!ask_verify()) {
    set_cmd_esc(1);
    return;
  }
  scr_puts("Change PC serial configuration to match?");
  const int follow = ask_verify();
  if (cmd_esc()) return;
  // A port whose settings belong to a server stays as it is; the receiver
  // is still told its new settings.
  if (follow && !pc_port_set_on_server(&pdef)) {
    change_PC_serial_settings(baud_rate, data_bits, kParityCodes[parity], stop_bits);
  }
  const uint8_t baud = static_cast<uint8_t>(baud_rate);
  cmd_0xBCs(pCmd, 0, baud, baud, static_cast<uint8_t>(data_bits), static_cast<uint8_t>(parity),
            static_cast<uint8_t>(stop_bits), 0, kProtocolsIn, protocols_out, 0);
}

void set_datum(ROWAPKT* pCmd) {
  if (!ask_set("Command: ", pCmd, cmd_0x8E15q)) return;
  const int16_t datum_index = ask_byte("Enter Desired Datum index:  ");
  if (cmd_esc()) return;
  cmd_0x8E15s(pCmd, static_cast<uint8_t>(datum_index));
}

// The UTM builders by the index of `status_string`.
static const CMD_FN utm_builders[3] = {cmd_0x8E19e, cmd_0x8E19d, cmd_0x8E19q};

void set_UTM_status(ROWAPKT* pCmd) {
  scr_puts("Before enabling UTM, set double/single precision with 0x35 command");
  show_crlf();
  const int state = pick_one("Select UTM position state: ", status_string, 3);
  if (cmd_esc()) return;
  utm_builders[state](pCmd);
}

void superpacket_20_control(ROWAPKT* pCmd) {
  const int choice = pick_one("Superpacket output:  ", superpacket_enable, 3);
  if (cmd_esc()) return;
  if (choice == kSuperpacketQuery) {
    cmd_0x8E(pCmd, &kSuperpacket20, 1);
    return;
  }
  const uint8_t data[2] = {kSuperpacket20, static_cast<uint8_t>(choice)};
  cmd_0x8E(pCmd, data, 2);
  // Switching the output gets no answer of its own; the fixes that follow
  // belong in the report window.
  num_replies = 0;
}
