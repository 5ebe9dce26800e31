// The keystroke command tables. Each ends with the end record (command code
// 0), which every scan stops at; the rows stand in the order the help screen
// lists them, the local commands first.

#include "commands/keystrokes.h"
#include "protocol/build.h"

// Holds the keystroke tables as compile-time constants and hands out a pointer to the one that a
// menu code names. The help screen lists the rows; for a typed key, the matching row is copied,
// its handler builds the packet and its reply code selects the counter to arm. The table checks
// run during compilation, so a malformed row stops the build instead of misleading a scan.
static constexpr int kAllCapacity = 60;
static constexpr int k8ECapacity = 11;
static constexpr int kRepeatCapacity = 10;

// Carries a full 17-character text because the soundness check measures this record too.
static constexpr KB_CMD kEndRecord = {0, 0, 0, "end record       ", nullptr};

// Control keys are stored as their codes 1 to 26.
static constexpr int8_t ctrl(char c) { return static_cast<int8_t>(c - '@'); }

// A scan takes the first row whose key matches, so a repeated key would hide the later row; case
// counts, as with 's' and 'S'. proc_kbd opens the 0x8E menu on '=' before any lookup here.
static constexpr KB_CMD kb_all_cmd[kAllCapacity] = {
    {'V', kLocalCmd, 0, "show rowaterm ver", nullptr},
    {ctrl('W'), kLocalCmd, 0, "repeat command   ", nullptr},
    {ctrl('F'), kLocalCmd, 0, "log ROWA to file ", nullptr},
    {ctrl('G'), kLocalCmd, 0, "log ROWA hourly  ", nullptr},
    {'%', kLocalCmd, 0, "ROWA cmd string  ", nullptr},
    {'!', kLocalCmd, 0, "download almanac ", nullptr},
    {'@', kLocalCmd, 0, "upload almanac   ", nullptr},
    {ctrl('I'), kLocalCmd, 0, "set PC serial prt", nullptr},
    {'=', kLocalCmd, 0, "Superpkt 8Eh menu", nullptr},
    {'S', kLocalCmd, 0, "show sky view    ", nullptr},
    {ctrl('K'), 0x1E, 0x45, "clear battery RAM", cold_start},
    {'v', 0x1F, 0x45, "show S/W version ", cmd_0x1F},
    {'t', 0x21, 0x41, "show time        ", cmd_0x21},
    {'i', 0x23, 0, "input XYZ pos    ", set_initial_ECEF_position},
    {'M', 0x24, 0x6D, "show 2D/3D mode  ", cmd_0x24},
    {ctrl('R'), 0x25, 0x45, "reset receiver   ", cmd_0x25},
    {'h', 0x26, 0x46, "receiver health  ", cmd_0x26},
    {'s', 0x27, 0x47, "show sig levels  ", cmd_0x27},
    {ctrl('A'), 0x2A, 0x4A, "altitude for 2-D ", set_altitude},
    {'I', 0x2B, 0, "input LLA pos    ", set_initial_lla_position},
    {'o', 0x2D, 0x4D, "show osc offset  ", cmd_0x2D},
    {'T', 0x2E, 0x4E, "set time from PC ", set_time},
    {'b', 0x31, 0, "set acc ECEF pos ", set_accurate_ECEF_position},
    {'B', 0x32, 0, "set acc LLA pos  ", set_accurate_LLA_position},
    {'O', 0x35, 0x55, "set  I/O options ", set_IO_options},
    {'w', 0x37, 0x57, "show last fix    ", cmd_0x37},
    {'$', 0x38, 0x58, "receive SV data  ", request_SV_system_data},
    {'>', 0x3C, 0x5C, "show track status", request_track_info},
    {'D', 0x62, 0x82, "*set DGPS mode   ", set_dgps_mode},
    {'/', 0x65, 0x85, "show DGPS info   ", request_DGPS_corrections},
    {'l', 0x70, 0x70, "filter control   ", set_pos_filter_operation},
    {'q', 0x7A, 0x7B, "NMEA output cntrl", set_NMEA_parameters},
    {'p', 0xBB, 0xBB, "rcvr configure   ", set_vorlank_rcvr_config},
    {'U', 0xBC, 0xBC, "port configure   ", set_rcvr_serial_port_config},
    kEndRecord,
};

// Each reply code is 0x100 plus the subcode: 0x15 pairs with 0x115, shown while waiting as
// 0x8F-15.
static constexpr KB_CMD kb_8e_cmd[k8ECapacity] = {
    {'d', 0x15, 0x115, "Datum Index      ", set_datum},
    {'f', 0x19, 0x119, "UTM Control      ", set_UTM_status},
    {'p', 0x20, 0x120, "Std PosVel spkt  ", superpacket_20_control},
    {'s', 0x26, 0x126, "Save to NV Memory", cmd_0x8E26s},
    kEndRecord,
};

// Rows have no handler, so they supply only codes and text.
static constexpr KB_CMD kb_repeat_cmd[kRepeatCapacity] = {
    {'t', 0x21, 0x41, "show time        ", nullptr},
    {'o', 0x2D, 0x4D, "show osc offset  ", nullptr},
    {'s', 0x27, 0x47, "show sig levels  ", nullptr},
    {'>', 0x3C, 0x5C, "show track status", nullptr},
    {'/', 0x65, 0x85, "show DGPS info   ", nullptr},
    {'=', 0x120, 0x120, "Pos/Vel fixes    ", nullptr},
    kEndRecord,
};

// A table is sound when an end record lies within its capacity, every text
// before it is 17 characters long and every reply code indexes the reply
// counters; the scans rely on all three.
static constexpr bool well_formed(const KB_CMD* t, int capacity) {
  for (int i = 0; i < capacity; ++i) {
    // Stopping at 18 keeps the read inside cmdtext even without a NUL.
    int len = 0;
    while (len < 18 && t[i].cmdtext[len] != '\0') ++len;
    // Tested before the end code, so a forgotten end record fails: the zero-filled rows after the
    // last entry have code 0 but a text of length 0. The reply limit matters because proc_kbd
    // writes reply[replycode] unchecked.
    if (len != 17 || t[i].replycode >= kReplyCount) return false;
    if (t[i].cmdcode == 0) return true;
  }
  // All rows were used without reaching an end record.
  return false;
}
static_assert(well_formed(kb_all_cmd, kAllCapacity));
static_assert(well_formed(kb_8e_cmd, k8ECapacity));
static_assert(well_formed(kb_repeat_cmd, kRepeatCapacity));

int get_menu(int16_t code, const KB_CMD** kb_cmd_list) {
  switch (code) {
    case kMenuAll:
      *kb_cmd_list = kb_all_cmd;
      return 0;
    case kMenuRepeat:
      *kb_cmd_list = kb_repeat_cmd;
      return 0;
    case kMenu8E:
      *kb_cmd_list = kb_8e_cmd;
      return 0;
    default:
      // display_cmds then prints nothing, and confirm_keystroke treats the key as unknown.
      return 1;
  }
}
