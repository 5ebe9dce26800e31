// Port, output and power settings as the receiver reports them. Codes past
// the end of a text table show the fallback text given with each lookup.

#include "display/rpt_port_settings.h"

#include <cstddef>
#include <iterator>

#include "display/formatter.h"
#include "display/text_tables.h"
#include "protocol/parser.h"

// The older port reports carry speed codes of their own; the position of a
// code in `old_baudnum` names its speed.
static const char* old_speed_text(uint8_t code) {
  for (std::size_t i = 0; i < std::size(old_baudnum); ++i) {
    if (old_baudnum[i] == code) return st_baud_text_app[i];
  }
  return "undefined";
}

static void old_show_port_config(uint8_t tx_baud_index, uint8_t rx_baud_index, uint8_t char_format_index,
                                 uint8_t stop_bits, uint8_t tx_mode_index, uint8_t rx_mode_index) {
  rpt_printf("\n   Transmit speed: %s at %s", table_text(old_output_ch, tx_mode_index, "undefined"),
             old_speed_text(tx_baud_index));
  rpt_printf("\n   Receive speed: %s at %s", table_text(old_input_ch, rx_mode_index, "undefined"),
             old_speed_text(rx_baud_index));
  const int data_bits = (char_format_index & 3) + 5;
  int parity_code = char_format_index >> 2;
  // Parity codes past the table are shown as code 2, which has no name.
  if (parity_code > 4) parity_code = 2;
  rpt_printf("\n   Character format (bits/char, parity, stop bits): %d-%s-%d", data_bits,
             old_parity_text[parity_code], stop_bits);
}

// The two channel reports differ only in their unpacker and title.
typedef int (*OLD_PORT_UNPACKER)(const ROWAPKT* rpt, uint8_t* tx_baud_index, uint8_t* rx_baud_index,
                                 uint8_t* char_format_index, uint8_t* stop_bits, uint8_t* tx_mode_index,
                                 uint8_t* rx_mode_index);

static void show_old_channel(const ROWAPKT* rpt, OLD_PORT_UNPACKER unpack, const char* title) {
  uint8_t tx_baud_index, rx_baud_index, char_format_index, stop_bits, tx_mode_index, rx_mode_index;
  if (unpack(rpt, &tx_baud_index, &rx_baud_index, &char_format_index, &stop_bits, &tx_mode_index, &rx_mode_index)) {
    parsed = 2;
    return;
  }
  rpt_printf("%s", title);
  old_show_port_config(tx_baud_index, rx_baud_index, char_format_index, stop_bits, tx_mode_index, rx_mode_index);
}

void show_chan_A_config(const ROWAPKT* rpt) { show_old_channel(rpt, rpt_0x3D, "\nChannel A Configuration"); }

void rpt_8F03(const ROWAPKT* rpt) { show_old_channel(rpt, rpt_0x8F03, "\nChannel B Configuration"); }

// Writes "%s " with the `protocols_text` name of each of bits 0 to
// `last_bit` set in `protocols`, or "No known" when none of them is set.
static void show_protocols(uint8_t protocols, int last_bit) {
  bool any = false;
  for (int bit = 0; bit <= last_bit; ++bit) {
    if (protocols & (1 << bit)) {
      rpt_printf("%s ", protocols_text[bit]);
      any = true;
    }
  }
  if (!any) rpt_printf("No known");
}

void rpt_rcvr_serial_port_config(const ROWAPKT* rpt) {
  uint8_t port_num, in_baud, out_baud, data_bits, parity, stop_bits, flow_control, protocols_in, protocols_out,
      reserved;
  if (rpt_0xBC(rpt, &port_num, &in_baud, &out_baud, &data_bits, &parity, &stop_bits, &flow_control, &protocols_in,
               &protocols_out, &reserved)) {
    parsed = 2;
    return;
  }
  // A report names a real port, 0 or 1; "Current Port" is only a choice of
  // the query dialog, so the display does not show it.
  rpt_printf("\n   RECEIVER serial port %s config:", port_num < 2 ? rcvr_port_text[port_num] : "unknown port number");
  rpt_printf("\n             Input baud %s, Output baud %s, %s - %s - %s",
             table_text(st_baud_text_app, in_baud, "unknown input baud rate"),
             table_text(st_baud_text_app, out_baud, "unknown output baud rate"),
             table_text(databit_text_app, data_bits, "unknown data bits"),
             table_text(parity_text, parity, "unknown parity"), table_text(stopbit_text, stop_bits, "unknown stop bits"));
  rpt_printf("\n             Input protocols: ");
  show_protocols(protocols_in, 3);
  rpt_printf("\n             Output protocols: ");
  show_protocols(protocols_out, 2);
}

struct IO_OPTION_LINE {
  uint8_t byte;  // 0 pos_code, 1 vel_code, 2 time_code, 3 aux_code
  uint8_t mask;
  const char* set;
  const char* clear;  // nullptr: no line while the bit is clear
};

static const IO_OPTION_LINE io_option_lines[] = {
    {0, 0x01, "\n    ECEF XYZ position output", nullptr},
    {0, 0x02, "\n    LLA position output", nullptr},
    {0, 0x04, "\n    MSL altitude output (Geoid height) ", "\n    WGS-84 altitude output"},
    {0, 0x08, "\n    MSL altitude input", "\n    WGS-84 altitude input"},
    {0, 0x10, "\n    Double precision", "\n    Single precision"},
    {0, 0x20, "\n    All Enabled Superpackets", nullptr},
    {1, 0x01, "\n    ECEF XYZ velocity output", nullptr},
    {1, 0x02, "\n    ENU velocity output", nullptr},
    {2, 0x01, "\n    Time tags in UTC", "\n    Time tags in GPS time"},
    {2, 0x02, "\n    Fixes delayed to integer seconds", nullptr},
    {2, 0x04, "\n    Fixes sent only on request", nullptr},
    {2, 0x08, "\n    Synchronized measurements", nullptr},
    {2, 0x10, "\n    Minimize measurement propagation", nullptr},
    {3, 0x01, "\n    Raw measurement output", nullptr},
    {3, 0x02, "\n    Code-phase smoothed before output", nullptr},
    {3, 0x04, "\n    Additional fix status", nullptr},
    {3, 0x08, "\n    Signal Strength Output as dBHz", "\n    Signal Strength Output as AMU"},
};

void rpt_io_opt(const ROWAPKT* rpt) {
  uint8_t code[4];
  if (rpt_0x55(rpt, &code[0], &code[1], &code[2], &code[3])) {
    parsed = 2;
    return;
  }
  rpt_printf("\nI/O Options:%2X%2X%2X%2X", code[0], code[1], code[2], code[3]);
  for (const IO_OPTION_LINE& l : io_option_lines) {
    const char* text = (code[l.byte] & l.mask) ? l.set : l.clear;
    if (text) rpt_printf("%s", text);
  }
}

void rpt_nmea_parameters(const ROWAPKT* rpt) {
  uint8_t subcode, nmea_interval;
  uint32_t nmea_mask;
  if (rpt_0x7B(rpt, &subcode, &nmea_interval, &nmea_mask)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nNMEA output interval: %d", nmea_interval);
  rpt_printf("\n   NMEA output mask:  0x%08lX", static_cast<unsigned long>(nmea_mask));
  for (unsigned bit = 0; bit < 32 && (nmea_mask >> bit) != 0; ++bit) {
    if (!(nmea_mask & (1ul << bit))) continue;
    // Bits past the sentence list have no name; their number is shown so
    // the setting is still visible.
    if (bit < std::size(NMEA_list)) {
      rpt_printf(" %s", NMEA_list[bit]);
    } else {
      rpt_printf(" bit%u", bit);
    }
  }
}

void rpt_8F40(const ROWAPKT* rpt) {
  static const char* const FlagsText[8] = {"ID", "CS", "EC", "FR", "CR", "", "", ""};
  static const char* const HBSentenceText[17] = {"AL", "", "CP", "", "", "", "ID", "", "LN",
                                                 "",   "", "PV", "", "ST", "TM", "", "VR"};
  uint8_t Flags, HeartBeatSentence;
  int16_t TopOfHourOffset, Frequency;
  int8_t VehicleID[5];
  if (rpt_0x8F40(rpt, &Flags, &HeartBeatSentence, &TopOfHourOffset, &Frequency, VehicleID)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nFlags (%d):", Flags);
  for (int bit = 0; bit < 8; ++bit) {
    if (Flags & (1 << bit)) rpt_printf(" %s ", FlagsText[bit]);
  }
  rpt_printf("\n   Heartbeat Sentence: %s (%d)", table_text(HBSentenceText, HeartBeatSentence, "Unknown"),
             HeartBeatSentence);
  rpt_printf("\n   Top-of-hour offset %d, Frequency %d ", TopOfHourOffset, Frequency);
  // The identifier travels as four bytes without a terminator.
  VehicleID[4] = 0;
  rpt_printf("\n   VehicleID = %s", reinterpret_cast<const char*>(VehicleID));
}

// The receiver's 16-bit fields are shown as unsigned numbers of 16 bits.
static unsigned as_u16(int16_t v) { return static_cast<uint16_t>(v); }

void rpt_8F24(const ROWAPKT* rpt) {
  int16_t shutdown_in, shutdown_len;
  if (rpt_0x8F24(rpt, &shutdown_in, &shutdown_len)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nTime until shutdown : %2u seconds", as_u16(shutdown_in));
  rpt_printf("\nDuration of shutdown: %2u seconds", as_u16(shutdown_len));
}

void rpt_8F25(const ROWAPKT* rpt) {
  int16_t mode_mask;
  if (rpt_0x8F25(rpt, &mode_mask)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nLP Modes: %02X", as_u16(mode_mask));
  if (mode_mask & 0x01) rpt_printf("\n    LPSTOP");
  if (mode_mask & 0x04) rpt_printf("\n    Scheduled Track");
  if (mode_mask & 0x08) rpt_printf("\n    Auto SV Data Collection");
}

void rpt_8F27(const ROWAPKT* rpt) {
  uint32_t ST_period;
  int16_t ST_awake_time;
  if (rpt_0x8F27(rpt, &ST_period, &ST_awake_time)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nST Period                  : %6lu s", static_cast<unsigned long>(ST_period));
  rpt_printf("\nST Awake Time              : %6u s", as_u16(ST_awake_time));
}
