/*
 * Checks the text of the system data report 0x58 and of the separate almanac, health page and UTC
 * reports 0x40, 0x49 and 0x4F. For 0x58, a block function appends the binary fields of one data
 * type, sysdata puts the header in front and fills in the length, and a constant holds the lines
 * expected for that block. Block functions and constants therefore go in pairs: a value changed in
 * one must be changed in the other. The health and UTC constants serve the separate reports as
 * well, which ties both displays to one layout. Field order in the blocks is the packet's byte
 * order, not always the order on screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "report_runs.h"

using namespace report_runs;

namespace {

// A value text left-justified in the 12-character columns of 0x58.
std::string c12(const std::string& v) { return v + std::string(v.size() < 12 ? 12 - v.size() : 0, ' '); }

// A system data report carrying the block that `block` appends.
REPORT sysdata(uint8_t data_type, uint8_t sv_prn, void (*block)(REPORT&)) {
  REPORT r(0x58);
  // Op code 2 marks a report that carries data. The fourth byte is a placeholder, since the
  // block's size is not known until it has been appended.
  r.u8(2).u8(data_type).u8(sv_prn).u8(0);  // data follow, type, PRN, length set below
  block(r);
  // The four header bytes are not counted in the length: an almanac packet has 70 data bytes and
  // its length byte is 66. The cast limits a block to 255 bytes; the longest one here, the
  // ephemeris, has 167.
  return r.set(3, static_cast<uint8_t>(r.len() - 4));
}

// Two single bytes, fifteen floats and two 16-bit values make 2 + 60 + 4 = 66 bytes. Nearly every
// field has a value of its own, so that two swapped fields show up in the text. Both signs occur
// because a positive number is printed with a leading blank.
void almanac_block(REPORT& r) {
  r.u8(144).u8(63);                     // t_oa_raw, SV_health
  r.f32(0.005f).f32(589824.0f);         // e, t_oa
  r.f32(0.96f).f32(-8e-9f);             // i_0, OMEGADOT
  r.f32(5153.5f).f32(-1.25f);           // sqrt_A, OMEGA_0
  r.f32(2.5f).f32(-0.75f);              // omega, M_0
  r.f32(1e-4f).f32(0.0f);               // a_f0, a_f1
  r.f32(26559000.0f).f32(1.4585e-4f);   // Axis, n
  r.f32(3.5f).f32(-4.5f);               // OMEGA_n, ODOT_n
  r.f32(61440.0f).i16(1000).i16(-1);    // t_zc, weeknum, wn_oa
}

// Numbers keep six significant digits, so 26559000 reads 2.6559e+07. A positive value has a blank
// where the minus sign would stand, and that blank counts towards the 12 characters of its column.
// The last line has one column and ends with the padding of c12, without the two extra blanks of
// the lines above it.
const std::string kAlmanacLines =
    "\n   t_oa_raw = " + c12(" 144") + "    SV_hlth  = " + c12(" 63") + "  " +
    "\n   e        = " + c12(" 0.005") + "    t_oa     = " + c12(" 589824") + "  " +
    "\n   i_0      = " + c12(" 0.96") + "    OMEGADOT = " + c12("-8e-09") + "  " +
    "\n   sqrt_A   = " + c12(" 5153.5") + "    OMEGA_0  = " + c12("-1.25") + "  " +
    "\n   omega    = " + c12(" 2.5") + "    M_0      = " + c12("-0.75") + "  " +
    "\n   a_f0     = " + c12(" 0.0001") + "    a_f1     = " + c12(" 0") + "  " +
    "\n   Axis     = " + c12(" 2.6559e+07") + "    n        = " + c12(" 0.00014585") + "  " +
    "\n   OMEGA_n  = " + c12(" 3.5") + "    ODOT_n   = " + c12("-4.5") + "  " +
    "\n   t_zc     = " + c12(" 61440") + "    weeknum  = " + c12(" 1000") + "  " +
    "\n   wn_oa    = " + c12("-1");

// Health page: wn_oa & 0xFF, health of PRN 1 to 32 (i - 1 for PRN i), t_oa,
// current t_oa, current wn_oa.
void health_block(REPORT& r) {
  // 232 is the low byte of week 1000 (0x3E8), the same week that is sent in full at the end of the
  // block.
  r.u8(232);
  for (int i = 0; i < 32; ++i) r.u8(static_cast<uint8_t>(i));
  // The week goes out high byte first: 0x03, 0xE8 is 3 * 256 + 232 = 1000. The block is 1 + 32 + 1
  // + 1 + 2 = 37 bytes long.
  r.u8(144).u8(147).u8(0x03).u8(0xE8);
}

void health_block_high_week(REPORT& r) {
  // The 34 zeros cover the week byte, the 32 health bytes and t_oa. Then come a zero current t_oa
  // and the week 0x8000, which is 32768 if read as unsigned and -32768 if read as signed.
  r.fill(34, 0).u8(0).u8(0x80).u8(0x00);
}

// Health is printed in hex, five satellites to a line, so PRN 17 with health 16 reads "10". As
// each health is one less than its PRN, a table shifted by one place would be noticed.
const std::string kHealthLines =
    "\nAlmanac health page:"
    "\n    SV01   0    SV02   1    SV03   2    SV04   3    SV05   4"
    "\n    SV06   5    SV07   6    SV08   7    SV09   8    SV10   9"
    "\n    SV11   A    SV12   B    SV13   C    SV14   D    SV15   E"
    "\n    SV16   F    SV17  10    SV18  11    SV19  12    SV20  13"
    "\n    SV21  14    SV22  15    SV23  16    SV24  17    SV25  18"
    "\n    SV26  19    SV27  1A    SV28  1B    SV29  1C    SV30  1D"
    "\n    SV31  1E    SV32  1F";

// Eight unread bytes and eight floats make 40 bytes. The filler is not zero, so a reader that
// started at the wrong offset would show odd numbers rather than a plausible 0.
void ionosphere_block(REPORT& r) {
  r.fill(8, 0xAA);                                                 // not read
  r.f32(1.5e-8f).f32(-7.4505806e-9f).f32(-5.9604645e-8f).f32(1.1920929e-7f);  // alpha_0..3
  r.f32(90112.0f).f32(0.0f).f32(-196608.0f).f32(65536.0f);        // beta_0..3
}

// The block has 13 unread bytes and 26 bytes of fields, 39 in all. Those 26 bytes have the same
// order and values as the whole of report 0x4F further down, which is why both can share
// kUtcLines.
void utc_block(REPORT& r) {
  r.fill(13, 0x55);                                       // not read
  r.f64(-9.313225746154785e-10).f32(-8.8817842e-16f);    // A_0, A_1
  r.i16(18).f32(405504.0f);                               // delta_t_LS, t_ot
  r.i16(2200).i16(1929).i16(7).i16(-1);                   // WN_t, WN_LSF, DN, delta_t_LSF
}

const std::string kUtcLines =
    "\n   A_0         = -9.31323e-10  "
    "\n   A_1         = -8.88178e-16  "
    "\n   delta_t_LS  = 18  "
    "\n   t_ot        = 405504  "
    "\n   WN_t        = 2200  "
    "\n   WN_LSF      = 1929  "
    "\n   DN          = 7  "
    "\n   delta_t_LSF = -1  ";

// The fields add up to 167 bytes and mix floats with doubles, so one wrong width shifts whatever
// follows it. Most values simply count up by one, which makes a misplaced field easy to trace. The
// sv_number of 255 differs from the PRN in the header, to show that the SV_PRN line is taken from
// the block.
void ephemeris_block(REPORT& r) {
  r.u8(255).f32(345600.0f);                             // sv_number, t_ephem
  r.i16(1001).u8(1).u8(3).u8(2).u8(192).i16(300);       // weeknum, codeL2, L2Pdata, SVacc_raw, SV_health, IODC
  r.f32(-2.5f).f32(3.5f).f32(4.5f);                     // T_GD, t_oc, a_f2
  r.f32(5.5f).f32(6.5f).f32(7.5f);                      // a_f1, a_f0, SVacc
  r.u8(44).u8(5).f32(8.5f).f32(9.5f);                   // IODE, fit_interval, C_rs, delta_n
  r.f64(10.5).f32(11.5f).f64(0.0125).f32(13.5f);        // M_0, C_uc, e, C_us
  r.f64(5153.75).f32(15.5f).f32(16.5f).f64(-17.5);      // sqrt_A, t_oe, C_ic, OMEGA_0
  r.f32(18.5f).f64(19.5).f32(20.5f).f64(21.5);          // C_is, i_0, C_rc, omega
  r.f32(22.5f).f32(23.5f);                              // OMEGADOT, IDOT
  r.f64(26559755.25).f64(24.5).f64(0.999);              // Axis, n, r1me2
  r.f64(26.5).f64(-27.5);                               // OMEGA_n, ODOT_n
}

// Three values to a line, except for the first and last lines, which have two. Doubles are also
// cut to six significant digits: 26559755.25 reads 2.65598e+07.
const std::string kEphemerisLines =
    "\n     SV_PRN = " + c12(" 255") + " .  t_ephem = " + c12(" 345600") + " . " +
    "\n    weeknum = " + c12(" 1001") + " .   codeL2 = " + c12(" 1") + " .  L2Pdata = " + c12(" 3") +
    "\n  SVacc_raw = " + c12(" 2") + " .SV_health = " + c12(" 192") + " .     IODC = " + c12(" 300") +
    "\n       T_GD = " + c12("-2.5") + " .     t_oc = " + c12(" 3.5") + " .     a_f2 = " + c12(" 4.5") +
    "\n       a_f1 = " + c12(" 5.5") + " .     a_f0 = " + c12(" 6.5") + " .    SVacc = " + c12(" 7.5") +
    "\n       IODE = " + c12(" 44") + " .fit_intvl = " + c12(" 5") + " .     C_rs = " + c12(" 8.5") +
    "\n    delta_n = " + c12(" 9.5") + " .      M_0 = " + c12(" 10.5") + " .     C_uc = " + c12(" 11.5") +
    "\n        ecc = " + c12(" 0.0125") + " .     C_us = " + c12(" 13.5") + " .   sqrt_A = " + c12(" 5153.75") +
    "\n       t_oe = " + c12(" 15.5") + " .     C_ic = " + c12(" 16.5") + " .  OMEGA_0 = " + c12("-17.5") +
    "\n       C_is = " + c12(" 18.5") + " .      i_0 = " + c12(" 19.5") + " .     C_rc = " + c12(" 20.5") +
    "\n      omega = " + c12(" 21.5") + " . OMEGADOT = " + c12(" 22.5") + " .     IDOT = " + c12(" 23.5") +
    "\n       Axis = " + c12(" 2.65598e+07") + " .        n = " + c12(" 24.5") + " .    r1me2 = " + c12(" 0.999") +
    "\n    OMEGA_n = " + c12(" 26.5") + " .   ODOT_n = " + c12("-27.5");

TEST(SystemDataDisplay, HeaderOnlyForms) {
  // The op code decides the end of the header: 1 adds the acknowledgment, 2 adds the length, and 0
  // and 3 add nothing. Types 0 and 1 have an empty name, which leaves four blanks before "SV",
  // while 7, 9 and 255 are named unknown. Data of an unknown or raw type is counted but not
  // printed, and its length is not held against a fixed size.
  expect_texts({
      // op code, data type, PRN
      {"acknowledgement", report(0x58, {1, 2, 5}), "System data [2]:  Almanac  SV05  Acknowledgment"},
      {"no data", report(0x58, {0, 4, 0}), "System data [4]:  Ionosphere  SV00"},
      {"other op code", report(0x58, {3, 6, 7}), "System data [6]:  Ephemeris  SV07"},
      {"type 7 named unknown", report(0x58, {1, 7, 0}), "System data [7]:  Unknown  SV00  Acknowledgment"},
      {"type 255 with no data", report(0x58, {2, 255, 0, 0}), "System data [255]:  Unknown  SV00  length = 0 bytes"},
      {"unknown type with data", report(0x58, {2, 9, 3, 5, 1, 2, 3, 4, 5}),
       "System data [9]:  Unknown  SV03  length = 5 bytes"},
      {"raw almanac", report(0x58, {2, 1, 0, 2, 0xAA, 0xBB}), "System data [1]:    SV00  length = 2 bytes"},
      {"type 0", report(0x58, {2, 0, 0, 0}), "System data [0]:    SV00  length = 0 bytes"},
  });
}

TEST(SystemDataDisplay, DataTypes) {
  expect_texts({
      {"almanac PRN 32", sysdata(2, 32, almanac_block),
       "System data [2]:  Almanac  SV32  length = 66 bytes" + kAlmanacLines},
      {"health page", sysdata(3, 0, health_block),
       "System data [3]:  Health Page, T_oa, WN_oa  SV00  length = 37 bytes"
       "\n   t_oa = 144, wn_oa&0xFF = 232  " +
           kHealthLines + "\n   current t_oa = 147, wn_oa = 1000  "},
      {"ionosphere", sysdata(4, 0, ionosphere_block),
       "System data [4]:  Ionosphere  SV00  length = 40 bytes"
       "\n   alpha_0 = " + c12(" 1.5e-08") + "  alpha_1 = " + c12("-7.45058e-09") + " " +
           "\n   alpha_2 = " + c12("-5.96046e-08") + "  alpha_3 = " + c12(" 1.19209e-07") + " " +
           "\n   beta_0  = " + c12(" 90112") + "  beta_1  = " + c12(" 0") + "  " +
           "\n   beta_2  = " + c12("-196608") + "  beta_3  = " + c12(" 65536") + "  "},
      {"UTC", sysdata(5, 0, utc_block), "System data [5]:  UTC   SV00  length = 39 bytes" + kUtcLines},
      {"ephemeris PRN 32", sysdata(6, 32, ephemeris_block),
       "System data [6]:  Ephemeris  SV32  length = 167 bytes" + kEphemerisLines},
  });
  // The current wn_oa is a signed 16-bit value.
  EXPECT_EQ(line_of(shown(sysdata(3, 0, health_block_high_week)), 10), "   current t_oa = 0, wn_oa = -32768  ");
}

TEST(SystemDataDisplay, PrnRange) {
  // A PRN from 1 to 32 is accepted for almanac and ephemeris; 0 and 33 are the nearest values
  // outside. A bad PRN keeps the header with its length and puts the remark where the block's
  // lines would be, unlike a bad length, which replaces the header too.
  expect_texts({
      {"almanac PRN 0", sysdata(2, 0, almanac_block),
       "System data [2]:  Almanac  SV00  length = 66 bytes  Binary PRN invalid"},
      {"almanac PRN 33", sysdata(2, 33, almanac_block),
       "System data [2]:  Almanac  SV33  length = 66 bytes  Binary PRN invalid"},
      {"almanac PRN 255", sysdata(2, 255, almanac_block),
       "System data [2]:  Almanac  SV255  length = 66 bytes  Binary PRN invalid"},
      {"almanac PRN 1", sysdata(2, 1, almanac_block),
       "System data [2]:  Almanac  SV01  length = 66 bytes" + kAlmanacLines},
      {"ephemeris PRN 0", sysdata(6, 0, ephemeris_block),
       "System data [6]:  Ephemeris  SV00  length = 167 bytes  Binary PRN invalid"},
      {"ephemeris PRN 33", sysdata(6, 33, ephemeris_block),
       "System data [6]:  Ephemeris  SV33  length = 167 bytes  Binary PRN invalid"},
      {"ephemeris PRN 1", sysdata(6, 1, ephemeris_block),
       "System data [6]:  Ephemeris  SV01  length = 167 bytes" + kEphemerisLines},
      // The other types do not name a satellite, so their PRN is not tested.
      {"UTC with PRN 40", sysdata(5, 40, utc_block), "System data [5]:  UTC   SV40  length = 39 bytes" + kUtcLines},
  });
}

TEST(SystemDataDisplay, RefusedShowsNoHeader) {
  // Each row breaks a different length rule. The ionosphere's length byte of 0 agrees with the
  // packet, but that type needs 40 bytes. The UTC row announces 39 bytes and brings 2. Op code 3
  // takes exactly three bytes, so a fourth is refused even though it is zero.
  expect_texts({
      {"ionosphere without its block", report(0x58, {2, 4, 0, 0}),
       "ROWA report packet ID 58h, length 4: Bad length\n 02 04 00 00"},
      {"length byte against packet", report(0x58, {2, 5, 0, 39, 1, 2}),
       "ROWA report packet ID 58h, length 6: Bad length\n 02 05 00 27 01 02"},
      {"no-data form with a fourth byte", report(0x58, {3, 0, 0, 0}),
       "ROWA report packet ID 58h, length 4: Bad length\n 03 00 00 00"},
      {"header cut", report(0x58, {1, 2}), "ROWA report packet ID 58h, length 2: Bad length\n 01 02"},
  });
}

// Almanac page: PRN, t_zc, week, eccentricity, t_oa, i_0, OMEGA dot,
// sqrt A, OMEGA 0, omega, M 0.
REPORT almanac_page(float t_zc, float t_oa) {
  // One byte, nine floats and a 16-bit week make 39 data bytes, one more than the short row below.
  // Just the two times are parameters, because they are the fields shown with a day and clock
  // text.
  return REPORT(0x40).u8(7).f32(t_zc).i16(1000).f32(0.005f).f32(t_oa).f32(0.96f).f32(-8e-9f).f32(5153.5f)
      .f32(-1.25f).f32(2.5f).f32(-0.75f);
}

// These lines come from the fixed arguments of almanac_page, so rows with different times can
// share them.
const std::string kAlmanacPageTail =
    "\n            i 0:           0.96"
    "\n      OMEGA dot:         -8e-09"
    "\n         sqrt A:         5153.5"
    "\n        OMEGA 0:          -1.25"
    "\n          omega:            2.5"
    "\n            M 0:          -0.75";

TEST(SystemDataDisplay, AlmanacPage) {
  // 147456 s is one day (86400) plus 61056 s, which is 16 h 57 min 36 s, hence Monday 16:57:36.
  // The two times in a row differ so that a text used twice would be caught. A time of -1 still
  // prints its number next to the "no time yet" text.
  expect_texts({
      // Each line has its own time text, although show_time keeps only one.
      {"two time texts", almanac_page(86400.0f, 147456.0f),
       "Almanac for SV 07"
       "\n       Captured:          86400  Mon 00:00:00.00   "
       "\n           week:           1000"
       "\n   Eccentricity:          0.005"
       "\n           T_oa:         147456  Mon 16:57:36.00   " +
           kAlmanacPageTail},
      {"no time yet", almanac_page(-1.0f, 0.0f),
       "Almanac for SV 07"
       "\n       Captured:             -1    <No time yet>   "
       "\n           week:           1000"
       "\n   Eccentricity:          0.005"
       "\n           T_oa:              0  Sun 00:00:00.00   " +
           kAlmanacPageTail},
      {"short", REPORT(0x40).fill(38, 0), bad_length_notice("40", 38) +
                                              "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                              "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  });
}

TEST(SystemDataDisplay, HealthPageAndUtcReports) {
  // This report is just the 32 health bytes, without the week and time bytes that surround them in
  // the 0x58 block.
  REPORT page(0x49);
  for (int i = 0; i < 32; ++i) page.u8(static_cast<uint8_t>(i));  // health of PRN i + 1
  REPORT utc(0x4F);
  utc.f64(-9.313225746154785e-10).f32(-8.8817842e-16f).i16(18).f32(405504.0f);  // a0, a1, dt_ls, t_ot
  utc.i16(2200).i16(1929).i16(7).i16(-1);                                       // wn_t, wn_lsf, dn, dt_lsf
  // The shared health lines begin with a line break because they follow a header in 0x58;
  // substr(1) drops it here, where they open the text. The sizes are exact: 31 bytes are too few
  // for 0x49, and 27 are one too many for 0x4F.
  expect_texts({
      {"0x49 has the layout of the 0x58 page", page, kHealthLines.substr(1)},
      {"0x49 short", REPORT(0x49).fill(31, 0), bad_length_notice("49", 31) +
                                                   "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                                   "\n 00 00 00 00 00 00 00 00 00 00 00"},
      {"0x4F has the lines of the 0x58 UTC block", utc, "UTC Correction Data" + kUtcLines},
      {"0x4F long", REPORT(0x4F).fill(27, 0), bad_length_notice("4F", 27) +
                                                  "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                                  "\n 00 00 00 00 00 00 00"},
  });
}

}  // namespace
