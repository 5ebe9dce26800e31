/*
 * Checks the text shown for status and reply reports, from ID 45h to 8Fh, by building packets and
 * comparing the complete rendered string. A row holds a label, a REPORT made from an ID and its
 * data bytes, and the exact text expected, blanks and line breaks included. Rows are handed to
 * expect_texts, which comes with the packet builders from report_runs.h. Each test also has a row
 * with a wrong data length, where the expected text is a notice with the ID and length in place of
 * the decoded fields, followed by a hex dump of the bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "report_runs.h"

using namespace report_runs;

namespace {

TEST(StatusDisplay, SoftwareVersion) {
  // Major numbers are padded with a blank and minor numbers, days and months with a zero, so bytes
  // 3 and 7 read " 3.07". The year byte is added to 2000: 4 gives 2004 and 99 gives 2099, not
  // 1999.
  expect_texts({
      // nav major, minor, day, month, year; signal processor the same
      {"dates are day/month/year from 2000", report(0x45, {3, 7, 15, 6, 4, 12, 2, 28, 2, 99}),
       "FW Versions:  Nav Proc  3.07  15/06/2004  Sig Proc 12.02  28/02/2099"},
      {"short", report(0x45, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       "ROWA report packet ID 45h, length 9: Bad length\n 01 02 03 04 05 06 07 08 09"},
  });
}

TEST(StatusDisplay, ReceiverHealth) {
  // The health line is expected even for a zero byte, and after an unknown status code too, so the
  // two bytes are decoded independently.
  const std::string healthy = "\nReceiver health byte          (0x00)";
  // Bit 0x10 takes its wording from bit 0x20: alone it reads "open", with 0x20 set (0x30) it reads
  // "short". Bit 0x20 alone prints just its own indicator line. The codes 0x0C and 0x0D stand on
  // either side of the end of the status table.
  expect_texts({
      // status code, health byte
      {"doing fixes", report(0x46, {0x00, 0x00}), "Rcvr status code = 0x00 (Doing position fixes)" + healthy},
      {"trailing blanks kept", report(0x46, {0x03, 0x00}),
       "Rcvr status code = 0x03 (DOP too high          )" + healthy},
      {"last code", report(0x46, {0x0C, 0x00}), "Rcvr status code = 0x0C (Chosen satellite unusable)" + healthy},
      {"first unknown code", report(0x46, {0x0D, 0x00}), "Unknown status code 0x0D" + healthy},
      {"unknown code FF", report(0x46, {0xFF, 0x00}), "Unknown status code 0xFF" + healthy},
      {"bits 0 to 3", report(0x46, {0x00, 0x0F}),
       "Rcvr status code = 0x00 (Doing position fixes)"
       "\nReceiver health byte          (0x0F)"
       "\n   RAM cleared at power-up    (0x01)"
       "\n   Signal processor error     (0x02)"
       "\n   Channel 1 Misalignment     (0x04)"
       "\n   Channel 2 Misalignment     (0x08)"},
      {"antenna short", report(0x46, {0x00, 0x30}),
       "Rcvr status code = 0x00 (Doing position fixes)"
       "\nReceiver health byte          (0x30)"
       "\n   Antenna line fault:  short (0x10)"
       "\n   Antenna short indicator    (0x20)"},
      {"antenna open", report(0x46, {0x00, 0x10}),
       "Rcvr status code = 0x00 (Doing position fixes)"
       "\nReceiver health byte          (0x10)"
       "\n   Antenna line fault:  open  (0x10)"},
      {"short indicator alone", report(0x46, {0x00, 0x20}),
       "Rcvr status code = 0x00 (Doing position fixes)"
       "\nReceiver health byte          (0x20)"
       "\n   Antenna short indicator    (0x20)"},
      {"bits 6 and 7 have no line", report(0x46, {0x00, 0xC0}),
       "Rcvr status code = 0x00 (Doing position fixes)\nReceiver health byte          (0xC0)"},
      {"every bit in order", report(0x46, {0x01, 0xFF}),
       "Rcvr status code = 0x01 (Don't have GPS time yet)"
       "\nReceiver health byte          (0xFF)"
       "\n   RAM cleared at power-up    (0x01)"
       "\n   Signal processor error     (0x02)"
       "\n   Channel 1 Misalignment     (0x04)"
       "\n   Channel 2 Misalignment     (0x08)"
       "\n   Antenna line fault:  short (0x10)"
       "\n   Antenna short indicator    (0x20)"},
      {"long", report(0x46, {0, 0, 0}), "ROWA report packet ID 46h, length 3: Bad length\n 00 00 00"},
  });
}

TEST(StatusDisplay, SystemMessage) {
  REPORT msg(0x48);
  // This text fills the 22 data bytes exactly, so it has no terminating NUL and its end must come
  // from the packet length.
  for (char c : std::string("Receiver ready   12345")) msg.u8(static_cast<uint8_t>(c));
  REPORT cut(0x48);
  for (char c : std::string("Halt")) cut.u8(static_cast<uint8_t>(c));
  // Four letters and 18 zeros make up the required 22 bytes; without the fill the row would test
  // the length check instead of the NUL.
  cut.fill(18, 0);
  // The 21-byte row also fixes the layout of the dump: 20 bytes to a line, with the last one
  // wrapped onto a second line.
  expect_texts({
      {"22 characters", msg, "GPS message: Receiver ready   12345"},
      {"text ends at a NUL", cut, "GPS message: Halt"},
      {"short", REPORT(0x48).fill(21, 0x41),
       "ROWA report packet ID 48h, length 21: Bad length\n"
       " 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41\n 41"},
  });
}

TEST(StatusDisplay, IdAndStatus) {
  // Status 1 is 0x0B = 0x08 + 0x02 + 0x01, hence three lines, and bits 0 and 2 have a blank label.
  // In 0xF4 the upper four bits add no line. Status 2 of 0xFE shows that bit 0 alone decides on
  // the superpacket text, and without that text a blank still follows the status value.
  expect_texts({
      // machine id, status 1, status 2
      {"bits 0, 1 and 3 with superpackets", report(0x4B, {90, 0x0B, 0x01}),
       "Machine/Code ID: 90   Status: (0x0B)   Superpkts supported"
       "\n    (0x01)"
       "\n   No RTC Timeset at power-up (0x02)"
       "\n   Almanac not complete       (0x08)"},
      {"bit 2 and bits past 3", report(0x4B, {1, 0xF4, 0xFE}), "Machine/Code ID: 1   Status: (0xF4) \n    (0x04)"},
      {"nothing set", report(0x4B, {255, 0x00, 0x00}), "Machine/Code ID: 255   Status: (0x00) "},
      {"short", report(0x4B, {1, 2}), "ROWA report packet ID 4Bh, length 2: Bad length\n 01 02"},
  });
}

TEST(StatusDisplay, OscillatorAndTimeSet) {
  // PPM is the offset in Hz divided by 1575.42, the L1 frequency in MHz: -787.71 / 1575.42 =
  // -0.500.
  expect_texts({
      {"offset in PPM", REPORT(0x4D).f32(-787.71f), "Oscillator offset: -787.71 Hz = -0.500 PPM"},
      {"one L1 cycle", REPORT(0x4D).f32(1575.42f), "Oscillator offset: 1575.42 Hz = 1.000 PPM"},
      {"0x4D short", REPORT(0x4D).fill(3, 0), "ROWA report packet ID 4Dh, length 3: Bad length\n 00 00 00"},
      {"accepted", report(0x4E, {'Y'}), "Time set accepted"},
      {"rejected", report(0x4E, {'N'}), "Time set rejected or not required"},
      {"lower case is an error", report(0x4E, {'y'}), "Time set response error"},
      {"0x4E long", report(0x4E, {'Y', 'Y'}), "ROWA report packet ID 4Eh, length 2: Bad length\n 59 59"},
  });
}

// A last fix report: source, diagnostic code, time of fix, week.
REPORT last_fix(uint8_t source, uint8_t diag, float time_of_fix) {
  // The fields add up to 1 + 1 + 4 + 2 = 8 data bytes, so the short row below uses 7. The week
  // stays at 1000 because no row varies it.
  return REPORT(0x57).u8(source).u8(diag).f32(time_of_fix).i16(1000);
}

TEST(StatusDisplay, LastFix) {
  const std::string week = "\n    Week of last fix: 1000";
  // Time counts seconds from Sunday 00:00, so 86400 is Monday midnight. A negative time means none
  // yet, and 604800 = 7 * 86400 is already outside the week. Source codes 8 and 9 read the same on
  // purpose: one comes from the table, the other from the fallback past its end.
  expect_texts({
      {"good fix", last_fix(1, 0x3A, 86400.0f),
       "good current fix (1);   diag code: 3Ah\n    Time of last fix: Mon 00:00:00.00   " + week},
      {"no fix, no time", last_fix(0, 0, -1.0f),
       "no current fix (0);   diag code:  0h\n    Time of last fix:   <No time yet>   " + week},
      {"last code of the table", last_fix(8, 0xFF, 0.0f),
       "unknown (8);   diag code: FFh\n    Time of last fix: Sun 00:00:00.00   " + week},
      {"first code past the table", last_fix(9, 0, 0.0f),
       "unknown (9);   diag code:  0h\n    Time of last fix: Sun 00:00:00.00   " + week},
      {"largest code", last_fix(255, 0, 604800.0f),
       "unknown (255);   diag code:  0h\n    Time of last fix:     <Bad time>     " + week},
      {"short", REPORT(0x57).fill(7, 0), "ROWA report packet ID 57h, length 7: Bad length\n 00 00 00 00 00 00 00"},
  });
}

TEST(StatusDisplay, FlashWrite) {
  // Data are the subcode 0x26 and a four-byte result, where zero means success. 0x80000000 would
  // pass as success if just the low byte were tested, or if the value were compared as signed
  // greater than zero.
  expect_texts({
      {"successful", REPORT(0x8F).u8(0x26).u32(0), "Flash write successful"},
      {"failed", REPORT(0x8F).u8(0x26).u32(1), "Flash write failed"},
      {"high bit only", REPORT(0x8F).u8(0x26).u32(0x80000000), "Flash write failed"},
      {"short", report(0x8F, {0x26, 0, 0, 0}), "ROWA report packet ID 8Fh, length 4: Bad length\n 26 00 00 00"},
  });
}

}  // namespace
