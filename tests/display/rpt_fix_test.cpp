#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "report_runs.h"

using namespace report_runs;

namespace {

TEST(FixDisplay, OneLineReports) {
  expect_texts({
      {"0x41 time",
       REPORT(0x41).f32(0.0f).i16(1000).f32(16.0f),  // time of week, week, UTC offset
       "GPS time:" " Sun 00:00:00.00   " " GPS week: 1000   UTC offset 16.0"},
      {"0x41 no time yet",
       REPORT(0x41).f32(-1.0f).i16(0).f32(0.0f),
       "GPS time:" "   <No time yet>   " " GPS week: 0   UTC offset 0.0"},
      {"0x42",
       REPORT(0x42).f32(1234567.0f).f32(-2345678.0f).f32(3456789.0f).f32(86400.0f),  // X, Y, Z, time of fix
       "SXYZ:  " "        1234567" "  " "       -2345678" "  " "        3456789" "    " " Mon 00:00:00.00   "},
      {"0x43",
       REPORT(0x43).f32(1.5f).f32(-2.25f).f32(0.0f).f32(100.125f).f32(0.0f),  // X, Y, Z, bias rate, time
       "VelECEF: " "      1.500" "  " "     -2.250" "  " "      0.000" "  " "     100.125" " Sun 00:00:00.00   "},
      {"0x56",
       REPORT(0x56).f32(1.5f).f32(-2.25f).f32(0.0f).f32(100.125f).f32(0.0f),  // E, N, U, bias rate, time
       "Vel ENU: " "      1.500" "  " "     -2.250" "  " "      0.000" "  " "     100.125" " Sun 00:00:00.00   "},
      {"0x4A reference altitude off",
       REPORT(0x4A).f32(250.5f).f32(7.0f).u8(0),  // altitude, dummy, flag
       "Reference Alt:   250.5 m;    OFF"},
      {"0x4A reference altitude on",
       REPORT(0x4A).f32(-12.0f).f32(0.0f).u8(1),
       "Reference Alt:   -12.0 m;    ON"},
      {"0x4A reference altitude flag 0x80",
       REPORT(0x4A).f32(0.0f).f32(0.0f).u8(0x80),
       "Reference Alt:   0.0 m;    ON"},
      {"0x54",
       REPORT(0x54).f32(-3.5f).f32(0.25f).f32(-1.0f),  // bias, bias rate, time of fix
       "Time Only Mode   Bias: " " -3.50" "   Bias Rate: " "  0.25" "   <No time yet>   "},
      {"0x83",
       REPORT(0x83).f64(1.5).f64(-2.25).f64(1e6).f64(0.5).f32(604800.0f),  // X, Y, Z, bias, time of fix
       "DXYZ:" "        1.50" "  " "        -2.25" "  " "   1000000.00" " " "        0.50" "     <Bad time>     "},
      {"0x8F-17",
       REPORT(0x8F).u8(0x17).u8('T').i16(33)                            // subcode, grid letter, zone
           .f32(5000000.0f).f32(500000.0f).f32(123.0f).f32(9.0f).f32(0.0f),  // N, E, alt, bias, time
       "SP UTM: " "33" "T" " Nrthg: " "5000000" "   Eastg:" " 500000" "   Alt:" "   123" "  " " Sun 00:00:00.00   "},
      {"0x8F-17 grid letter 0",
       REPORT(0x8F).u8(0x17).u8(0).i16(33).f32(1.0f).f32(2.0f).f32(3.0f).f32(0.0f).f32(0.0f),
       "SP UTM: " "33" "?" " Nrthg: " "      1" "   Eastg:" "      2" "   Alt:" "     3" "  " " Sun 00:00:00.00   "},
      {"0x8F-18",
       REPORT(0x8F).u8(0x18).u8('T').i16(33)                        // subcode, grid letter, zone
           .f64(5000000.5).f64(500000.5).f64(12.5).f64(9.0).f32(0.0f),  // N, E, alt, bias, time
       "DP UTM: " "33" "T" " Nrthg: " "5000000.5" " Eastg: " "500000.5" " Alt:" "    12.5" " Sun 00:00:00.00   "},
  });
}

TEST(FixDisplay, SingleLla) {
  expect_texts({
      {"zero is north and east",
       REPORT(0x4A).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f),  // lat, lon, alt, bias, time
       "SLLA: " "   0" ": " "00.000" "  " "N" "    0" ":" "00.000" "  " "E" "      0.00" "  " "        0.00"
       " Sun 00:00:00.00   "},
      {"south and west show positive degrees",
       REPORT(0x4A).f32(-12.5f / 57.29578f).f32(-100.25f / 57.29578f).f32(123.456f).f32(-5.5f).f32(0.0f),
       "SLLA: " "  12" ": " "30.000" "  " "S" "  100" ":" "15.000" "  " "W" "    123.46" "  " "       -5.50"
       " Sun 00:00:00.00   "},
      // 0.500001192 rad is 28 deg 38.8775 min; the float product rounds to
      // 38.878, where a double computation would show 38.877.
      {"single precision product",
       REPORT(0x4A).f32(std::bit_cast<float>(0x3F000014)).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f),
       "SLLA: " "  28" ": " "38.878" "  " "N" "    0" ":" "00.000" "  " "E" "      0.00" "  " "        0.00"
       " Sun 00:00:00.00   "},
      // 10.999999 deg: the minutes round up to 60 and stay in the minutes.
      {"minutes do not carry",
       REPORT(0x4A).f32(std::bit_cast<float>(0x3E449808)).f32(-std::bit_cast<float>(0x3E449808)).f32(0.0f).f32(0.0f).f32(0.0f),
       "SLLA: " "  10" ": " "60.000" "  " "N" "   10" ":" "60.000" "  " "W" "      0.00" "  " "        0.00"
       " Sun 00:00:00.00   "},
      // Angles no int holds, from a corrupt report: the whole degrees show
      // the int limit of their sign (a NaN the lower one), never what an
      // undefined conversion would give.
      {"NaN angles",
       REPORT(0x4A).f32(std::bit_cast<float>(0x7FC00000)).f32(std::bit_cast<float>(0x7FC00000)).f32(0.0f).f32(0.0f).f32(0.0f),
       "SLLA: " "-2147483648" ": " "   nan" "  " "N" "-2147483648" ":" "   nan" "  " "E" "      0.00" "  "
       "        0.00" " Sun 00:00:00.00   "},
      {"infinite angles",
       REPORT(0x4A).f32(INFINITY).f32(-INFINITY).f32(0.0f).f32(0.0f).f32(0.0f),
       "SLLA: " "2147483647" ": " "   inf" "  " "N" "2147483647" ":" "   inf" "  " "W" "      0.00" "  "
       "        0.00" " Sun 00:00:00.00   "},
      // 3e38 rad overflows the float product to infinity; -1e30 rad in
      // degrees is far past an int but finite, and so are its minutes.
      {"angles too large for an int",
       REPORT(0x4A).f32(3e38f).f32(-1e30f).f32(0.0f).f32(0.0f).f32(0.0f),
       "SLLA: " "2147483647" ": " "   inf" "  " "N" "2147483647" ":" "3437746916266977031251451025817600.000" "  " "W"
       "      0.00" "  " "        0.00" " Sun 00:00:00.00   "},
  });
}

TEST(FixDisplay, DoubleLla) {
  const double k = 3.1415926535898 / 180;
  expect_texts({
      // 1 rad is 57 deg 17.74677 min with the double factor; the single
      // factor 57.29578 would show 17.74680.
      {"double factor",
       REPORT(0x84).f64(1.0).f64(-2.0).f64(1000.5).f64(0.25).f32(604799.0f),  // lat, lon, alt, bias, time
       "DLLA: " "57" ":" "17.74677" " " "N" "; " "114" ":" "35.49354" " " "W" "; " "   1000.50" " "
       "        0.25" " Sat 23:59:59.00   "},
      {"zero is north and east",
       REPORT(0x84).f64(0.0).f64(0.0).f64(0.0).f64(0.0).f32(0.0f),
       "DLLA: " " 0" ":" "00.00000" " " "N" "; " "  0" ":" "00.00000" " " "E" "; " "      0.00" " "
       "        0.00" " Sun 00:00:00.00   "},
      // An angle too large for the whole degrees shows the int limit, not
      // whatever an undefined conversion would give.
      {"angle out of range",
       REPORT(0x84).f64(1e308).f64(0.0).f64(0.0).f64(0.0).f32(0.0f),
       "DLLA: " "2147483647" ":" "     inf" " " "N" "; " "  0" ":" "00.00000" " " "E" "; " "      0.00" " "
       "        0.00" " Sun 00:00:00.00   "},
      {"NaN and infinite angles",
       REPORT(0x84).f64(std::nan("")).f64(-INFINITY).f64(0.0).f64(0.0).f32(0.0f),
       "DLLA: " "-2147483648" ":" "     nan" " " "N" "; " "2147483647" ":" "     inf" " " "W" "; " "      0.00" " "
       "        0.00" " Sun 00:00:00.00   "},
      {"minutes do not carry",
       REPORT(0x84).f64(-10.9999999999 * k).f64(179.9999999999 * k).f64(0.0).f64(0.0).f32(0.0f),
       "DLLA: " "10" ":" "60.00000" " " "S" "; " "179" ":" "60.00000" " " "E" "; " "      0.00" " "
       "        0.00" " Sun 00:00:00.00   "},
  });
}

// Fields of a standard position/velocity superpacket, raw as on the wire.
struct SP20 {
  int16_t east = 0, north = 0, up = 0;
  uint32_t time_ms = 0;
  int32_t lat = 0;
  uint32_t lon = 0;
  int32_t alt_mm = 0;
  uint8_t vel_flags = 0;
  uint8_t datum = 1;  // index + 1: 1 is WGS-84
  uint8_t info = 0;
  uint8_t nsvs = 0;
  uint8_t utc = 0;
  int16_t week = 0;
  uint8_t sv[16] = {};  // 8 pairs: IODC bits 8-9 and PRN, IODC bits 0-7

  std::string text() const {
    REPORT r(0x8F);
    r.u8(0x20).u8(0);                  // subcode, unused
    r.i16(east).i16(north).i16(up);    // velocity counts
    r.u32(time_ms).i32(lat).u32(lon);  // ms of week, angles in pi/2^31
    r.i32(alt_mm).u8(vel_flags).u8(0);
    r.u8(datum).u8(info).u8(nsvs).u8(utc).i16(week);
    for (uint8_t b : sv) r.u8(b);
    r.fill(8, 0);  // unused tail
    return r.text();
  }
};

TEST(FixDisplay, Superpacket20) {
  const SP20 plain;
  EXPECT_EQ(plain.text(),
            "GPS time (UTC +  0): 0000:Sun:00:00:00.000     FixType: 3D\n"
            "   Pos   (" " WGS-84 " "):  " "   0" ":" "00.000000" " N " "    0" ":" "00.000000" " E " "      0.00"
            " m HAE\n"
            "   Vel   (m/sec)   :    " "    0.000" " E       " "    0.000" " N      " "    0.000" " U\n"
            "   SVs  &  IODEs   :" "       ( " ")");

  struct {
    const char* name;
    SP20 rpt;
    int line;
    const char* text;
  } cases[] = {
      {"time, week and UTC offset", {.time_ms = 90061500, .utc = 18, .week = 1000}, 0,
       "GPS time (UTC + 18): 1000:Mon:01:01:01.500     FixType: 3D"},
      {"negative UTC offset", {.utc = 0xFE}, 0, "GPS time (UTC + -2): 0000:Sun:00:00:00.000     FixType: 3D"},
      {"day past the week", {.time_ms = 604800000 + 3723000}, 0,
       "GPS time (UTC +  0): 0000:???:01:02:03.000     FixType: 3D"},
      {"largest time", {.time_ms = 0xFFFFFFFF}, 0, "GPS time (UTC +  0): 0000:???:17:02:47.295     FixType: 3D"},
      {"fix type 0x0E", {.info = 0x0E}, 0, "GPS time (UTC +  0): 0000:Sun:00:00:00.000     FixType: Diff2D-AltSet"},
      {"fix type 0x04", {.info = 0x04}, 0, "GPS time (UTC +  0): 0000:Sun:00:00:00.000     FixType: 2D-AltHld"},
      {"fix type 0x16", {.info = 0x16}, 0,
       "GPS time (UTC +  0): 0000:Sun:00:00:00.000     FixType: Diff2D-AltHld-Filtrd"},
      {"datum unknown", {.datum = 0}, 1,
       "   Pos   (Unknown ):     0:00.000000 N     0:00.000000 E       0.00 m HAE"},
      {"datum 5", {.datum = 6}, 1, "   Pos   (Datum  5):     0:00.000000 N     0:00.000000 E       0.00 m HAE"},
      {"datum 254", {.datum = 255}, 1, "   Pos   (Datum254):     0:00.000000 N     0:00.000000 E       0.00 m HAE"},
      {"latitude 2^30 is 90 N", {.lat = 1 << 30}, 1,
       "   Pos   ( WGS-84 ):    90:00.000000 N     0:00.000000 E       0.00 m HAE"},
      {"negative latitude is S", {.lat = -(1 << 30)}, 1,
       "   Pos   ( WGS-84 ):    90:00.000000 S     0:00.000000 E       0.00 m HAE"},
      {"longitude 3 * 2^30 is 90 W", {.lon = 3u << 30}, 1,
       "   Pos   ( WGS-84 ):     0:00.000000 N    90:00.000000 W       0.00 m HAE"},
      // 10^9 counts are 83.8190317 deg; the single factor 57.29578
      // would show 49.141946 minutes.
      {"double factor", {.lat = 1000000000, .alt_mm = 123456}, 1,
       "   Pos   ( WGS-84 ):    83:49.141903 N     0:00.000000 E     123.46 m HAE"},
      {"velocity fine scale", {.east = 100, .north = -200, .up = 1}, 2,
       "   Vel   (m/sec)   :        0.500 E          -1.000 N          0.005 U"},
      {"velocity coarse scale", {.east = 100, .north = -200, .up = 1, .vel_flags = 0x01}, 2,
       "   Vel   (m/sec)   :        2.000 E          -4.000 N          0.020 U"},
      {"three satellites",
       {.nsvs = 3, .sv = {0xC5, 0x10, 0x0C, 0x44, 0x1E, 0xFF}}, 3,
       "   SVs  &  IODEs   : 05 12 30       ( 10 44 FF )"},
      // Only 8 pairs travel in the report, however many the count says.
      {"more than eight satellites",
       {.nsvs = 12, .sv = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0x48, 8}}, 3,
       "   SVs  &  IODEs   : 01 02 03 04 05 06 07 08       ( 01 02 03 04 05 06 07 08 )"},
  };
  for (const auto& c : cases) EXPECT_EQ(line_of(c.rpt.text(), c.line), c.text) << c.name;
}

// A compact position/velocity superpacket: time in ms, week, UTC offset, fix
// type, lat and lon in pi/2^31, alt in mm, velocity counts.
REPORT sp23(uint32_t tow_ms, uint8_t fix_type, int32_t lat, uint32_t lon, int32_t alt_mm, int16_t east) {
  REPORT r(0x8F);
  r.u8(0x23).u32(tow_ms).i16(1000).u8(18).u8(fix_type);
  r.i32(lat).u32(lon).i32(alt_mm);
  r.i16(east).i16(-east).i16(0);
  r.fill(2, 0);
  return r;
}

TEST(FixDisplay, Superpacket23) {
  EXPECT_EQ(sp23(90061000, 0x00, 0, 0, 2500, 100).text(),
            "GPS Time (UTC+18): Mon:01:01:01.000     Week: 1000     FixType: 3D\n"
            "   Pos (WGS-84)  : " "   0" ":" "00.000000" " N " "    0" ":" "00.000000" " E " "      2.50" " m HAE \n"
            "   Vel (m/sec)   : " "    0.500" " E       " "   -0.500" " N      " "    0.000" " U");

  struct {
    const char* name;
    REPORT rpt;
    int line;
    const char* text;
  } cases[] = {
      {"time truncated to seconds", sp23(1500, 0, 0, 0, 0, 0), 0,
       "GPS Time (UTC+18): Sun:00:00:01.000     Week: 1000     FixType: 3D"},
      {"day past the week", sp23(604800000, 0x12, 0, 0, 0, 0), 0,
       "GPS Time (UTC+18): ???:00:00:00.000     Week: 1000     FixType: Diff3D-Filtrd"},
      {"fix type 0x0C", sp23(0, 0x0C, 0, 0, 0, 0), 0,
       "GPS Time (UTC+18): Sun:00:00:00.000     Week: 1000     FixType: 2D-AltSet"},
      {"longitude 3 * 2^30 is 90 W", sp23(0, 0, 0, 3u << 30, 0, 0), 1,
       "   Pos (WGS-84)  :    0:00.000000 N    90:00.000000 W       0.00 m HAE "},
      {"longitude 2^31 is not wrapped", sp23(0, 0, 0, 1u << 31, 0, 0), 1,
       "   Pos (WGS-84)  :    0:00.000000 N   180:00.000000 E       0.00 m HAE "},
      {"negative latitude is S", sp23(0, 0, -1000000000, 0, -1500, 0), 1,
       "   Pos (WGS-84)  :   83:49.141903 S     0:00.000000 E      -1.50 m HAE "},
      {"coarse velocity scale", sp23(0, 0x20, 0, 0, 0, 100), 2,
       "   Vel (m/sec)   :     2.000 E          -2.000 N          0.000 U"},
  };
  for (const auto& c : cases) EXPECT_EQ(line_of(c.rpt.text(), c.line), c.text) << c.name;
}

TEST(FixDisplay, WrongLengthIsRefused) {
  const struct {
    const char* name;
    REPORT rpt;
    const char* id;
    const char* dump_start;
  } cases[] = {
      {"0x41", REPORT(0x41).fill(9, 0x41), "41", " 41 41"},
      {"0x42", REPORT(0x42).fill(17, 0x42), "42", " 42 42"},
      {"0x43", REPORT(0x43).fill(19, 0x43), "43", " 43 43"},
      {"0x54", REPORT(0x54).fill(11, 0x54), "54", " 54 54"},
      {"0x56", REPORT(0x56).fill(21, 0x56), "56", " 56 56"},
      {"0x83", REPORT(0x83).fill(35, 0x83), "83", " 83 83"},
      {"0x84", REPORT(0x84).fill(37, 0x84), "84", " 84 84"},
      {"0x8F-17", REPORT(0x8F).u8(0x17).fill(22, 0), "8F", " 17 00"},
      {"0x8F-18", REPORT(0x8F).u8(0x18).fill(40, 0), "8F", " 18 00"},
      {"0x8F-20", REPORT(0x8F).u8(0x20).fill(54, 0), "8F", " 20 00"},
      {"0x8F-23", REPORT(0x8F).u8(0x23).fill(29, 0), "8F", " 23 00"},
  };
  for (const auto& c : cases) {
    const std::string text = c.rpt.text();
    EXPECT_EQ(line_of(text, 0), bad_length_notice(c.id, c.rpt.len())) << c.name;
    // Only the notice and the dump, 20 bytes a line: the formatter wrote
    // nothing.
    EXPECT_EQ(line_of(text, 1).substr(0, 6), c.dump_start) << c.name;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), (c.rpt.len() + 19) / 20) << c.name;
  }
}

}  // namespace
