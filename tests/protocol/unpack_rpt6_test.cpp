/*
 * Checks how the rpt_0x functions decode receiver reports, by feeding them hand-written big-endian
 * packets and comparing what lands in the output arguments. A return of 0 means the report was
 * accepted and 1 means it was refused. Outputs are often prefilled with a marker value, so a test
 * can tell a stored field from one left alone; several unpackers store a count, length or subcode
 * before they refuse. A table covers the fixed-length reports, separate tests cover the two whose
 * length depends on a satellite count, and the last two tests feed packets from the command
 * builders back through the matching unpackers.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "length_check.h"
#include "protocol/build.h"
#include "protocol/unpack.h"
#include "report_packet.h"

namespace {

// Each row gives a report name, its one valid data length and a lambda that routes the outputs
// into an OUTS record, so unpackers with different signatures fit one table. The length is the sum
// of the field sizes: 0x85 has six bytes and four singles, 6 + 4 * 4 = 22, and 0x83 has four
// doubles and a single, 4 * 8 + 4 = 36. The rows for 0x7B and 0xBB also give the offset of the
// output that receives the subcode, which those two unpackers store even when they go on to refuse
// it.
TEST(ReportLengths, FixedLengthReportsRefuseEveryOtherLength) {
  const LENGTH_CASE cases[] = {
      {"0x6E", 3, [](const ROWAPKT* p, OUTS* o) { return rpt_0x6E(p, &o->b[0], &o->b[1], &o->b[2]); }},
      {"0x70", 4, [](const ROWAPKT* p, OUTS* o) { return rpt_0x70(p, &o->b[0], &o->b[1], &o->b[2], &o->b[3]); }},
      {"0x72", 32, [](const ROWAPKT* p, OUTS* o) { return rpt_0x72(p, &o->s[0], &o->pfp); }},
      {"0x74", 4, [](const ROWAPKT* p, OUTS* o) { return rpt_0x74(p, &o->f[0]); }},
      {"0x78", 2, [](const ROWAPKT* p, OUTS* o) { return rpt_0x78(p, &o->s[0]); }},
      {"0x7B", 6, [](const ROWAPKT* p, OUTS* o) { return rpt_0x7B(p, &o->b[0], &o->b[1], &o->ul[0]); },
       offsetof(OUTS, b[0])},
      {"0x82", 1, [](const ROWAPKT* p, OUTS* o) { return rpt_0x82(p, &o->b[0]); }},
      {"0x83", 36, [](const ROWAPKT* p, OUTS* o) { return rpt_0x83(p, &o->d[0], &o->d[3], &o->f[0]); }},
      {"0x84", 36,
       [](const ROWAPKT* p, OUTS* o) { return rpt_0x84(p, &o->d[0], &o->d[1], &o->d[2], &o->d[3], &o->f[0]); }},
      {"0x85", 22,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x85(p, &o->b[0], &o->b[1], &o->b[2], &o->b[3], &o->b[4], &o->b[5], &o->f[0], &o->f[1], &o->f[2],
                         &o->f[3]);
       }},
      {"0xBB", 40, [](const ROWAPKT* p, OUTS* o) { return rpt_0xBB(p, &o->cfg); }, offsetof(OUTS, cfg.bSubcode)},
      {"0xBC", 10,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0xBC(p, &o->b[0], &o->b[1], &o->b[2], &o->b[3], &o->b[4], &o->b[5], &o->b[6], &o->b[7], &o->b[8],
                         &o->b[9]);
       }},
  };
  for (const LENGTH_CASE& c : cases) expect_only_own_length(c);
}

// 0x4B is 0100 1011 in binary: the high nibble gives 4 satellites, bit 0x08 is the mode and the
// low three bits give dimension 3. The mode is masked but not shifted down, so the expected value
// is 8 and not 1. The data length is 1 + 4 * 4 + 4 = 21, one byte per satellite after the four
// singles.
TEST(Report6D, CountModeAndDimensionShareTheFirstByte) {
  const ROWAPKT p = report_packet({
      0x4B,                    // 4 satellites, manual bit 0x08, dimension code 3
      0x3F, 0xC0, 0x00, 0x00,  // PDOP 1.5
      0x40, 0x00, 0x00, 0x00,  // HDOP 2.0
      0x40, 0x20, 0x00, 0x00,  // VDOP 2.5
      0x40, 0x40, 0x00, 0x00,  // TDOP 3.0
      0x05, 0x10, 0x00, 0x1F,  // PRNs 5, 16, 0, 31
  });
  uint8_t manual_mode = 0, nsvs = 0, ndim = 0;
  uint8_t sv_prn[9];
  // The marker shows where the PRN list ends: four entries are stored and the other five must
  // still read 0xCC. PRN 0 in the third slot is stored like the others and does not end the list.
  std::memset(sv_prn, 0xCC, sizeof sv_prn);
  float pdop = 0, hdop = 0, vdop = 0, tdop = 0;
  ASSERT_EQ(0, rpt_0x6D(&p, &manual_mode, &nsvs, &ndim, sv_prn, &pdop, &hdop, &vdop, &tdop));
  EXPECT_EQ(nsvs, 4);
  EXPECT_EQ(manual_mode, 8);
  EXPECT_EQ(ndim, 3);
  // Exact comparison works because 1.5, 2.0, 2.5 and 3.0 have exact binary forms; the packets here
  // use such values throughout.
  EXPECT_EQ(pdop, 1.5f);
  EXPECT_EQ(hdop, 2.0f);
  EXPECT_EQ(vdop, 2.5f);
  EXPECT_EQ(tdop, 3.0f);
  const uint8_t want[9] = {5, 16, 0, 31, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(0, std::memcmp(sv_prn, want, sizeof want));
}

// The count is taken from the first byte before the length is checked, so a refused packet still
// changes nsvs while the other outputs keep their old values. A valid length is 17 plus the count.
// Four satellites need 21 bytes, so 20 and 22 are both refused. Nine satellites at 26 bytes do
// match that sum, so the refusal there must come from a limit on the count. With a length of 0
// even the count stays untouched, although the buffer holds 0x4B.
TEST(Report6D, RefusalsStoreOnlyTheCount) {
  struct Case {
    const char* name;
    uint8_t first;
    int16_t len;
    uint8_t nsvs_after;
  };
  const Case cases[] = {
      {"nine satellites at 26 bytes", 0x9B, 26, 9},
      {"nine satellites at 17 bytes", 0x9B, 17, 9},
      {"fifteen satellites at 256 bytes", 0xF3, 256, 15},
      {"four satellites at 20 bytes", 0x4B, 20, 4},
      {"four satellites at 22 bytes", 0x4B, 22, 4},
      {"no first byte", 0x4B, 0, 0xAA},
  };
  for (const Case& c : cases) {
    ROWAPKT p = report_packet({c.first});
    // Overrides the length that came with the one-byte packet, so the claimed length varies
    // independently of the first byte.
    p.len = c.len;
    // None of these markers can come from decoding: a count from a nibble is at most 15, the mode
    // is 0 or 8 and the dimension is at most 7.
    uint8_t manual_mode = 0xAA, nsvs = 0xAA, ndim = 0xAA;
    uint8_t sv_prn[8];
    std::memset(sv_prn, 0xAA, sizeof sv_prn);
    float pdop = -7, hdop = -7, vdop = -7, tdop = -7;
    EXPECT_EQ(1, rpt_0x6D(&p, &manual_mode, &nsvs, &ndim, sv_prn, &pdop, &hdop, &vdop, &tdop)) << c.name;
    EXPECT_EQ(nsvs, c.nsvs_after) << c.name;
    EXPECT_EQ(manual_mode, 0xAA) << c.name;
    EXPECT_EQ(ndim, 0xAA) << c.name;
    EXPECT_EQ(sv_prn[0], 0xAA) << c.name;
    EXPECT_EQ(sv_prn[7], 0xAA) << c.name;
    EXPECT_EQ(pdop, -7.0f) << c.name;
    EXPECT_EQ(tdop, -7.0f) << c.name;
  }
}

// Two satellite blocks: 21 header bytes, 2 x 27 block bytes, 3 trailer bytes.
ROWAPKT carrier_phase_two_blocks() {
  // Other tests patch this packet by offset, so adding or removing a byte here breaks them. The
  // length field is at 2 and 3, the block count at 20, block 0 starts at 21, block 1 at 48 and the
  // trailer at 75. Some values are there to test sign handling: elevation 0xF6 is 246 - 256 = -10
  // and azimuth 0xFFFF is -1, while azimuth 0x012C needs both of its bytes to give 300.
  return report_packet({
      0x01,                                            // subcode
      0xAA,                                            // preamble
      0x00, 0x4D,                                      // length 77 = data length - 1
      0x40, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // receive time 1024.0 ms
      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // clock offset -2.0 ms
      0x02,                                            // two blocks
      // block 0
      0x05,                                            // PRN 5
      0x81,                                            // flags
      0x7E,                                            // reserved
      0xF6,                                            // elevation -10
      0x01, 0x2C,                                      // azimuth 300
      0xB4,                                            // signal strength 180 quarters
      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // pseudorange 2.0
      0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // carrier phase 0.5
      0xBF, 0x80, 0x00, 0x00,                          // Doppler -1.0
      // block 1
      0x1F,                                            // PRN 31
      0x00,                                            // flags
      0x00,                                            // reserved
      0x5A,                                            // elevation 90
      0xFF, 0xFF,                                      // azimuth -1
      0x00,                                            // signal strength 0
      0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // pseudorange 3.0
      0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // carrier phase 1.0
      0x41, 0x20, 0x00, 0x00,                          // Doppler 10.0
      // trailer
      0x12, 0x34,                                      // check sum, not verified
      0x55,                                            // postamble
  });
}

// Unpacks into a record prefilled with 0xCC, so fields left alone show.
int unpack_cph1(const ROWAPKT& p, cph1_msg_struct* cph) {
  std::memset(cph, 0xCC, sizeof *cph);
  return rpt_0x6F01(&p, cph);
}

TEST(Report6F01, HeaderBlocksAndTrailer) {
  const ROWAPKT p = carrier_phase_two_blocks();
  // Guards the packet itself: 21 + 2 * 27 + 3 = 78. A miscounted byte in the table above stops the
  // test here and not as a puzzling decode failure.
  ASSERT_EQ(p.len, 78);
  cph1_msg_struct cph;
  ASSERT_EQ(0, unpack_cph1(p, &cph));
  EXPECT_EQ(cph.subcode, 0x01);
  EXPECT_EQ(cph.preamble, 0xAA);
  EXPECT_EQ(cph.length, 77);
  EXPECT_EQ(cph.receive_time, 1024.0);
  EXPECT_EQ(cph.clock_offset, -2.0);
  EXPECT_EQ(cph.numsvs, 2);
  EXPECT_EQ(cph.db[0].prn, 5);
  EXPECT_EQ(cph.db[0].flagbyte, 0x81);
  EXPECT_EQ(cph.db[0].reserved, 0x7E);
  EXPECT_EQ(cph.db[0].elev, -10);
  EXPECT_EQ(cph.db[0].azim, 300);
  // The raw count is stored, still in quarters; the unpacker does not divide it by 4.
  EXPECT_EQ(cph.db[0].signal_strength, 180);
  EXPECT_EQ(cph.db[0].pseudorange, 2.0);
  EXPECT_EQ(cph.db[0].carrier_phase, 0.5);
  EXPECT_EQ(cph.db[0].Doppler, -1.0f);
  EXPECT_EQ(cph.db[1].prn, 31);
  EXPECT_EQ(cph.db[1].elev, 90);
  EXPECT_EQ(cph.db[1].azim, -1);
  EXPECT_EQ(cph.db[1].pseudorange, 3.0);
  EXPECT_EQ(cph.db[1].carrier_phase, 1.0);
  EXPECT_EQ(cph.db[1].Doppler, 10.0f);
  EXPECT_EQ(cph.checksum, 0x1234);
  EXPECT_EQ(cph.postamble, 0x55);
  EXPECT_EQ(cph.db[2].prn, 0xCC);  // blocks past numsvs stay as they were
}

// The trailer position depends on the block count: 21 + 27 * 0 = 21, so the check sum moves to
// bytes 21 and 22 and the postamble to 23. The rest of the two-block packet still sits in the
// buffer beyond the new length of 24 and must not be read as a block.
TEST(Report6F01, NoBlocksTakesTheTrailerRightAfterTheHeader) {
  ROWAPKT p = carrier_phase_two_blocks();
  p.buf[3] = 23;  // length 23
  p.buf[20] = 0;  // no blocks
  // Overwrites the PRN and flags of the former block 0, which are now the place of the check sum.
  p.buf[21] = 0xBE;
  p.buf[22] = 0xEF;
  p.buf[23] = 0x77;
  p.len = 24;
  cph1_msg_struct cph;
  ASSERT_EQ(0, unpack_cph1(p, &cph));
  EXPECT_EQ(cph.numsvs, 0);
  EXPECT_EQ(cph.checksum, 0xBEEF);
  EXPECT_EQ(cph.postamble, 0x77);
  EXPECT_EQ(cph.db[0].prn, 0xCC);
}

// Most rows keep the length field equal to the data length less 1, so that a later check has to
// refuse them. 0x014D has the low byte 0x4D = 77 that would be right for 78 bytes, so both bytes
// must take part in the comparison. 23 bytes is one less than header plus trailer. Two blocks need
// 78 bytes, not 76; nine need 21 + 243 + 3 = 267, not 256; eight need 240, not 239.
TEST(Report6F01, RefusedPacketsStoreAtMostTheLength) {
  struct Case {
    const char* name;
    int16_t len;
    uint16_t length;  // the 16-bit length field
    uint8_t numsvs;
    // True when the data reaches past the length field, which ends at byte 3. The unpacker stores
    // that field before it compares it, so the later refusals leave it changed.
    bool length_stored;
  };
  const Case cases[] = {
      {"too short for the length field", 3, 2, 2, false},
      {"no data at all", 0, 0xFF, 2, false},
      {"length field disagrees with the data length", 78, 80, 2, true},
      {"length field high byte set", 78, 0x014D, 2, true},
      {"too short for header and trailer", 23, 22, 0, true},
      {"blocks run into the trailer", 76, 75, 2, true},
      {"nine blocks cannot fit the record", 256, 255, 9, true},
      {"eight blocks one byte short", 239, 238, 8, true},
  };
  for (const Case& c : cases) {
    ROWAPKT p = carrier_phase_two_blocks();
    // Big-endian split: 0x014D becomes 0x01 in byte 2 and 0x4D in byte 3.
    p.buf[2] = static_cast<uint8_t>(c.length >> 8);
    p.buf[3] = static_cast<uint8_t>(c.length);
    p.buf[20] = c.numsvs;
    p.len = c.len;
    cph1_msg_struct cph, before;
    // Must use the same fill byte as unpack_cph1, since the two records are compared whole,
    // padding included.
    std::memset(&before, 0xCC, sizeof before);
    EXPECT_EQ(1, unpack_cph1(p, &cph)) << c.name;
    if (c.length_stored) {
      EXPECT_EQ(cph.length, c.length) << c.name;
      // Copies the one permitted change into the expected record, so the comparison below still
      // catches a write to some other field.
      before.length = cph.length;
    }
    EXPECT_EQ(0, std::memcmp(&before, &cph, sizeof cph)) << c.name << ": more than the length was stored";
  }
}

// Eight is the largest accepted count, as nine is refused above. The last block starts at 21 + 7 *
// 27 = 210 and ends at 236, and the trailer fills bytes 237 to 239. Marking the first byte of that
// block and the last byte of the packet shows that both ends are reached.
TEST(Report6F01, EightBlocksFillTheRecord) {
  ROWAPKT p = report_packet({});
  p.len = 21 + 8 * 27 + 3;  // 240
  std::memset(p.buf, 0, p.len);
  // 239 fits in the low byte; the high byte at offset 2 is already 0 from the fill.
  p.buf[3] = static_cast<uint8_t>(p.len - 1);
  p.buf[20] = 8;
  p.buf[21 + 7 * 27] = 29;  // PRN of the last block
  p.buf[p.len - 1] = 0x42;
  cph1_msg_struct cph{};
  ASSERT_EQ(0, rpt_0x6F01(&p, &cph));
  EXPECT_EQ(cph.db[7].prn, 29);
  EXPECT_EQ(cph.postamble, 0x42);
}

TEST(ReportSettings, FiltersAgeAndModes) {
  const ROWAPKT p70 = report_packet({0x01, 0x00, 0x01, 0x42});  // dynamic on, static off, altitude on, extra
  // stat starts at 9 because its expected value is 0; starting at 0 it would pass even if it were
  // not stored.
  uint8_t dyn = 0, stat = 9, alt = 0, extra = 0;
  ASSERT_EQ(0, rpt_0x70(&p70, &dyn, &stat, &alt, &extra));
  EXPECT_EQ(dyn, 1);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(alt, 1);
  EXPECT_EQ(extra, 0x42);

  const ROWAPKT p6e = report_packet({0x01, 0x01, 0x05});  // subcode 0x01, enabled, 5 s
  uint8_t subcode = 0, enable = 0, interval = 0;
  ASSERT_EQ(0, rpt_0x6E(&p6e, &subcode, &enable, &interval));
  EXPECT_EQ(subcode, 1);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(interval, 5);

  const ROWAPKT p74 = report_packet({0xBF, 0x80, 0x00, 0x00});  // -1.0: altitude filter disabled
  float alt_filter_parm = 0;
  ASSERT_EQ(0, rpt_0x74(&p74, &alt_filter_parm));
  EXPECT_EQ(alt_filter_parm, -1.0f);

  // The word 0xFFFE would be 65534 if read as unsigned.
  const ROWAPKT p78 = report_packet({0xFF, 0xFE});  // max age -2, signed
  int16_t maxage = 0;
  ASSERT_EQ(0, rpt_0x78(&p78, &maxage));
  EXPECT_EQ(maxage, -2);

  const ROWAPKT p82 = report_packet({0x03});  // DGPS-corrected, automatic
  uint8_t diff_mode = 0;
  ASSERT_EQ(0, rpt_0x82(&p82, &diff_mode));
  EXPECT_EQ(diff_mode, 3);
}

// Each byte parameter travels in a 16-bit word, high byte first, and the high byte is ignored:
// 0xAB07 gives 7 and 0x7FFF gives 255. The nonzero high bytes would show up if the wrong half were
// taken. The fields add up to the 32 bytes of this report: 2 + 4 + 4 * 2 + 4 * 4 + 2.
TEST(Report72, ByteParametersAreTheLowBytesOfWords) {
  const ROWAPKT p = report_packet({
      0x00, 0x01,              // pf: position filter enabled
      0x3F, 0xC0, 0x00, 0x00,  // flt1 1.5
      0xAB, 0x07,              // chr1 7 (high byte dropped)
      0x00, 0x08,              // chr2 8
      0xFF, 0x09,              // chr3 9
      0x01, 0x0A,              // chr4 10
      0x40, 0x00, 0x00, 0x00,  // flt2 2.0
      0x40, 0x20, 0x00, 0x00,  // flt3 2.5
      0x40, 0x40, 0x00, 0x00,  // flt4 3.0
      0x41, 0x20, 0x00, 0x00,  // flt5 10.0
      0x7F, 0xFF,              // chr5 255: static filter disabled
  });
  int16_t pf = 0;
  ROWA_POS_FILT_PARMS params{};
  ASSERT_EQ(0, rpt_0x72(&p, &pf, &params));
  EXPECT_EQ(pf, 1);
  EXPECT_EQ(params.flt1, 1.5f);
  EXPECT_EQ(params.chr1, 7);
  EXPECT_EQ(params.chr2, 8);
  EXPECT_EQ(params.chr3, 9);
  EXPECT_EQ(params.chr4, 10);
  EXPECT_EQ(params.flt2, 2.0f);
  EXPECT_EQ(params.flt3, 2.5f);
  EXPECT_EQ(params.flt4, 3.0f);
  EXPECT_EQ(params.flt5, 10.0f);
  EXPECT_EQ(params.chr5, 255);
}

// Bit n of the mask stands for sentence n. The last byte, 0x0B = 8 + 2 + 1, sets bits 3, 1 and 0,
// and the leading 0x80 sets bit 31, which together make 0x8000000B.
TEST(Report7B, SubcodeZeroOnly) {
  const ROWAPKT good = report_packet({
      0x00,                    // subcode 0
      0x05,                    // every 5 s
      0x80, 0x00, 0x00, 0x0B,  // sentences 0, 1, 3 and 31
  });
  uint8_t subcode = 0xAA, interval = 0xAA;
  uint32_t mask = 0;
  ASSERT_EQ(0, rpt_0x7B(&good, &subcode, &interval, &mask));
  EXPECT_EQ(subcode, 0);
  EXPECT_EQ(interval, 5);
  EXPECT_EQ(mask, 0x8000000Bu);

  // Same length and contents apart from the subcode, so the subcode alone causes the refusal. It
  // is stored first, which lets a caller see which one arrived, while the interval and mask keep
  // their old values.
  ROWAPKT bad = good;
  bad.buf[0] = 1;
  // The accepted call above filled these, so they need fresh markers before the refused one.
  subcode = 0xAA, interval = 0xAA, mask = 7;
  EXPECT_EQ(1, rpt_0x7B(&bad, &subcode, &interval, &mask));
  EXPECT_EQ(subcode, 1);
  EXPECT_EQ(interval, 0xAA);
  EXPECT_EQ(mask, 7u);
}

// Both double positions share one layout: three doubles, a double, a single.
const ROWAPKT kDoublePosition = report_packet({
    0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 1.0
    0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2.0
    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // -2.0
    0x40, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // clock bias 1024.0
    0x42, 0xC8, 0x00, 0x00,                          // time of fix 100.0
});

// One packet serves both reports because their bytes are laid out alike. The difference is in the
// signatures: rpt_0x83 fills an array of three, rpt_0x84 takes a pointer for each coordinate.
TEST(Report83And84, DoublePositions) {
  double ecef[3] = {}, bias = 0;
  float tof = 0;
  ASSERT_EQ(0, rpt_0x83(&kDoublePosition, ecef, &bias, &tof));
  EXPECT_EQ(ecef[0], 1.0);
  EXPECT_EQ(ecef[1], 2.0);
  EXPECT_EQ(ecef[2], -2.0);
  EXPECT_EQ(bias, 1024.0);
  EXPECT_EQ(tof, 100.0f);

  double lat = 0, lon = 0, alt = 0;
  // Clears the results of the first call; otherwise the checks on bias and tof would pass even if
  // rpt_0x84 stored neither.
  bias = 0, tof = 0;
  ASSERT_EQ(0, rpt_0x84(&kDoublePosition, &lat, &lon, &alt, &bias, &tof));
  EXPECT_EQ(lat, 1.0);
  EXPECT_EQ(lon, 2.0);
  EXPECT_EQ(alt, -2.0);
  EXPECT_EQ(bias, 1024.0);
  EXPECT_EQ(tof, 100.0f);
}

// Within the six bytes, and again within the four singles, no value occurs twice, so two swapped
// outputs would fail the test.
TEST(Report85, CorrectionStatus) {
  const ROWAPKT p = report_packet({
      0x0C,                    // PRN 12
      0x03,                    // summary status 3
      0x01,                    // station health
      0x02,                    // UDRE
      0x4F,                    // IODE 1
      0x50,                    // IODE 2
      0x42, 0xC8, 0x00, 0x00,  // Z-count 100.0
      0xBF, 0x80, 0x00, 0x00,  // range correction -1.0
      0x3F, 0x00, 0x00, 0x00,  // range-rate correction 0.5
      0x40, 0x80, 0x00, 0x00,  // delta range correction 4.0
  });
  uint8_t prn = 0, summary = 0, health = 0, udre = 0, iode1 = 0, iode2 = 0;
  float zc = 0, rc = 0, rrc = 0, drc = 0;
  ASSERT_EQ(0, rpt_0x85(&p, &prn, &summary, &health, &udre, &iode1, &iode2, &zc, &rc, &rrc, &drc));
  EXPECT_EQ(prn, 12);
  EXPECT_EQ(summary, 3);
  EXPECT_EQ(health, 1);
  EXPECT_EQ(udre, 2);
  EXPECT_EQ(iode1, 0x4F);
  EXPECT_EQ(iode2, 0x50);
  EXPECT_EQ(zc, 100.0f);
  EXPECT_EQ(rc, -1.0f);
  EXPECT_EQ(rrc, 0.5f);
  EXPECT_EQ(drc, 4.0f);
}

// The 40 bytes of a 0xBB report with every field set, in either layout.
ROWAPKT receiver_config(uint8_t subcode) {
  // The two layouts agree on the first four bytes and then part. With subcode 3 the track mode is
  // at 6, the four masks at 15 to 30 and the age limit at 35. Otherwise they are at 4, 5 to 20 and
  // 21. Bytes not set here stay 0, so reading at the offset of the other layout gives a wrong
  // value.
  ROWAPKT p = report_packet({});
  std::memset(p.buf, 0, 40);
  p.len = 40;
  const uint8_t head[] = {subcode, 4, 2, 1};  // subcode, operating mode, DGPS mode, dynamics
  std::memcpy(p.buf, head, sizeof head);
  const uint8_t masks[] = {
      0x3F, 0x00, 0x00, 0x00,  // elevation mask 0.5
      0x40, 0x00, 0x00, 0x00,  // signal mask 2.0
      0x41, 0x40, 0x00, 0x00,  // DOP mask 12.0
      0x41, 0x00, 0x00, 0x00,  // DOP switch 8.0
  };
  if (subcode == 3) {
    p.buf[4] = 0x99;  // not the track mode in this layout
    p.buf[6] = 5;     // track mode
    std::memcpy(&p.buf[15], masks, sizeof masks);
    p.buf[35] = 30;  // age limit
  } else {
    p.buf[4] = 5;
    std::memcpy(&p.buf[5], masks, sizeof masks);
    p.buf[21] = 30;
  }
  return p;
}

// Both packets carry the same settings at different offsets, so one set of expected values serves
// both subcodes.
TEST(ReportBB, BothLayouts) {
  for (uint8_t subcode : {0, 3}) {
    const ROWAPKT p = receiver_config(subcode);
    ROWA_RCVR_CFG cfg{};
    // A uint8_t would be streamed as a character; the conversion to int prints the subcode as a
    // number.
    ASSERT_EQ(0, rpt_0xBB(&p, &cfg)) << int{subcode};
    EXPECT_EQ(cfg.bSubcode, subcode);
    EXPECT_EQ(cfg.operating_mode, 4) << int{subcode};
    EXPECT_EQ(cfg.dgps_mode, 2) << int{subcode};
    EXPECT_EQ(cfg.dyn_code, 1) << int{subcode};
    EXPECT_EQ(cfg.trackmode, 5) << int{subcode};
    EXPECT_EQ(cfg.elev_mask, 0.5f) << int{subcode};
    EXPECT_EQ(cfg.cno_mask, 2.0f) << int{subcode};
    EXPECT_EQ(cfg.dop_mask, 12.0f) << int{subcode};
    EXPECT_EQ(cfg.dop_switch, 8.0f) << int{subcode};
    EXPECT_EQ(cfg.dgps_age_limit, 30) << int{subcode};
  }
}

// Starts from a packet that is valid for subcode 0 and changes the first byte alone, so the length
// of 40 is still right and the unknown subcode is what gets refused.
TEST(ReportBB, UnknownSubcodeStoresOnlyTheSubcode) {
  ROWAPKT p = receiver_config(0);
  p.buf[0] = 1;
  ROWA_RCVR_CFG cfg, before;
  std::memset(&cfg, 0xA5, sizeof cfg);
  // Copies raw bytes, because a plain struct assignment need not preserve padding and the memcmp
  // below compares padding too.
  std::memcpy(&before, &cfg, sizeof cfg);
  EXPECT_EQ(1, rpt_0xBB(&p, &cfg));
  EXPECT_EQ(cfg.bSubcode, 1);
  // The subcode is the one field allowed to differ, so the expected copy takes the new value
  // before the whole records are compared.
  before.bSubcode = 1;
  EXPECT_EQ(0, std::memcmp(&before, &cfg, sizeof cfg));
}

// Ten single bytes go to ten outputs in packet order, with no scaling or translation of the codes:
// 0x07 for the input rate comes out as 7, not as 9600.
TEST(ReportBC, PortConfiguration) {
  const ROWAPKT p = report_packet({
      0x01,  // port 2
      0x07,  // in 9600
      0x08,  // out 19200
      0x03,  // 8 data bits
      0x01,  // odd parity
      0x00,  // 1 stop bit
      0x00,  // no flow control
      0x02,  // ROWA in
      0x04,  // NMEA out
      0x00,  // reserved
  });
  uint8_t v[10];
  // Several expected values are 0, so the marker is needed to show that those outputs were really
  // stored.
  std::memset(v, 0xAA, sizeof v);
  ASSERT_EQ(0, rpt_0xBC(&p, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]));
  const uint8_t want[10] = {1, 7, 8, 3, 1, 0, 0, 2, 4, 0};
  EXPECT_EQ(0, std::memcmp(v, want, sizeof want));
}

// The set command and the report share one layout, so what the dialog sends
// reads back the same, except that the subcode 0 set form has no track mode.
TEST(RoundTrip, ReceiverConfiguration) {
  for (uint8_t subcode : {0, 3}) {
    // 0.1745329f has no exact binary form, yet the exact comparison below holds because the
    // single's four bytes travel unchanged in both directions.
    const ROWA_RCVR_CFG sent{subcode, 4, 2, 1, 5, 0.1745329f, 3.5f, 12.0f, 8.0f, 30};
    ROWAPKT pkt{};
    cmd_0xBBs(&pkt, &sent);
    ROWA_RCVR_CFG got;
    // The nonzero fill matters for subcode 0, where the expected track mode of 0 has to be stored
    // by rpt_0xBB and cannot be left over from an empty record.
    std::memset(&got, 0xA5, sizeof got);
    ASSERT_EQ(0, rpt_0xBB(&pkt, &got)) << int{subcode};
    EXPECT_EQ(got.bSubcode, subcode);
    EXPECT_EQ(got.operating_mode, sent.operating_mode) << int{subcode};
    EXPECT_EQ(got.dgps_mode, sent.dgps_mode) << int{subcode};
    EXPECT_EQ(got.dyn_code, sent.dyn_code) << int{subcode};
    // With subcode 3 the 5 that was sent comes back; with subcode 0 it is dropped and 0 is read in
    // its place.
    EXPECT_EQ(got.trackmode, subcode == 3 ? sent.trackmode : 0) << int{subcode};
    EXPECT_EQ(got.elev_mask, sent.elev_mask) << int{subcode};
    EXPECT_EQ(got.cno_mask, sent.cno_mask) << int{subcode};
    EXPECT_EQ(got.dop_mask, sent.dop_mask) << int{subcode};
    EXPECT_EQ(got.dop_switch, sent.dop_switch) << int{subcode};
    EXPECT_EQ(got.dgps_age_limit, sent.dgps_age_limit) << int{subcode};
  }
}

// The builder's ten arguments after the packet are in the same order as the outputs of rpt_0xBC,
// so a single array can hold the expected result. Since the unpacker accepts ten bytes and no
// other length, the first assertion also checks the length set by cmd_0xBCs.
TEST(RoundTrip, SerialPortConfiguration) {
  ROWAPKT pkt{};
  cmd_0xBCs(&pkt, 1, 6, 9, 3, 2, 1, 0, 2, 6, 0x10);
  uint8_t v[10];
  std::memset(v, 0xAA, sizeof v);
  ASSERT_EQ(0, rpt_0xBC(&pkt, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]));
  const uint8_t want[10] = {1, 6, 9, 3, 2, 1, 0, 2, 6, 0x10};
  EXPECT_EQ(0, std::memcmp(v, want, sizeof want));
}

}  // namespace
