#pragma once
// ROWA_CMD: the keystroke commands. Three static tables bind a key to the
// command packet it sends, the report expected in reply, a 17-character
// description and the handler that builds the packet (asking for parameters
// where needed); proc_kbd turns one keystroke into a filled packet and arms
// the reply counters.

#include <cstdint>

#include "protocol/packet.h"

// A handler fills `pCmd` for sending (code nonzero) or leaves its code 0; it
// may prompt, raise the abort flag and change num_replies.
using CMD_FN = void (*)(ROWAPKT* pCmd);

// One keystroke command.
struct KB_CMD {
  int8_t kbch;         // the key; 1..26 for Ctrl-A..Ctrl-Z
  uint16_t cmdcode;    // command id (0x8E subcode in the 0x8E table); 0x10 local; 0 end record
  uint16_t replycode;  // 0 none, a report id, or 0x100 + n for report 0x8F-n
  char cmdtext[18];    // 17 characters and a NUL
  CMD_FN cmdfn;        // nullptr for local commands, the end record and the repeat table
};

// Reply indexes: a report id, or 0x100 plus the subcode of a superpacket
// 0x8F; the reply counters are this many, and every reply code indexes them.
inline constexpr int kReplyCount = 512;

// Command code of the keys the dispatcher carries out itself.
inline constexpr uint16_t kLocalCmd = 0x10;
// Menu codes of get_menu: the main table, the repeat table, the 0x8E table.
inline constexpr int16_t kMenuAll = -1;
inline constexpr int16_t kMenuRepeat = -2;
inline constexpr int16_t kMenu8E = 0x8E;

// The number of reply reports the current command provokes; set to 1 before
// each handler runs.
extern int16_t num_replies;

// Points `kb_cmd_list` at the table for `code` (-1, -2 or 0x8E) and returns
// 0; any other code leaves it untouched and returns 1.
int get_menu(int16_t code, const KB_CMD** kb_cmd_list);

// Writes the help screen of the table for `code` at the cursor.
void display_cmds(int16_t code);

// Looks kb_cmd->kbch up in the table for `code`: on a hit copies the record
// into `kb_cmd` and writes the confirmation line; on a miss sets its key to
// Esc and its codes to 0.
void confirm_keystroke(int16_t code, KB_CMD* kb_cmd);

// Shows the help screen for `code`, reads one key and confirms it into
// `kb_cmd`; 1 when no command was chosen (key Esc), else 0.
int menu_cmd_prompt(int16_t code, KB_CMD* kb_cmd);

// Turns keystroke `kbch` into a command packet in `pCmd` (code 0 when
// nothing is to be sent) and arms the expected replies in `reply`.
void proc_kbd(ROWAPKT* pCmd, uint8_t kbch, int16_t* reply);

// Reset, position and time dialogs.
void cold_start(ROWAPKT* pCmd);
void set_initial_ECEF_position(ROWAPKT* pCmd);
void set_altitude(ROWAPKT* pCmd);
void set_initial_lla_position(ROWAPKT* pCmd);
void set_time(ROWAPKT* pCmd);
void set_accurate_ECEF_position(ROWAPKT* pCmd);
void set_accurate_LLA_position(ROWAPKT* pCmd);

// I/O options, data request and DGPS dialogs.
void set_IO_options(ROWAPKT* pCmd);
void request_SV_system_data(ROWAPKT* pCmd);
void request_track_info(ROWAPKT* pCmd);
void set_dgps_mode(ROWAPKT* pCmd);
void request_DGPS_corrections(ROWAPKT* pCmd);

// Filter, NMEA, receiver configuration, port and superpacket dialogs.
void set_pos_filter_operation(ROWAPKT* pCmd);
void set_NMEA_parameters(ROWAPKT* pCmd);
void set_vorlank_rcvr_config(ROWAPKT* pCmd);
void set_rcvr_serial_port_config(ROWAPKT* pCmd);
void set_datum(ROWAPKT* pCmd);
void set_UTM_status(ROWAPKT* pCmd);
void superpacket_20_control(ROWAPKT* pCmd);
