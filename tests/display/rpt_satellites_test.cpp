#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/report_text.h"
#include "report_runs.h"

using namespace report_runs;

namespace {

const std::string kRawHeading =
    "Raw Measurement Data"
    "\n   SV  Sample   SNR  Code Phase   Doppler    Seconds     Time of Meas";
const std::string kEphHeading =
    "Ephemeris Status"
    "\n    SV     Time collected     Health  IODE        t oe         Fit   URA";
const std::string kTrackHeading =
    "Tracking Info"
    "\n   SV  C S Acq Eph   SNR     Time of Meas       Elev  Azim   Old Msec BadD DCol";
const std::string kDgpsHeading =
    "Differential Correction Status"
    "\n    SV  Status  StaH  SV H  IODE1  IODE2  Z-count time        PRC    RRC    DRC";

// A 0x5C report of PRN 5. Its packed byte 0x10 (channel 3, slot 1) is a DLE
// on the line.
REPORT tracking() {
  return REPORT(0x5C)
      .u8(5)
      .u8(0x10)
      .u8(1)             // acquisition flag
      .u8(1)             // ephemeris flag
      .f32(12.5f)        // signal level
      .f32(-1.0f)        // time of last measurement: none yet
      .f32(0.5236f)      // elevation, rad
      .f32(3.14159265f)  // azimuth, rad
      .u8(0)             // old measurement flag
      .u8(1)             // integer msec flag
      .u8(0)             // bad data flag
      .u8(1);            // data collection flag
}

const std::string kTrackRow5 =
    "\n SV 5"  // PRN
    "  3 1"    // channel 3, slot 1
    "  1   1"  // acquisition, ephemeris
    "   12.5"  // signal level
    "     <No time yet>   "
    "   30.0  180.0"  // elevation, azimuth in degrees
    "   0    1    0    1";

TEST(SatelliteDisplays, SignalLevels) {
  expect_texts({
      {"none", REPORT(0x47).u8(0), "SNR for satellites: 0"},
      {"two", REPORT(0x47).u8(2).u8(5).f32(43.5f).u8(17).f32(7.25f),
       "SNR for satellites: 2"
       "\n    SV 05    43.50"
       "\n    SV 17     7.25"},
      {"count and length disagree", REPORT(0x47).u8(2).u8(5).f32(1.0f),
       "ROWA report packet ID 47h, length 6: Bad length\n 02 05 3F 80 00 00"},
  });
}

// A report may list up to 51 satellites; every one is shown, none past the
// list is read.
TEST(SatelliteDisplays, SignalLevelsOfManySatellites) {
  for (int n : {13, 51}) {
    REPORT r(0x47);
    r.u8(static_cast<uint8_t>(n));
    for (int prn = 1; prn <= n; ++prn) r.u8(static_cast<uint8_t>(prn)).f32(40.0f);
    const std::string text = shown(r);
    char last[32];
    snprintf(last, sizeof last, "\n    SV %02d    40.00", n);
    EXPECT_EQ(text.rfind("SNR for satellites: " + std::to_string(n), 0), 0u) << n;
    EXPECT_EQ(text.size() - text.rfind(last), std::string(last).size()) << n << " ends with its last satellite";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), n) << n;
  }
}

REPORT sv_list(uint8_t code_type, std::initializer_list<int> prns) {
  uint8_t status[32] = {};
  for (int prn : prns) status[prn - 1] = 1;
  REPORT r(0x59);
  r.u8(code_type);
  for (uint8_t s : status) r.u8(s);
  return r;
}

TEST(SatelliteDisplays, SatelliteLists) {
  expect_texts({
      {"disabled", sv_list(3, {2, 17}), "SVs Disabled:\n 02 17"},
      {"none disabled", sv_list(3, {}), "SVs Disabled:\nNone"},
      {"health ignored", sv_list(6, {1, 32}), "SVs with Health Ignored:\n 01 32"},
      {"other list type", sv_list(5, {4}), ""},
      {"short", REPORT(0x59).u8(3).fill(31, 0),
       "ROWA report packet ID 59h, length 32: Bad length"
       "\n 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "\n 00 00 00 00 00 00 00 00 00 00 00 00"},
  });
  EXPECT_EQ(rpt_parsed(), RPT_BAD_LENGTH);
  shown(sv_list(5, {}));
  EXPECT_EQ(rpt_parsed(), RPT_SHOWN) << "another list type is shown as nothing, not as a refusal";
}

struct TABLE_ROW {
  const char* name;
  REPORT report;
  std::string heading;
  std::string row;
};

// One report of each table kind with its heading and its row.
std::vector<TABLE_ROW> table_rows() {
  return {
      {"raw measurement", REPORT(0x5A).u8(7).f32(1000.0f).f32(45.5f).f32(1234.5f).f32(-321.25f).f64(90061.5),
       kRawHeading,
       "\n   07"        // PRN
       "  1000"         // sample length
       "    45.5"       // signal level
       "    1234.50"    // code phase
       "    -321.25"    // Doppler
       "    90061.500"  // seconds of the week
       "  Mon 01:01:01.50   "},
      {"ephemeris status",
       REPORT(0x5B)
           .u8(12)
           .f32(2 * 86400 + 5 * 3600 + 6 * 60 + 7)  // collected on day 2
           .u8(0)                                   // health
           .u8(0x3A)                                // IODE
           .f32(3 * 86400 + 2 * 3600)               // t_oe on day 3
           .u8(1)                                   // fit interval flag
           .f32(2.8f),                              // URA
       kEphHeading,
       "\n  SV12"
       "   Tue 05:06:07.00   "
       "    0h"
       "     3Ah"
       "  Wed 02:00:00.00   "
       "   1"
       "    2.8"},
      {"tracking status", tracking(), kTrackHeading, kTrackRow5},
      {"dgps status", report(0x85, {14, 3, 0, 2, 0x1A, 0x1B}).f32(3600.0f).f32(-12.34f).f32(0.3f).f32(1.5f),
       kDgpsHeading,
       "\n    14"
       "  3= Age"  // summary status and its text
       "    0"     // station health
       "    2"     // UDRE
       "    1A    1B"
       "   Sun 01:00:00.00   "
       "  -12.3    0.3    1.5"},
  };
}

TEST(SatelliteDisplays, TableRows) {
  for (const TABLE_ROW& c : table_rows()) EXPECT_EQ(shown(c.report), c.heading + c.row) << c.name;
}

// Each table report writes its heading once, before the first of a run.
TEST(SatelliteDisplays, EachHeadingOncePerRun) {
  for (const TABLE_ROW& c : table_rows()) {
    EXPECT_EQ(run_text({c.report, c.report, c.report}), c.heading + c.row + c.row + c.row) << c.name;
  }
}

// The summary status names six codes; any other code reads "Unkn".
TEST(SatelliteDisplays, DgpsSummaryStatusText) {
  struct {
    uint8_t status;
    const char* shown;
  } cases[] = {{0, " 0=Good"}, {5, " 5=IODE"}, {6, " 6=Unkn"}, {9, " 9=Unkn"}, {0xFF, "FF=Unkn"}};
  for (const auto& c : cases) {
    const std::string text = shown(report(0x85, {1, c.status, 0, 0, 0, 0}).f32(0).f32(0).f32(0).f32(0));
    EXPECT_NE(text.find("\n     1 " + std::string(c.shown) + "    0"), std::string::npos)
        << int(c.status) << ": " << text;
  }
}

TEST(SatelliteDisplays, RunEndsAtAnotherReport) {
  const REPORT row = tracking();
  // Another report in between ends the run, a superpacket too.
  const REPORT utm = report(0x8F, {0x19, 0, 'E'});
  EXPECT_EQ(run_text({row, utm, row}),
            kTrackHeading + kTrackRow5 + "\nUTM Position Output is Enabled\n" + kTrackHeading + kTrackRow5);
  // Each table report has its own run.
  const REPORT dgps = report(0x85, {1, 0, 0, 0, 0, 0}).f32(0).f32(0).f32(0).f32(0);
  const std::string dgps_row =
      "\n     1  0=Good    0    0    00    00   Sun 00:00:00.00   "  // time text
      "    0.0    0.0    0.0";
  EXPECT_EQ(run_text({row, dgps, dgps, row}),
            kTrackHeading + kTrackRow5 + "\n" + kDgpsHeading + dgps_row + dgps_row + "\n" + kTrackHeading + kTrackRow5);
  // A run goes on from one stream to the next.
  shown(row);
  EXPECT_EQ(row.text(), kTrackRow5.substr(1));
}

// A corrupt time field (a NaN) shows the bad-time text instead of picking a
// day name outside the table.
TEST(SatelliteDisplays, NanTimeIsABadTime) {
  const REPORT row = REPORT(0x85)
                         .u8(1)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u32(0x7FC00000)  // Z-count time of week: a NaN
                         .f32(0)
                         .f32(0)
                         .f32(0);
  EXPECT_EQ(shown(row), kDgpsHeading +
                            "\n     1  0=Good    0    0    00    00       <Bad time>     "
                            "    0.0    0.0    0.0");
}

TEST(SatelliteDisplays, RefusedTableRowKeepsItsHeading) {
  EXPECT_EQ(shown(REPORT(0x5B).fill(15, 0)), kEphHeading +
                                                 "\nROWA report packet ID 5Bh, length 15: Bad length"
                                                 "\n 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(
      shown(REPORT(0x5A).fill(24, 0)).rfind(kRawHeading + "\nROWA report packet ID 5Ah, length 24: Bad length\n", 0),
      0u);
  EXPECT_EQ(
      shown(REPORT(0x5C).fill(25, 0)).rfind(kTrackHeading + "\nROWA report packet ID 5Ch, length 25: Bad length\n", 0),
      0u);
  EXPECT_EQ(
      shown(REPORT(0x85).fill(21, 0)).rfind(kDgpsHeading + "\nROWA report packet ID 85h, length 21: Bad length\n", 0),
      0u);
}

REPORT selection(uint8_t mode_byte, std::initializer_list<uint8_t> prns) {
  REPORT r(0x6D);
  r.u8(mode_byte).f32(1.5f).f32(1.25f).f32(2.0f).f32(0.75f);
  for (uint8_t prn : prns) r.u8(prn);
  return r;
}

TEST(SatelliteDisplays, Selection) {
  expect_texts({
      // 4 satellites, auto, ndim 4; the PRN 0 entry is skipped.
      {"auto 3-D", selection(0x44, {3, 0, 12, 31}),
       "Mode: 4 SV (3-D, Auto): 03 12 31\n      P, H, V, TDOP = 1.50, 1.25, 2.00, 0.75"},
      {"manual 2-D", selection(0x1B, {7}),
       "Mode: 1 SV (2-D, Manual): 07\n      P, H, V, TDOP = 1.50, 1.25, 2.00, 0.75"},
      {"nine satellites", selection(0x94, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       "ROWA report packet ID 6Dh, length 26: Bad length"
       "\n 94 3F C0 00 00 3F A0 00 00 40 00 00 00 3F 40 00 00 01 02 03"
       "\n 04 05 06 07 08 09"},
      {"count and length disagree", selection(0x24, {1}).u8(0).u8(0),
       "ROWA report packet ID 6Dh, length 20: Bad length"
       "\n 24 3F C0 00 00 3F A0 00 00 40 00 00 00 3F 40 00 00 01 00 00"},
  });
}

TEST(SatelliteDisplays, FullMeasurementControls) {
  expect_texts({
      {"enabled", report(0x6E, {0x01, 1, 5}), "Full msmt packet (6F-01) enabled with 5 sec interval"},
      {"disabled", report(0x6E, {0x01, 0, 9}), "Full msmt packet disabled"},
      {"short", report(0x6E, {0x01, 1}), "ROWA report packet ID 6Eh, length 2: Bad length\n 01 01"},
  });
}

// A carrier-phase message with `numsvs` blocks of which `blocks` are present.
REPORT carrier_phase(uint8_t numsvs, int blocks, double range = 21000000.375) {
  const int len = 21 + 27 * blocks + 3;
  REPORT r(0x6F);
  r.u8(0x01).u8(0x02).i16(static_cast<int16_t>(len - 1)).f64(123456789.0).f64(0.25).u8(numsvs);
  for (int i = 0; i < blocks; ++i) {
    r.u8(9)        // PRN
        .u8(0x5A)  // flags
        .u8(0)     // reserved
        .u8(45)    // elevation
        .i16(270)  // azimuth
        .u8(180)   // signal strength, quarter units
        .f64(range)
        .f64(-98765.5)
        .f32(-1500.5f);
  }
  return r.i16(0x1234).u8(0x03);  // check sum, postamble
}

TEST(SatelliteDisplays, CarrierPhaseMessage) {
  const std::string header = "(6E-01)  Time = 123456.789 secs, off = 0.250 msec, numsvs = ";
  const std::string block = "\n  *SV09 (5A) S 45.00  PR 21000000.4  Cph    -98765.50  Dp -1500.50";
  expect_texts({
      {"no satellites", carrier_phase(0, 0), header + "0"},
      {"one satellite", carrier_phase(1, 1), header + "1" + block},
      {"eight satellites", carrier_phase(8, 8),
       header + "8" + block + block + block + block + block + block + block + block},
  });
  // The record holds 8 blocks, and 9 blocks cannot fit a packet: a count
  // above 8 is refused and the bytes are dumped.
  const std::string refused = shown(carrier_phase(9, 8));
  EXPECT_EQ(refused.rfind("ROWA report packet ID 6Fh, length 240: Bad length\n 01 02 00 EF", 0), 0u) << refused;
  // Eight pseudoranges of 1e300 print 302 characters each, more than the
  // text buffer holds: the text is cut at its end, not written past it.
  const std::string huge = shown(carrier_phase(8, 8, 1e300));
  EXPECT_EQ(huge.size(), static_cast<size_t>(kOutbufSize - 2)) << "all but the NUL and the leading line feed";
  EXPECT_EQ(huge.rfind(header + "8\n  *SV09 (5A) S 45.00  PR 1000000000", 0), 0u);
}

}  // namespace
