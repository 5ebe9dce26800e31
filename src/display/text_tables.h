#pragma once
// Text tables of the report display, indexed by the protocol code that each
// entry names. The dialogs offer the same lists, and the index chosen there is
// the code sent, so each table is defined once, here.

#include <cstddef>
#include <cstdint>

// Dynamics codes of reports 0x4C and 0xBB.
extern const char* const dyn_text[5];
// Operating (fix) modes of report 0xBB.
extern const char* const pos_fix_text[5];
// DGPS modes of report 0xBB.
extern const char* const dgps_mode_text2[5];
// DGPS modes offered by the DGPS mode and receiver configuration dialogs.
extern const char* const dgps_mode_text[3];
// The first question of the dialogs that either query or set.
extern const char* const req_set_text[2];
// A filter switch: disabled or enabled.
extern const char* const able_text2[2];
// An output or message switched off or on.
extern const char* const toggle_text[2];

// Speed codes of the older port reports (0x3D, 0x8F-03), in the order of
// `st_baud_text_app`: position i holds the code of entry i.
extern const int8_t old_baudnum[10];
// Speeds by speed index, as reported by 0xBC and set by the port dialogs.
extern const char* const st_baud_text_app[10];
// Output protocol codes of the older port reports.
extern const char* const old_output_ch[6];
// Input protocol codes of the older port reports.
extern const char* const old_input_ch[2];
// Parity codes of the older port reports' character format.
extern const char* const old_parity_text[5];
// Receiver port numbers of report 0xBC.
extern const char* const rcvr_port_text[3];
// Data bits codes of report 0xBC.
extern const char* const databit_text_app[4];
// Parity codes of report 0xBC.
extern const char* const parity_text[3];
// Stop bits codes of report 0xBC.
extern const char* const stopbit_text[2];
// Protocol bit numbers of report 0xBC (bit i is 1 shifted left by i).
extern const char* const protocols_text[5];
// NMEA sentences by bit number of the NMEA output mask.
extern const char* const NMEA_list[9];

// Returns entry `code` of `table`, or `fallback` when the code lies past the
// table's end; the one way the displays index a text table.
template <std::size_t N>
const char* table_text(const char* const (&table)[N], unsigned code, const char* fallback) {
  return code < N ? table[code] : fallback;
}
