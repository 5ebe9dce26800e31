// The keystroke dispatcher: every key opens a fresh command window, ends a
// repeat query and clears the reply counters before it is carried out. A few
// keys are program functions handled here; every other key is a receiver
// command from the keystroke tables.

#include <cstdlib>
#include <cstring>

#include "control/dispatcher.h"

#include "almanac/transfer.h"
#include "commands/keystrokes.h"
#include "console/log_dialogs.h"
#include "console/pc_port.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "console/line_io.h"
#include "control/main_loop.h"
#include "control/routing.h"
#include "control/sky_session.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "protocol/build.h"
#include "rawlog/rawlog.h"

static constexpr uint8_t kCtrlF = 0x06, kCtrlG = 0x07, kCtrlI = 0x09, kCR = 0x0D, kCtrlW = 0x17, kEsc = 0x1B;
// The receiver switches its port after the command that changed it; the PC
// follows after this pause.
static constexpr uint32_t kPortSwitchPauseMs = 1000;
// The raw command line: an id and up to 19 data bytes.
static constexpr uint8_t kRawCmdBytes = 21;
// Repeat key of the 0x8F-20 fixes, which first have to be switched on.
static constexpr uint16_t kRepeatFixes = 0x120;

// Sends a command the user asked for. While the device is gone, or when it
// takes nothing (a replay), it is not sent: the command's line says so and
// no reply is awaited.
static bool send_user_command(const ROWAPKT* cmd) {
  if (send_packet(cmd) == 0) return true;
  std::memset(reply, 0, sizeof reply);
  if (scr_wherex() > 1) show_crlf();
  if (const char* refusal = serial_not_sent_text()) {
    scr_puts(refusal);
  } else {
    scr_printf("-- not sent: %s is not connected --", serial_device_path(pdef.port));
  }
  scr_clreol();
  return false;
}

static void show_exit_prompt() {
  scr_highvideo();
  show_crlf();
  show_crlf();
  scr_puts("******** Press ESC to exit program; or press any other key to continue *********");
  show_crlf();
  show_crlf();
  scr_normvideo();
}

static void log_to_named_file() {
  if (rowastream) {
    close_file_storage(&rowastream, rowafilename);
  } else {
    rowafiletype = 1;
    open_file_storage(&rowastream, rowafilename);
  }
}

// The time report that answers the request opens the first hourly file.
static void log_hourly(ROWAPKT* cmd) {
  if (rowafiletype == 1 && rowastream) close_file_storage(&rowastream, rowafilename);
  rowafiletype = 2;
  cmd_0x21(cmd);
  send_user_command(cmd);
}

// Settings the port cannot be opened with end the program, as at the start.
static void reopen_port() {
  if (SIO_ERROR error; !initsio(&pdef, &error)) exit(port_failure(&error));
}

// The dialog's prompts keep reports on screen, but the port is not read
// while its settings may be replaced.
static void set_pc_port() {
  if (pc_port_set_on_server(&pdef)) return;
  serial_port_hold = 1;
  if (set_buf_serial_port(&pdef) == 0) reopen_port();
  serial_port_hold = 0;
}

static void choose_repeat(ROWAPKT* cmd) {
  KB_CMD kb_cmd;
  menu_cmd_prompt(kMenuRepeat, &kb_cmd);
  if (kb_cmd.kbch == kEsc) return;
  repeat_report_code = static_cast<int16_t>(kb_cmd.replycode);
  if (repeat_report_code == kRepeatFixes) {
    cmd_0x35s(cmd, 0x20, 0, 0, 0);
    send_user_command(cmd);
  }
}

static void transfer_almanac(const char* question, int (*transfer)(), const char* failure) {
  scr_puts(question);
  scr_clreol();
  if (ask_verify_nocmdcrlf() && transfer() == 0) {
    show_crlf();
    scr_puts(failure);
  }
}

static void send_raw_command(ROWAPKT* cmd) {
  uint8_t bytes[kRawCmdBytes];
  const uint8_t n = ask_hex_string("ROWA command string (ID, then 0-19 data bytes in Hex): ", bytes, kRawCmdBytes);
  if (cmd_esc()) return;
  cmd_0xxx(cmd, bytes[0], bytes + 1, static_cast<uint8_t>(n - 1));
  send_user_command(cmd);
}

static void help_menu() {
  KB_CMD kb_cmd;
  menu_cmd_prompt(kMenuAll, &kb_cmd);
  if (kb_cmd.kbch == kEsc) return;
  switch_window(0);
  // The main loop opens the view on S itself; do_command cannot, since it
  // also receives the scan code of an extended key (83 is an S).
  if (kb_cmd.kbch == kSkyViewKey) {
    sky_view_run();
    return;
  }
  do_command(static_cast<uint8_t>(kb_cmd.kbch));
}

static void show_version() {
  scr_printf("ROWATERM part number: %s", "60418");
  show_crlf();
  scr_printf("ROWATERM version:     %s", "1.03  13 May 2002");
}

// The receiver switches its port after the command; the PC follows a second
// later. Bytes that arrived meanwhile are discarded by the reopen.
static void follow_receiver_port() {
  clock_sleep_ms(kPortSwitchPauseMs);
  pc_change_com = 0;
  serial_port_hold = 1;
  pdef.baud_code = pc_baud_rate;
  pdef.databits = pc_data_bits;
  pdef.parity_code = pc_parity;
  pdef.stopbits = pc_stop_bits;
  reopen_port();
  serial_port_hold = 0;
}

static void receiver_command(ROWAPKT* cmd, uint8_t kbch) {
  proc_kbd(cmd, kbch, reply);
  // A port change that never reached the receiver is not followed.
  if (cmd->code != 0 && !send_user_command(cmd)) pc_change_com = 0;
  if (pc_change_com) follow_receiver_port();
}

void do_command(uint8_t kbch) {
  repeat_report_code = 0;
  std::memset(reply, 0, sizeof reply);
  new_cmd_window();

  ROWAPKT cmd = {};
  switch (kbch) {
    case kCtrlF:
      log_to_named_file();
      break;
    case kCtrlG:
      log_hourly(&cmd);
      break;
    case kCtrlI:
      set_pc_port();
      break;
    case kCR:
      break;
    case kCtrlW:
      choose_repeat(&cmd);
      break;
    case kEsc:
      show_exit_prompt();
      break;
    case '!':
      transfer_almanac("Transfer GPSALM.DAT from rcvr to PC?", almgetb, "Storage aborted");
      break;
    case '@':
      transfer_almanac("Transfer GPSALM.DAT from PC to rcvr?", almputb, "Loading aborted");
      break;
    case '%':
      send_raw_command(&cmd);
      break;
    case '?':
      help_menu();
      break;
    case 'V':
      show_version();
      break;
    default:
      receiver_command(&cmd, kbch);
      break;
  }
  switch_window(0);
}
