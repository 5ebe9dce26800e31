/*
 * Checks the display text of reports about ports and output: channel and serial port setup, I/O
 * options, NMEA sentences, heartbeat messages and power management. As each case is a report with
 * its exact text, blanks count, including those left by codes or bits whose name is empty. Small
 * builders lay out the bytes in wire order, and the text functions wrap the varying parts in the
 * fixed wording. Besides ordinary values, the cases try the last code of a table, the first ones
 * past it, unnamed bits and reports of the wrong length.
 */
#include <gtest/gtest.h>

#include <string>

#include "report_runs.h"

using namespace report_runs;

namespace {

// The six channel bytes in wire order: transmit and receive speed codes,
// character format, stop bits (7 is one), transmit and receive protocols.
REPORT chan_a(uint8_t tx, uint8_t rx, uint8_t format, uint8_t stop, uint8_t tx_mode, uint8_t rx_mode) {
  return report(0x3D, {tx, rx, format, stop, tx_mode, rx_mode});
}

// Channel A and channel B share this wording, so one function serves both packet types.
std::string chan_text(const char* channel, const char* tx, const char* rx, const char* format) {
  return std::string(channel) + " Configuration\n   Transmit speed: " + tx + "\n   Receive speed: " + rx +
         "\n   Character format (bits/char, parity, stop bits): " + format;
}

// The low two bits of the format byte give the character length, from 5 for 0 to 8 for 3, and the
// bits above them give the parity. 0x13 is 3 and 4, so 8-NONE; 0x07 is 3 and 1, so 8-ODD. Transmit
// and receive protocols have separate tables: code 1 is "No output" for one and RTCM for the
// other. Some speed codes within the table, such as 0 and 4, have an empty name, whereas 2 and 255
// read "undefined". Channel B carries the same six bytes after subcode 0x03 of packet 0x8F.
TEST(PortSettingsDisplays, OlderChannelConfiguration) {
  expect_texts({
      {"channel A", chan_a(11, 9, 0x13, 7, 0, 1),
       chan_text("Channel A", "ROWA at 9600", "RTCM (6 bit) at 4800", "8-NONE-1")},
      {"fastest codes", chan_a(28, 12, 0x01, 8, 5, 0),
       chan_text("Channel A", "NMEA 0183 at 19200", "ROWA at 38400", "6-EVEN-2")},
      {"code in no position", chan_a(2, 0, 0x07, 7, 1, 0),
       chan_text("Channel A", "No output at undefined", "ROWA at ", "8-ODD-1")},
      {"code without a speed", chan_a(4, 255, 0x0C, 7, 2, 0),
       chan_text("Channel A", " at ", "ROWA at undefined", "5--1")},
      {"protocols past the tables", chan_a(11, 11, 0x10, 7, 6, 2),
       chan_text("Channel A", "undefined at 9600", "undefined at 9600", "5-NONE-1")},
      // Parity codes above 4 are shown as code 2, which has no name.
      {"parity code 6", chan_a(11, 11, 0x18, 7, 0, 0), chan_text("Channel A", "ROWA at 9600", "ROWA at 9600", "5--1")},
      {"parity code 63", chan_a(11, 11, 0xFF, 7, 0, 0), chan_text("Channel A", "ROWA at 9600", "ROWA at 9600", "8--1")},
      {"channel A short", report(0x3D, {11, 9, 0x13, 7, 0}),
       "ROWA report packet ID 3Dh, length 5: Bad length\n 0B 09 13 07 00"},
      {"channel B", report(0x8F, {0x03, 9, 11, 0x03, 7, 0, 0}),
       chan_text("Channel B", "ROWA at 4800", "ROWA at 9600", "8-EVEN-1")},
      {"channel B short", report(0x8F, {0x03, 9, 11, 0x03, 7, 0}),
       "ROWA report packet ID 8Fh, length 6: Bad length\n 03 09 0B 03 07 00"},
  });
}

// Port, input and output speed, data bits, parity, stop bits, flow control,
// input and output protocols, reserved.
REPORT port(uint8_t num, uint8_t in, uint8_t out, uint8_t bits, uint8_t parity, uint8_t stop, uint8_t proto_in,
            uint8_t proto_out) {
  // Flow control is fixed at 0 between the stop bits and the protocols, and the reserved byte
  // closes the ten.
  return report(0xBC, {num, in, out, bits, parity, stop, 0, proto_in, proto_out, 0});
}

std::string port_text(const char* port, const char* line, const char* in, const char* out) {
  return std::string("   RECEIVER serial port ") + port + " config:\n             " + line +
         "\n             Input protocols: " + in + "\n             Output protocols: " + out;
}

// The codes differ from those of the older channel report: speed 7 is 9600 here, and parity 0 is
// NONE rather than EVEN. Protocols are bit masks. 0x06 names two of them, and 0x03 starts with a
// lone blank because bit 0 has an empty name. Bit 3 has an empty name on the input side but is
// past the output list, so 0x08 gives a blank for input and "No known" for output.
TEST(PortSettingsDisplays, ReceiverSerialPort) {
  expect_texts({
      // Each protocol name is "%s " of a text that ends in a blank itself.
      {"port 1", port(0, 7, 7, 3, 0, 0, 0x02, 0x04),
       port_text("Port 1", "Input baud 9600, Output baud 9600, 8 - NONE - 1", "ROWA  ", "NMEA  ")},
      {"port 2", port(1, 6, 9, 3, 2, 1, 0x06, 0x03),
       port_text("Port 2", "Input baud 4800, Output baud 38400, 8 - EVEN - 2", "ROWA  NMEA  ", " ROWA  ")},
      {"current port is not a report's", port(2, 8, 0, 0, 1, 0, 0, 0x08),
       port_text("unknown port number",
                 "Input baud 19200, Output baud , "
                 " - ODD - 1",
                 "No known", "No known")},
      {"codes past the tables", port(0, 10, 12, 4, 3, 2, 0x08, 0xF8),
       port_text("Port 1",
                 "Input baud unknown input baud rate, Output baud unknown output baud rate, unknown data bits - "
                 "unknown parity - unknown stop bits",
                 " ", "No known")},
      {"short", report(0xBC, {0, 7, 7, 3, 0, 0, 0, 2, 4}),
       "ROWA report packet ID BCh, length 9: Bad length\n 00 07 07 03 00 00 00 02 04"},
  });
}

// With every bit clear five lines remain, since those settings have a text for either state; the
// other options add a line only when set. The four bytes are printed in hex, padded with a blank
// to two places and with nothing between them, so 3F 03 1F 0F becomes "3F 31F F".
TEST(PortSettingsDisplays, IoOptions) {
  expect_texts({
      {"all bytes 0", report(0x55, {0, 0, 0, 0}),
       "I/O Options: 0 0 0 0"
       "\n    WGS-84 altitude output"
       "\n    WGS-84 altitude input"
       "\n    Single precision"
       "\n    Time tags in GPS time"
       "\n    Signal Strength Output as AMU"},
      {"every option", report(0x55, {0x3F, 0x03, 0x1F, 0x0F}),
       "I/O Options:3F 31F F"
       "\n    ECEF XYZ position output"
       "\n    LLA position output"
       "\n    MSL altitude output (Geoid height) "
       "\n    MSL altitude input"
       "\n    Double precision"
       "\n    All Enabled Superpackets"
       "\n    ECEF XYZ velocity output"
       "\n    ENU velocity output"
       "\n    Time tags in UTC"
       "\n    Fixes delayed to integer seconds"
       "\n    Fixes sent only on request"
       "\n    Synchronized measurements"
       "\n    Minimize measurement propagation"
       "\n    Raw measurement output"
       "\n    Code-phase smoothed before output"
       "\n    Additional fix status"
       "\n    Signal Strength Output as dBHz"},
      // Bits without a line show only in the hex values.
      {"other bits", report(0x55, {0xC0, 0xFC, 0xE0, 0xF0}),
       "I/O Options:C0FCE0F0"
       "\n    WGS-84 altitude output"
       "\n    WGS-84 altitude input"
       "\n    Single precision"
       "\n    Time tags in GPS time"
       "\n    Signal Strength Output as AMU"},
      {"short", report(0x55, {0, 0, 0}), "ROWA report packet ID 55h, length 3: Bad length\n 00 00 00"},
  });
}

// The mask is sent high byte first, as the dump 00 00 01 05 of the refused subcode shows. The
// whole report is six bytes.
REPORT nmea(uint8_t subcode, uint8_t interval, uint32_t mask) { return report(0x7B, {subcode, interval}).u32(mask); }

// Bit n selects entry n of the sentence list: 0x105 has bits 0, 2 and 8, so GGA, VTG and RMC. Each
// set bit prints a blank and its name. Bits 6 and 7 have empty names, which leaves two blanks for
// 0xC0 and three before RMC when every bit is on. The other subcode is refused even though its
// length is right.
TEST(PortSettingsDisplays, NmeaParameters) {
  const std::string interval5 = "NMEA output interval: 5\n   NMEA output mask:  0x";
  expect_texts({
      {"GGA VTG RMC", nmea(0, 5, 0x105), interval5 + "00000105 GGA VTG RMC"},
      {"every named sentence", nmea(0, 5, 0x13F), interval5 + "0000013F GGA GLL VTG GSV GSA ZDA RMC"},
      {"unnamed bits 6 and 7", nmea(0, 5, 0xC0), interval5 + "000000C0  "},
      {"nothing on", nmea(0, 1, 0), "NMEA output interval: 1\n   NMEA output mask:  0x00000000"},
      // Bits past the sentence list are shown by number.
      {"bits 9 to 31", nmea(0, 5, 0x80000201), interval5 + "80000201 GGA bit9 bit31"},
      {"every bit", nmea(0, 255, 0xFFFFFFFF),
       "NMEA output interval: 255\n   NMEA output mask:  0xFFFFFFFF GGA GLL VTG GSV GSA ZDA   RMC bit9 bit10 bit11 "
       "bit12 bit13 bit14 bit15 bit16 bit17 bit18 bit19 bit20 bit21 bit22 bit23 bit24 bit25 bit26 bit27 bit28 "
       "bit29 bit30 bit31"},
      {"other subcode", nmea(1, 5, 0x105), "ROWA report packet ID 7Bh, length 6: Bad length\n 01 05 00 00 01 05"},
      {"short", report(0x7B, {0, 5, 0, 0, 1}), "ROWA report packet ID 7Bh, length 5: Bad length\n 00 05 00 00 01"},
  });
}

// The array reference accepts a literal of exactly four characters plus its NUL, and keeps one
// with a NUL inside, such as "A\0BC", whole; a plain pointer would lose the length. The report
// comes to 11 bytes.
REPORT heartbeat(uint8_t flags, uint8_t sentence, int16_t offset, int16_t frequency, const char (&id)[5]) {
  return report(0x8F, {0x40, flags, sentence})
      .i16(offset)
      .i16(frequency)
      .u8(static_cast<uint8_t>(id[0]))
      .u8(static_cast<uint8_t>(id[1]))
      .u8(static_cast<uint8_t>(id[2]))
      .u8(static_cast<uint8_t>(id[3]));
}

// Each set flag prints its name with a blank on both sides: 0x11 has bits 0 and 4, so ID and CR.
// Bits 5 to 7 have empty names and leave two blanks each, which is why 0xFF ends in seven.
// Sentence 16 is the last in the list, and 17 and 20 read "Unknown", while sentence 1 is in the
// list without a name. The vehicle ID ends at its first NUL, so only the A of "A\0BC" is shown.
TEST(PortSettingsDisplays, HeartbeatSettings) {
  expect_texts({
      {"ID and CR", heartbeat(0x11, 11, 30, 5, "VH01"),
       "Flags (17): ID  CR "
       "\n   Heartbeat Sentence: PV (11)"
       "\n   Top-of-hour offset 30, Frequency 5 "
       "\n   VehicleID = VH01"},
      {"every flag", heartbeat(0xFF, 16, -15, 600, "ABCD"),
       "Flags (255): ID  CS  EC  FR  CR       "
       "\n   Heartbeat Sentence: VR (16)"
       "\n   Top-of-hour offset -15, Frequency 600 "
       "\n   VehicleID = ABCD"},
      {"no flags, unnamed sentence", heartbeat(0, 1, 0, 0, "A\0BC"),
       "Flags (0):"
       "\n   Heartbeat Sentence:  (1)"
       "\n   Top-of-hour offset 0, Frequency 0 "
       "\n   VehicleID = A"},
      {"sentence 17", heartbeat(0x01, 17, 0, 0, "WXYZ"),
       "Flags (1): ID "
       "\n   Heartbeat Sentence: Unknown (17)"
       "\n   Top-of-hour offset 0, Frequency 0 "
       "\n   VehicleID = WXYZ"},
      {"sentence 20", heartbeat(0x01, 20, 0, 0, "WXYZ"),
       "Flags (1): ID "
       "\n   Heartbeat Sentence: Unknown (20)"
       "\n   Top-of-hour offset 0, Frequency 0 "
       "\n   VehicleID = WXYZ"},
      {"first sentence", heartbeat(0x04, 0, 0, 0, "WXYZ"),
       "Flags (4): EC "
       "\n   Heartbeat Sentence: AL (0)"
       "\n   Top-of-hour offset 0, Frequency 0 "
       "\n   VehicleID = WXYZ"},
      {"short", report(0x8F, {0x40, 1, 2, 0, 3, 0, 4, 'A', 'B', 'C'}),
       "ROWA report packet ID 8Fh, length 10: Bad length\n 40 01 02 00 03 00 04 41 42 43"},
  });
}

// The builder takes signed 16-bit values, so large unsigned ones are passed as negatives: -1 must
// come out as 65535, and -32768 as 32768. The sleep period of 4000000000 does the same check for
// 32 bits, being too big for a signed field. LP mode 0x0D has bits 0, 2 and 3 set, one for each of
// its three lines. Bits 1 and 15 have no line and show only in the hex value, which has at least
// two digits and grows to four for 0x8001.
TEST(PortSettingsDisplays, PowerManagement) {
  expect_texts({
      {"shutdown", report(0x8F, {0x24}).i16(5).i16(600),
       "Time until shutdown :  5 seconds\nDuration of shutdown: 600 seconds"},
      {"shutdown fields are unsigned", report(0x8F, {0x24}).i16(-1).i16(-32768),
       "Time until shutdown : 65535 seconds\nDuration of shutdown: 32768 seconds"},
      {"shutdown short", report(0x8F, {0x24}).i16(5), "ROWA report packet ID 8Fh, length 3: Bad length\n 24 00 05"},
      {"LP modes", report(0x8F, {0x25}).i16(0x0D),
       "LP Modes: 0D\n    LPSTOP\n    Scheduled Track\n    Auto SV Data Collection"},
      {"bit 1 has no line", report(0x8F, {0x25}).i16(0x02), "LP Modes: 02"},
      {"sixteen bits", report(0x8F, {0x25}).i16(static_cast<int16_t>(0x8001)), "LP Modes: 8001\n    LPSTOP"},
      {"LP modes short", report(0x8F, {0x25, 0x0D}), "ROWA report packet ID 8Fh, length 2: Bad length\n 25 0D"},
      {"sleep", report(0x8F, {0x27}).u32(86400).i16(120).fill(7, 0),
       "ST Period                  :  86400 s\nST Awake Time              :    120 s"},
      {"sleep wide", report(0x8F, {0x27}).u32(4000000000u).i16(-1).fill(7, 0),
       "ST Period                  : 4000000000 s\nST Awake Time              :  65535 s"},
      {"sleep short", report(0x8F, {0x27}).u32(1).i16(1).fill(6, 0),
       "ROWA report packet ID 8Fh, length 13: Bad length\n 27 00 00 00 01 00 01 00 00 00 00 00 00"},
  });
}

}  // namespace
