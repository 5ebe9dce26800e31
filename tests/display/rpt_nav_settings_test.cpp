/*
 * Checks the display text of reports that carry navigation settings: masks, filters, differential
 * corrections, receiver configuration, datum and UTM output. Each test hands expect_texts a list
 * of cases, each with a name, a report and the exact text expected. Builder functions fill in a
 * well-formed report and take only the values that vary; the text for the fixed values sits in a
 * constant or function beside them, so the two have to be changed together. Refused reports are
 * expected as a line with packet ID and length, followed by a hex dump of 20 bytes to a line.
 */
#include <gtest/gtest.h>

#include <string>

#include "report_runs.h"

using namespace report_runs;

namespace {

// The elevation mask is sent in radians and shown in degrees: 0.1745329 becomes 10.00. One code
// byte and four floats make 17 bytes, so the 16-byte case is refused.
REPORT operating(uint8_t dyn_code, float el_mask) {
  return REPORT(0x4C).u8(dyn_code).f32(el_mask).f32(6.0f).f32(12.0f).f32(5.5f);  // SNR, DOP mask, DOP switch
}

// These are the fixed 6, 12 and 5.5 that operating puts after the elevation mask.
const std::string kMasks =
    "\n     SNR mask = 6.00"
    "\n     DOP mask = 12.00"
    "\n     DOP switch = 5.50";

// Codes 0 to 4 have names. Code 5 probes the edge of the table, where reading one entry too far
// would show.
TEST(NavSettingsDisplays, OperatingParameters) {
  expect_texts({
      {"static", operating(4, 0.1745329f),
       "Operating Parameters:\n     Dynamics code = 4 Static\n     Elevation mask = 10.00\xF8" + kMasks},
      {"unchanged", operating(0, 0.0f),
       "Operating Parameters:\n     Dynamics code = 0 Unchanged\n     Elevation mask = 0.00\xF8" + kMasks},
      {"first code past the table", operating(5, 0.0f),
       "Operating Parameters:\n     Dynamics code = 5 unknown dynamics code\n     Elevation mask = 0.00\xF8" + kMasks},
      {"unknown", operating(7, 0.0f),
       "Operating Parameters:\n     Dynamics code = 7 unknown dynamics code\n     Elevation mask = 0.00\xF8" + kMasks},
      {"short", REPORT(0x4C).fill(16, 0),
       "ROWA report packet ID 4Ch, length 16: Bad length\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  });
}

// Any nonzero byte counts as on, which the 2 and 3 of the last good case check. The fourth byte
// has no line of its own, whatever its value.
TEST(NavSettingsDisplays, FilterSwitches) {
  expect_texts({
      // The static switch is not reported while the dynamic filter is off.
      {"dynamic off", report(0x70, {0, 1, 1, 0}), "Filter status:\n   PV filter disabled\n   Altitude filter enabled"},
      {"dynamic on", report(0x70, {1, 0, 0, 0}),
       "Filter status:\n   PV dynamic filter enabled\n   PV static filter disabled\n   Altitude filter disabled"},
      {"all on", report(0x70, {2, 1, 3, 9}),
       "Filter status:\n   PV dynamic filter enabled\n   PV static filter enabled\n   Altitude filter enabled"},
      {"short", report(0x70, {1, 1, 1}), "ROWA report packet ID 70h, length 3: Bad length\n 01 01 01"},
  });
}

// The five byte parameters travel as 16-bit fields.
REPORT pos_filter(int16_t pf, int16_t chr5) {
  // Six 16-bit fields and five floats make 32 bytes. The parameters are distinct values, so two
  // fields read in the wrong order would change the text.
  return REPORT(0x72).i16(pf).f32(0.5f).i16(2).i16(3).i16(4).i16(5).f32(1.25f).f32(100.0f).f32(0.125f).f32(30.0f).i16(
      chr5);
}

// Byte 5 is missing here because its line depends on the case; each test case appends it.
const std::string kPosFilterParams =
    "\n   float 1: 0.50000"
    "\n   byte 1 : 2"
    "\n   byte 2 : 3"
    "\n   byte 3 : 4"
    "\n   byte 4 : 5"
    "\n   float 2: 1.250"
    "\n   float 3: 100"
    "\n   float 4: 0.125"
    "\n   float 5: 30";

// The number in parentheses is the raw field: 2 is nonzero but has bit 0 clear, so it reads as
// disabled. For byte 5 the value 255 adds a remark, while 3 adds none.
TEST(NavSettingsDisplays, PositionFilter) {
  expect_texts({
      {"enabled, static off", pos_filter(1, 255),
       "Position filter enabled (1)" + kPosFilterParams + "\n   byte 5 : 255 static filter disabled"},
      // Only bit 0 tells the state; the last line keeps its blank.
      {"disabled", pos_filter(2, 3), "Position filter disabled (2)" + kPosFilterParams + "\n   byte 5 : 3 "},
      {"short", REPORT(0x72).fill(33, 0),
       "ROWA report packet ID 72h, length 33: Bad length"
       "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "\n 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  });
}

// A negative altitude limit stands for a filter that is off. In the 0x82 byte, bit 0 tells whether
// the fix is corrected and bit 1 whether the mode is automatic: 3 has both, and 0x82 (130) has
// only bit 1 of the two. The maximum age is padded to three places, and a wider number such as
// 1234 is printed in full.
TEST(NavSettingsDisplays, AltitudeFilterAndDgps) {
  expect_texts({
      {"altitude filter off", REPORT(0x74).f32(-1.0f), "Altitude filter disabled"},
      {"altitude filter", REPORT(0x74).f32(10.0f), "Alt filter max N =   10 fixes"},
      {"altitude filter short", report(0x74, {0xBF, 0x80, 0x00}),
       "ROWA report packet ID 74h, length 3: Bad length\n BF 80 00"},
      {"max age", REPORT(0x78).i16(30), "Differential Correction Max Age:  30 sec"},
      {"max age wide", REPORT(0x78).i16(1234), "Differential Correction Max Age: 1234 sec"},
      {"max age short", REPORT(0x78).u8(30), "ROWA report packet ID 78h, length 1: Bad length\n 1E"},
      {"dgps auto", REPORT(0x82).u8(3), "Fix is DGPS-corrected (auto mode)  (3)"},
      {"dgps manual", REPORT(0x82).u8(1), "Fix is DGPS-corrected (manual mode)  (1)"},
      {"gps", REPORT(0x82).u8(0), "Fix is not DGPS-corrected (manual mode)  (0)"},
      {"gps auto", REPORT(0x82).u8(0x82), "Fix is not DGPS-corrected (auto mode)  (130)"},
      {"dgps mode long", report(0x82, {3, 0}), "ROWA report packet ID 82h, length 2: Bad length\n 03 00"},
  });
}

// A 0xBB report of subcode 0: the four code bytes, then the layout of that
// subcode, padded to the report's 40 bytes.
REPORT rcvr_config0(uint8_t mode, uint8_t dgps, uint8_t dyn) {
  // Four code bytes, the track mode, four floats, the age limit and 18 bytes of padding add up to
  // 40. The elevation mask thus starts at byte 5 here.
  return report(0xBB, {0, mode, dgps, dyn})
      .u8(1)            // track mode, not shown
      .f32(0.0872665f)  // elevation mask, rad (5 degrees)
      .f32(3.5f)        // SNR mask
      .f32(12.0f)       // DOP mask
      .f32(6.25f)       // DOP switch
      .u8(30)           // DGPS age limit
      .fill(18, 0);
}

// The mask and switch lines are fixed, so a report of either subcode must carry 5 degrees, 3.5, 12
// and 6.25 to match.
std::string rcvr_config_text(int subcode, const char* mode, const char* dgps, const char* dyn, const char* age) {
  return "Vorlank receiver configuration parameters (subcode " + std::to_string(subcode) +
         "):"
         "\n   operating mode:      " +
         mode + "\n   DGPS mode:           " + dgps + "\n   dynamics:            " + dyn +
         "\n   elev angle mask:     5 deg"
         "\n   SNR mask:            3.5 AMU"
         "\n   DOP mask:            12"
         "\n   DOP switch:          6.25"
         "\n   DGPS age limit:      " +
         age + " sec";
}

// A code inside a table may have an empty name, as operating mode 1 and DGPS mode 4 do, and then
// nothing is printed; a code past the end reads "unknown". Subcode 3 has the same 40 bytes but
// another layout, with the elevation mask at byte 15 and the age limit at byte 35. Subcode 1 is
// refused with the bad-length text although its length is 40.
TEST(NavSettingsDisplays, ReceiverConfiguration) {
  expect_texts({
      {"3-D", rcvr_config0(4, 2, 1), rcvr_config_text(0, "3-D", "auto DGPS/GPS", "Land", "30")},
      {"unnamed mode", rcvr_config0(1, 1, 4), rcvr_config_text(0, "", "manual DGPS (DGPS req'd)", "Static", "30")},
      {"codes past the tables", rcvr_config0(5, 5, 9), rcvr_config_text(0, "unknown", "unknown", "unknown", "30")},
      {"last entries", rcvr_config0(3, 4, 0), rcvr_config_text(0, "2-D", "", "Unchanged", "30")},
      {"subcode 3",
       report(0xBB, {3, 0, 0, 3})
           .fill(2, 0)
           .u8(1)  // track mode
           .fill(8, 0)
           .f32(0.0872665f)
           .f32(3.5f)
           .f32(12.0f)
           .f32(6.25f)
           .fill(4, 0)
           .u8(255)  // DGPS age limit
           .fill(4, 0),
       rcvr_config_text(3, "automatic", "manual GPS (DGPS off)", "Air", "255")},
      {"other subcode", REPORT(0xBB).u8(1).fill(39, 0),
       "ROWA report packet ID BBh, length 40: Bad length"
       "\n 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  });
}

REPORT datum(int16_t idx) {
  // Subcode, index and five doubles make 43 bytes, one more than the refused case has.
  return REPORT(0x8F).u8(0x15).i16(idx).f64(-87.5).f64(98.0).f64(121.0).f64(6378137.0).f64(0.00669437999014);
}

const std::string kDatumCoeffs =
    "\n   dx        =  -87.5"
    "\n   dy        =   98.0"
    "\n   dz        =  121.0"
    "\n   a-axis    = 6378137.000"
    "\n   e-squared = 0.00669437999014";

// Only the index selects the heading: -1 is the user's datum, 0 is WGS-84, and any other tested
// value, even -2, is a standard one. The coefficients come from the report in each case and are
// not looked up by index.
TEST(NavSettingsDisplays, DatumAndUtm) {
  expect_texts({
      {"user datum", datum(-1), "User-Entered Datum:" + kDatumCoeffs},
      {"WGS-84", datum(0), "WGS-84 datum, Index 0 " + kDatumCoeffs},
      {"standard", datum(12), "Standard Datum, Index  12 " + kDatumCoeffs},
      {"standard negative", datum(-2), "Standard Datum, Index  -2 " + kDatumCoeffs},
      {"datum short", REPORT(0x8F).u8(0x15).fill(41, 0),
       "ROWA report packet ID 8Fh, length 42: Bad length"
       "\n 15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "\n 00 00"},
      {"utm on", report(0x8F, {0x19, 0, 'E'}), "UTM Position Output is Enabled"},
      {"utm off", report(0x8F, {0x19, 0, 'D'}), "UTM Position Output is Disabled"},
      {"utm short", report(0x8F, {0x19, 'E'}), "ROWA report packet ID 8Fh, length 2: Bad length\n 19 45"},
  });
}

}  // namespace
