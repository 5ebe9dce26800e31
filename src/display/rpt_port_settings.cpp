// Port, output and power settings as the receiver reports them. Codes past
// the end of a text table show the fallback text given with each lookup.

#include "display/rpt_port_settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "display/text_tables.h"
#include "protocol/unpack.h"

namespace {

// The older port reports carry speed codes of their own; the position of a
// code in `old_baudnum` names its speed.
const char* old_speed_text(uint8_t code) {
  // Searches the whole table for the code and uses its position as the index into
  // st_baud_text_app, so the two tables must stay in step: an entry added to or moved in
  // old_baudnum needs its text at the same position in the other.
  for (std::size_t i = 0; i < std::size(old_baudnum); ++i) {
    if (old_baudnum[i] == code) return st_baud_text_app[i];
  }
  // Reached when no entry holds the code. The window then shows only this word, while the JSON
  // record also keeps the raw code.
  return "undefined";
}

// The two channel reports differ only in their unpacker and title.
struct OLD_PORT_CONFIG {
  // char_format_index packs two settings, data bits in its low two bits and parity above them;
  // stop_bits is a plain count that is shown as it comes.
  uint8_t tx_baud_index, rx_baud_index, char_format_index, stop_bits, tx_mode_index, rx_mode_index;
};
// The derived types add no fields. They exist so that overload resolution can tell the two reports
// apart, while the shared functions take either one as its base.
struct CHAN_A_CONFIG : OLD_PORT_CONFIG {};
struct CHAN_B_CONFIG : OLD_PORT_CONFIG {};

// The unpacker's result is passed on unchanged; as the heartbeat unpack further down shows,
// nonzero means the record was not filled.
int unpack(const ROWAPKT* rpt, CHAN_A_CONFIG* r) {
  return rpt_0x3D(rpt, &r->tx_baud_index, &r->rx_baud_index, &r->char_format_index, &r->stop_bits, &r->tx_mode_index,
                  &r->rx_mode_index);
}

int unpack(const ROWAPKT* rpt, CHAN_B_CONFIG* r) {
  return rpt_0x8F03(rpt, &r->tx_baud_index, &r->rx_baud_index, &r->char_format_index, &r->stop_bits, &r->tx_mode_index,
                    &r->rx_mode_index);
}

// The low two bits, 0 to 3, stand for 5 to 8 data bits. For example, 0x0B has low bits 3, which
// gives 8, and its remaining bits give parity code 2.
int data_bits_of(uint8_t char_format_index) { return (char_format_index & 3) + 5; }

const char* parity_of(uint8_t char_format_index) {
  // Shifting out the data bits leaves 0 to 63, far more than the table covers, so the code is
  // limited before it is used as an index. 0x13 gives 4, the highest code looked up directly; 0x17
  // gives 5 and is shown as 2.
  int parity_code = char_format_index >> 2;
  // Parity codes past the table are shown as code 2, which has no name.
  if (parity_code > 4) parity_code = 2;
  return old_parity_text[parity_code];
}

void old_show_port_config(const OLD_PORT_CONFIG& r) {
  // The receiver's transmit side is looked up in the output table and its receive side in the
  // input table; the two tables are not interchangeable, although both indexes are plain bytes.
  rpt_printf("\n   Transmit speed: %s at %s", table_text(old_output_ch, r.tx_mode_index, "undefined"),
             old_speed_text(r.tx_baud_index));
  rpt_printf("\n   Receive speed: %s at %s", table_text(old_input_ch, r.rx_mode_index, "undefined"),
             old_speed_text(r.rx_baud_index));
  rpt_printf("\n   Character format (bits/char, parity, stop bits): %d-%s-%d", data_bits_of(r.char_format_index),
             parity_of(r.char_format_index), r.stop_bits);
}

void text(const CHAN_A_CONFIG& r) {
  rpt_printf("\nChannel A Configuration");
  old_show_port_config(r);
}

void text(const CHAN_B_CONFIG& r) {
  rpt_printf("\nChannel B Configuration");
  old_show_port_config(r);
}

// Each code is written as a number next to its text, so a reader can still tell apart two unknown
// codes that both read "undefined". The texts come from the same lookups as the window's.
void json_old_port_config(const OLD_PORT_CONFIG& r, JSON_LINE* out) {
  json_uint(out, "tx_baud_index", r.tx_baud_index);
  json_str(out, "tx_baud_text", old_speed_text(r.tx_baud_index));
  json_uint(out, "rx_baud_index", r.rx_baud_index);
  json_str(out, "rx_baud_text", old_speed_text(r.rx_baud_index));
  json_uint(out, "tx_mode_index", r.tx_mode_index);
  json_str(out, "tx_mode_text", table_text(old_output_ch, r.tx_mode_index, "undefined"));
  json_uint(out, "rx_mode_index", r.rx_mode_index);
  json_str(out, "rx_mode_text", table_text(old_input_ch, r.rx_mode_index, "undefined"));
  json_uint(out, "char_format_index", r.char_format_index);
  json_int(out, "data_bits", data_bits_of(r.char_format_index));
  json_str(out, "parity_text", parity_of(r.char_format_index));
  json_uint(out, "stop_bits", r.stop_bits);
}

void json(const CHAN_A_CONFIG& r, JSON_LINE* out) { json_old_port_config(r, out); }
void json(const CHAN_B_CONFIG& r, JSON_LINE* out) { json_old_port_config(r, out); }

// Calls `each` with the `protocols_text` name of each of bits 0 to
// `last_bit` set in `protocols`; returns whether any was.
template <class F>
bool each_protocol(uint8_t protocols, int last_bit, F each) {
  // Records whether a bit was set, not whether its name had any text; show_protocols needs this to
  // choose its fallback.
  bool any = false;
  for (int bit = 0; bit <= last_bit; ++bit) {
    // Bits above last_bit are ignored altogether: with a last bit of 2, a mask of 0x08 calls
    // nothing and the result is false.
    if (protocols & (1 << bit)) {
      each(protocols_text[bit]);
      any = true;
    }
  }
  return any;
}

// Writes "%s " with the name of each protocol bit, or "No known" when none
// of them is set.
void show_protocols(uint8_t protocols, int last_bit) {
  // The lambda prints while the bits are being walked, so the fallback can only follow when
  // nothing was printed before it.
  if (!each_protocol(protocols, last_bit, [](const char* name) { rpt_printf("%s ", name); })) rpt_printf("No known");
}

// The raw mask goes out under `key` and the names under `text_key`. Bits past last_bit therefore
// still show in the number, though not in the array.
void json_protocols(JSON_LINE* out, const char* key, const char* text_key, uint8_t protocols, int last_bit) {
  json_uint(out, key, protocols);
  json_array(out, text_key);
  each_protocol(protocols, last_bit, [out](const char* name) {
    // A bit with an empty name gets no array element. Elements have no key, hence the null
    // pointer.
    if (name[0]) json_label(out, nullptr, name);
  });
  json_close(out);
}

// Both limits are inclusive bit numbers, so input masks are read over bits 0 to 3 and output masks
// over bits 0 to 2. protocols_text needs a name for every bit up to the larger limit.
constexpr int kLastInputProtocol = 3;
constexpr int kLastOutputProtocol = 2;

// The speed, data bit, parity and stop bit fields are table indexes, not quantities: data_bits is
// looked up in databit_text_app rather than printed. flow_control and reserved appear only in the
// JSON record.
struct RCVR_SERIAL_PORT_CONFIG {
  uint8_t port_num, in_baud, out_baud, data_bits, parity, stop_bits, flow_control, protocols_in, protocols_out,
      reserved;
};

// All ten arguments are byte pointers, so the compiler cannot notice two that are swapped; their
// order has to match the unpacker's parameters.
int unpack(const ROWAPKT* rpt, RCVR_SERIAL_PORT_CONFIG* r) {
  return rpt_0xBC(rpt, &r->port_num, &r->in_baud, &r->out_baud, &r->data_bits, &r->parity, &r->stop_bits,
                  &r->flow_control, &r->protocols_in, &r->protocols_out, &r->reserved);
}

// A report names a real port, 0 or 1; "Current Port" is only a choice of
// the query dialog, so the display does not show it.
const char* port_name(uint8_t port_num) { return port_num < 2 ? rcvr_port_text[port_num] : "unknown port number"; }

void text(const RCVR_SERIAL_PORT_CONFIG& r) {
  rpt_printf("\n   RECEIVER serial port %s config:", port_name(r.port_num));
  // Each index has a fallback of its own, so one unknown code spoils only its own part of the line
  // and the text says which setting it was.
  rpt_printf("\n             Input baud %s, Output baud %s, %s - %s - %s",
             table_text(st_baud_text_app, r.in_baud, "unknown input baud rate"),
             table_text(st_baud_text_app, r.out_baud, "unknown output baud rate"),
             table_text(databit_text_app, r.data_bits, "unknown data bits"),
             table_text(parity_text, r.parity, "unknown parity"),
             table_text(stopbit_text, r.stop_bits, "unknown stop bits"));
  rpt_printf("\n             Input protocols: ");
  show_protocols(r.protocols_in, kLastInputProtocol);
  rpt_printf("\n             Output protocols: ");
  show_protocols(r.protocols_out, kLastOutputProtocol);
}

// The lookups repeat the window's tables and fallback words; a change to one of them belongs in
// text() as well, or the two outputs will disagree.
void json(const RCVR_SERIAL_PORT_CONFIG& r, JSON_LINE* out) {
  json_uint(out, "port_num", r.port_num);
  json_str(out, "port_text", port_name(r.port_num));
  json_uint(out, "in_baud", r.in_baud);
  json_str(out, "in_baud_text", table_text(st_baud_text_app, r.in_baud, "unknown input baud rate"));
  json_uint(out, "out_baud", r.out_baud);
  json_str(out, "out_baud_text", table_text(st_baud_text_app, r.out_baud, "unknown output baud rate"));
  json_uint(out, "data_bits", r.data_bits);
  json_str(out, "data_bits_text", table_text(databit_text_app, r.data_bits, "unknown data bits"));
  json_uint(out, "parity", r.parity);
  json_str(out, "parity_text", table_text(parity_text, r.parity, "unknown parity"));
  json_uint(out, "stop_bits", r.stop_bits);
  json_str(out, "stop_bits_text", table_text(stopbit_text, r.stop_bits, "unknown stop bits"));
  json_uint(out, "flow_control", r.flow_control);
  json_protocols(out, "protocols_in", "protocols_in_text", r.protocols_in, kLastInputProtocol);
  json_protocols(out, "protocols_out", "protocols_out_text", r.protocols_out, kLastOutputProtocol);
  json_uint(out, "reserved", r.reserved);
}

// One row describes one bit: `byte` indexes IO_OPTIONS::code and `mask` picks the bit in it. The
// texts carry their own line feed and indentation, which json() strips again.
struct IO_OPTION_LINE {
  uint8_t byte;  // 0 pos_code, 1 vel_code, 2 time_code, 3 aux_code
  uint8_t mask;
  const char* set;
  const char* clear;  // nullptr: no line while the bit is clear
};

const IO_OPTION_LINE io_option_lines[] = {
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

// The codes are kept as an array, not as four named fields, so that an option row can choose its
// byte by index.
struct IO_OPTIONS {
  uint8_t code[4];
};

int unpack(const ROWAPKT* rpt, IO_OPTIONS* r) {
  return rpt_0x55(rpt, &r->code[0], &r->code[1], &r->code[2], &r->code[3]);
}

void text(const IO_OPTIONS& r) {
  // The width pads with a blank, not a zero, so codes 0x12, 0x02, 0x00, 0x08 print as "12 2 0 8".
  rpt_printf("\nI/O Options:%2X%2X%2X%2X", r.code[0], r.code[1], r.code[2], r.code[3]);
  for (const IO_OPTION_LINE& l : io_option_lines) {
    // A pos_code of 0x12 gives the LLA and double precision lines from its set bits, and the two
    // WGS-84 altitude lines from clear bits 0x04 and 0x08. Clear bits 0x01 and 0x20 have no text
    // and give no line.
    const char* text = (r.code[l.byte] & l.mask) ? l.set : l.clear;
    // The text is passed as an argument, so a percent sign in a table row would not be taken for a
    // format.
    if (text) rpt_printf("%s", text);
  }
}

void json(const IO_OPTIONS& r, JSON_LINE* out) {
  // The raw bytes also keep bits that have no row in the option table and so appear in no text.
  json_uint(out, "pos_code", r.code[0]);
  json_uint(out, "vel_code", r.code[1]);
  json_uint(out, "time_code", r.code[2]);
  json_uint(out, "aux_code", r.code[3]);
  // The option lines of the window, without their line feeds and padding.
  json_array(out, "options_text");
  for (const IO_OPTION_LINE& l : io_option_lines) {
    // This is the same choice as in text(), so the array lists the options in the window's order.
    const char* text = (r.code[l.byte] & l.mask) ? l.set : l.clear;
    if (!text) continue;
    while (*text == '\n' || *text == ' ') ++text;
    json_label(out, nullptr, text);
  }
  json_close(out);
}

struct NMEA_PARAMETERS {
  uint8_t subcode, nmea_interval;
  uint32_t nmea_mask;
};

// The mask is the one 32-bit field here; each_sentence reads it one bit per sentence.
int unpack(const ROWAPKT* rpt, NMEA_PARAMETERS* r) {
  return rpt_0x7B(rpt, &r->subcode, &r->nmea_interval, &r->nmea_mask);
}

// Calls `each` with the name of each set bit of the mask, lowest first;
// bits past the sentence list have no name, so their number is given, and
// the setting is still visible.
template <class F>
void each_sentence(uint32_t nmea_mask, F each) {
  // The loop ends once no set bit remains at or above `bit`, so a zero mask calls nothing. The
  // test against 32 has to come first, because shifting a 32-bit value by 32 is undefined.
  for (unsigned bit = 0; bit < 32 && (nmea_mask >> bit) != 0; ++bit) {
    if (!(nmea_mask & (1ul << bit))) continue;
    // The longest name, "bit31", takes six bytes with its terminator. The buffer lasts for one
    // pass of the loop only, so `each` must use the text at once and not keep the pointer.
    char name[8];
    // The list's size decides where names end and numbers begin; adding a sentence to NMEA_list
    // turns its "bitN" into a name without a change here.
    if (bit < std::size(NMEA_list)) {
      each(NMEA_list[bit]);
    } else {
      snprintf(name, sizeof name, "bit%u", bit);
      each(static_cast<const char*>(name));
    }
  }
}

void text(const NMEA_PARAMETERS& r) {
  rpt_printf("\nNMEA output interval: %d", r.nmea_interval);
  // The cast makes the argument match %lX on platforms where uint32_t is not unsigned long. A mask
  // of 5 prints as 0x00000005, followed by entries 0 and 2 of the list.
  rpt_printf("\n   NMEA output mask:  0x%08lX", static_cast<unsigned long>(r.nmea_mask));
  each_sentence(r.nmea_mask, [](const char* name) { rpt_printf(" %s", name); });
}

void json(const NMEA_PARAMETERS& r, JSON_LINE* out) {
  json_uint(out, "subcode", r.subcode);
  json_uint(out, "nmea_interval_s", r.nmea_interval);
  json_uint(out, "nmea_mask", r.nmea_mask);
  json_array(out, "nmea_sentences");
  each_sentence(r.nmea_mask, [out](const char* name) {
    // Listed sentences with an empty name are left out of the array; their bits remain visible in
    // nmea_mask.
    if (name[0]) json_str(out, nullptr, name);
  });
  json_close(out);
}

// Indexed by bit number. The last three bits have no name: the window prints only blanks for them
// and the JSON array skips them, but the number shown with the flags includes them.
const char* const FlagsText[8] = {"ID", "CS", "EC", "FR", "CR", "", "", ""};
// Indexed by sentence code, 0 to 16. The empty entries hold the later names at their codes: 11 is
// "PV" and 16 is "VR".
const char* const HBSentenceText[17] = {"AL", "", "CP", "", "",   "",   "ID", "",  "LN",
                                        "",   "", "PV", "", "ST", "TM", "",   "VR"};

// VehicleID has one byte more than the identifier, as room for the terminator that unpack adds.
struct HEARTBEAT_SETTINGS {
  uint8_t Flags, HeartBeatSentence;
  int16_t TopOfHourOffset, Frequency;
  int8_t VehicleID[5];
};

int unpack(const ROWAPKT* rpt, HEARTBEAT_SETTINGS* r) {
  // A failed unpack returns before the terminator is written, so the record must not be shown when
  // the result is nonzero.
  if (rpt_0x8F40(rpt, &r->Flags, &r->HeartBeatSentence, &r->TopOfHourOffset, &r->Frequency, r->VehicleID)) return 1;
  // The identifier travels as four bytes without a terminator.
  r->VehicleID[4] = 0;
  return 0;
}

void text(const HEARTBEAT_SETTINGS& r) {
  rpt_printf("\nFlags (%d):", r.Flags);
  for (int bit = 0; bit < 8; ++bit) {
    if (r.Flags & (1 << bit)) rpt_printf(" %s ", FlagsText[bit]);
  }
  rpt_printf("\n   Heartbeat Sentence: %s (%d)", table_text(HBSentenceText, r.HeartBeatSentence, "Unknown"),
             r.HeartBeatSentence);
  rpt_printf("\n   Top-of-hour offset %d, Frequency %d ", r.TopOfHourOffset, r.Frequency);
  rpt_printf("\n   VehicleID = ");
  // The length passed is 5, the added terminator included. The cast is needed because the
  // identifier is held as signed bytes.
  rpt_received_text(reinterpret_cast<const uint8_t*>(r.VehicleID), sizeof r.VehicleID);
}

void json(const HEARTBEAT_SETTINGS& r, JSON_LINE* out) {
  json_uint(out, "flags", r.Flags);
  json_array(out, "flags_text");
  for (int bit = 0; bit < 8; ++bit) {
    // The bit test comes first, then the first character of the name; both have to hold for an
    // element to be written.
    if ((r.Flags & (1 << bit)) && FlagsText[bit][0]) json_str(out, nullptr, FlagsText[bit]);
  }
  json_close(out);
  json_uint(out, "heartbeat_sentence", r.HeartBeatSentence);
  json_str(out, "heartbeat_sentence_text", table_text(HBSentenceText, r.HeartBeatSentence, "Unknown"));
  json_int(out, "top_of_hour_offset", r.TopOfHourOffset);
  json_int(out, "frequency", r.Frequency);
  // What the window shows: up to the first 0 byte.
  const uint8_t* id = reinterpret_cast<const uint8_t*>(r.VehicleID);
  // The limit of 4 leaves the added terminator out: four nonzero bytes give length 4, while 'A',
  // 'B', 0, 'C' gives 2.
  json_cp437(out, "vehicle_id", id, strnlen(reinterpret_cast<const char*>(id), 4));
}

// The receiver's 16-bit fields are shown as unsigned numbers of 16 bits.
unsigned as_u16(int16_t v) { return static_cast<uint16_t>(v); }

// Both times are unsigned on display although the fields are signed, so they have to pass through
// as_u16 in text() and json().
struct SHUTDOWN {
  int16_t shutdown_in, shutdown_len;
};

int unpack(const ROWAPKT* rpt, SHUTDOWN* r) { return rpt_0x8F24(rpt, &r->shutdown_in, &r->shutdown_len); }

void text(const SHUTDOWN& r) {
  // Without the conversion a field holding 0xFFFF would be widened as -1 and print as 4294967295
  // instead of 65535.
  rpt_printf("\nTime until shutdown : %2u seconds", as_u16(r.shutdown_in));
  rpt_printf("\nDuration of shutdown: %2u seconds", as_u16(r.shutdown_len));
}

void json(const SHUTDOWN& r, JSON_LINE* out) {
  json_uint(out, "shutdown_in_s", as_u16(r.shutdown_in));
  json_uint(out, "shutdown_len_s", as_u16(r.shutdown_len));
}

struct LP_MODES {
  int16_t mode_mask;
};

int unpack(const ROWAPKT* rpt, LP_MODES* r) { return rpt_0x8F25(rpt, &r->mode_mask); }

// `bit` holds the mask value itself, not a bit number, and is tested against the mode mask
// directly.
struct LP_MODE_LINE {
  uint16_t bit;
  const char* name;
};

// Bit 1 has no name.
const LP_MODE_LINE lp_mode_lines[] = {
    {0x01, "LPSTOP"},
    {0x04, "Scheduled Track"},
    {0x08, "Auto SV Data Collection"},
};

void text(const LP_MODES& r) {
  // A mask of 0x0D prints "0D" and all three named modes. 0x02 changes only the number, since no
  // row matches it.
  rpt_printf("\nLP Modes: %02X", as_u16(r.mode_mask));
  for (const LP_MODE_LINE& l : lp_mode_lines) {
    // A negative mode_mask is sign-extended here, but `bit` has only 16 bits, so the added high
    // bits cannot match.
    if (r.mode_mask & l.bit) rpt_printf("\n    %s", l.name);
  }
}

void json(const LP_MODES& r, JSON_LINE* out) {
  json_uint(out, "mode_mask", as_u16(r.mode_mask));
  json_array(out, "modes_text");
  for (const LP_MODE_LINE& l : lp_mode_lines) {
    if (r.mode_mask & l.bit) json_str(out, nullptr, l.name);
  }
  json_close(out);
}

// The period has 32 bits and the awake time 16, so only the awake time needs as_u16.
struct SCHEDULED_TRACK {
  uint32_t ST_period;
  int16_t ST_awake_time;
};

int unpack(const ROWAPKT* rpt, SCHEDULED_TRACK* r) { return rpt_0x8F27(rpt, &r->ST_period, &r->ST_awake_time); }

void text(const SCHEDULED_TRACK& r) {
  rpt_printf("\nST Period                  : %6lu s", static_cast<unsigned long>(r.ST_period));
  rpt_printf("\nST Awake Time              : %6u s", as_u16(r.ST_awake_time));
}

void json(const SCHEDULED_TRACK& r, JSON_LINE* out) {
  json_uint(out, "st_period_s", r.ST_period);
  json_uint(out, "st_awake_time_s", as_u16(r.ST_awake_time));
}

}  // namespace

// A const object at namespace scope is local to its file by default. The extern declarations in
// the included header are what make these visible to other files, so each definition needs its
// declaration there.
const RPT_KIND show_chan_A_config = report_kind<CHAN_A_CONFIG>("channel_a_configuration");
// The type argument selects the overloads used for the report, so a new report needs its own
// record type with unpack, text and json.
const RPT_KIND rpt_8F03 = report_kind<CHAN_B_CONFIG>("channel_b_configuration");
const RPT_KIND rpt_rcvr_serial_port_config = report_kind<RCVR_SERIAL_PORT_CONFIG>("receiver_port_configuration");
const RPT_KIND rpt_io_opt = report_kind<IO_OPTIONS>("io_options");
const RPT_KIND rpt_nmea_parameters = report_kind<NMEA_PARAMETERS>("nmea_settings");
const RPT_KIND rpt_8F40 = report_kind<HEARTBEAT_SETTINGS>("heartbeat_settings");
const RPT_KIND rpt_8F24 = report_kind<SHUTDOWN>("shutdown");
const RPT_KIND rpt_8F25 = report_kind<LP_MODES>("low_power_modes");
const RPT_KIND rpt_8F27 = report_kind<SCHEDULED_TRACK>("scheduled_track");
