#include <gtest/gtest.h>

#include <cstring>

#include "length_check.h"
#include "protocol/unpack.h"
#include "report_packet.h"

namespace {

constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;

TEST(SuperpacketLengths, FixedLengthReportsRefuseEveryOtherLength) {
  const LENGTH_CASE cases[] = {
      {"8F-03", 7,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x8F03(p, &o->b[0], &o->b[1], &o->b[2], &o->b[3], &o->b[4], &o->b[5]);
       }},
      {"8F-15", 43, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F15(p, &o->s[0], &o->d[0]); }},
      {"8F-17", 24,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x8F17(p, &o->b[0], &o->s[0], &o->f[0], &o->f[1], &o->f[2], &o->f[3], &o->f[4]);
       }},
      {"8F-18", 40,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x8F18(p, &o->b[0], &o->s[0], &o->d[0], &o->d[1], &o->d[2], &o->d[3], &o->f[0]);
       }},
      {"8F-19", 3, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F19(p, &o->s[0]); }},
      {"8F-20", 56,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x8F20(p, &o->b[0], &o->b[1], &o->d[0], &o->d[1], &o->d[2], &o->d[3], &o->d[6], &o->s[0],
                           &o->b[2], &o->b[3], &o->s[1], &o->s[9]);
       }},
      {"8F-23", 29,
       [](const ROWAPKT* p, OUTS* o) {
         return rpt_0x8F23(p, &o->b[0], &o->ul[0], &o->us[0], &o->b[1], &o->b[2], &o->l[0], &o->ul[1], &o->l[1],
                           &o->s[0], &o->s[1], &o->s[2]);
       }},
      {"8F-24", 5, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F24(p, &o->s[0], &o->s[1]); }},
      {"8F-25", 3, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F25(p, &o->s[0]); }},
      {"8F-26", 5, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F26(p, &o->ul[0]); }},
      {"8F-27", 14, [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F27(p, &o->ul[0], &o->s[0]); }},
      {"8F-40", 11,
       [](const ROWAPKT* p, OUTS* o) { return rpt_0x8F40(p, &o->b[0], &o->b[1], &o->s[0], &o->s[1], &o->sb[0]); }},
  };
  for (const LENGTH_CASE& c : cases) expect_only_own_length(c);
}

TEST(Superpacket03, ChannelBConfigurationIsOneByteLater) {
  struct Case {
    const char* name;
    uint8_t stop_byte;
    uint8_t stop_bits;
  };
  const Case cases[] = {{"code 7", 7, 1}, {"code 0", 0, 2}, {"code 8", 8, 2}};
  for (const Case& c : cases) {
    const ROWAPKT p = report_packet({
        0x03,         // subcode
        0x07,         // transmit speed code
        0x06,         // receive speed code
        0x03,         // character format code
        c.stop_byte,  // stop bit code
        0x02,         // transmit protocol code
        0x04,         // receive protocol code
    });
    uint8_t tx = 0, rx = 0, fmt = 0, stop = 0, txm = 0, rxm = 0;
    ASSERT_EQ(0, rpt_0x8F03(&p, &tx, &rx, &fmt, &stop, &txm, &rxm)) << c.name;
    EXPECT_EQ(tx, 7) << c.name;
    EXPECT_EQ(rx, 6) << c.name;
    EXPECT_EQ(fmt, 3) << c.name;
    EXPECT_EQ(stop, c.stop_bits) << c.name;
    EXPECT_EQ(txm, 2) << c.name;
    EXPECT_EQ(rxm, 4) << c.name;
  }
}

TEST(Superpacket15, DatumIndexAndCoefficients) {
  const ROWAPKT p = report_packet({
      0x15,                                            // subcode
      0xFF, 0xFF,                                      // datum index -1 (user entered)
      0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // dx 1.0
      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // dy 2.0
      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // dz -2.0
      0x40, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // a-axis 1024.0
      0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // e-squared 0.5
  });
  int16_t idx = 0;
  double c[5] = {};
  ASSERT_EQ(0, rpt_0x8F15(&p, &idx, c));
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 2.0);
  EXPECT_EQ(c[2], -2.0);
  EXPECT_EQ(c[3], 1024.0);
  EXPECT_EQ(c[4], 0.5);
}

TEST(Superpacket17And18, UtmPositions) {
  const ROWAPKT single = report_packet({
      0x17,                    // subcode
      'T',                     // grid letter
      0x00, 0x21,              // grid number 33
      0x42, 0xC8, 0x00, 0x00,  // northing 100.0
      0x41, 0x20, 0x00, 0x00,  // easting 10.0
      0x40, 0x00, 0x00, 0x00,  // altitude 2.0
      0xBF, 0x80, 0x00, 0x00,  // clock bias -1.0
      0x3F, 0x00, 0x00, 0x00,  // time of fix 0.5
  });
  uint8_t letter = 0;
  int16_t number = 0;
  float n = 0, e = 0, a = 0, bias = 0, tof = 0;
  ASSERT_EQ(0, rpt_0x8F17(&single, &letter, &number, &n, &e, &a, &bias, &tof));
  EXPECT_EQ(letter, 'T');
  EXPECT_EQ(number, 33);
  EXPECT_EQ(n, 100.0f);
  EXPECT_EQ(e, 10.0f);
  EXPECT_EQ(a, 2.0f);
  EXPECT_EQ(bias, -1.0f);
  EXPECT_EQ(tof, 0.5f);

  const ROWAPKT dbl = report_packet({
      0x18,                                            // subcode
      'U',                                             // grid letter
      0x00, 0x20,                                      // grid number 32
      0x40, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // northing 1024.0
      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // easting 2.0
      0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // altitude 3.0
      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // clock bias -2.0
      0x42, 0xC8, 0x00, 0x00,                          // time of fix 100.0
  });
  double dn = 0, de = 0, da = 0, dbias = 0;
  ASSERT_EQ(0, rpt_0x8F18(&dbl, &letter, &number, &dn, &de, &da, &dbias, &tof));
  EXPECT_EQ(letter, 'U');
  EXPECT_EQ(number, 32);
  EXPECT_EQ(dn, 1024.0);
  EXPECT_EQ(de, 2.0);
  EXPECT_EQ(da, 3.0);
  EXPECT_EQ(dbias, -2.0);
  EXPECT_EQ(tof, 100.0f);
}

TEST(Superpacket19, OnlyUpperCaseEEnables) {
  const struct {
    const char* name;
    uint8_t state;
    int16_t enabled;
  } cases[] = {{"E", 'E', 1}, {"D", 'D', 0}, {"lower-case e", 'e', 0}, {"zero", 0, 0}};
  for (const auto& c : cases) {
    const ROWAPKT p = report_packet({0x19, 0x00, c.state});  // subcode, unused, state
    int16_t enabled = -5;
    ASSERT_EQ(0, rpt_0x8F19(&p, &enabled)) << c.name;
    EXPECT_EQ(enabled, c.enabled) << c.name;
  }
}

ROWAPKT standard_fix() {
  return report_packet({
      0x20,                    // subcode
      0x00,                    // not read
      0x00, 0x64,              // east 100
      0xFF, 0x9C,              // north -100
      0x00, 0x00,              // up 0
      0x00, 0x00, 0x05, 0xDC,  // time of fix 1500 ms
      0x40, 0x00, 0x00, 0x00,  // latitude 2^30
      0xC0, 0x00, 0x00, 0x00,  // longitude 3 x 2^30, unsigned
      0xFF, 0xFF, 0xFC, 0x18,  // altitude -1000 mm
      0x00,                    // velocity scale flags: 0.005
      0x00,                    // not read
      0x00,                    // datum byte 0
      0x0E,                    // fix information flags
      0x03,                    // 3 satellites
      0xFE,                    // UTC offset, read by the display only
      0x03, 0xE8,              // week 1000
      0xC5, 0x10,              // PRN 5, IODC 0x310
      0x0C, 0x44,              // PRN 12, IODC 0x044
      0x1E, 0xFF,              // PRN 30, IODC 0x0FF
      0x7F, 0x01,              // PRN 63, IODC 0x101
      0x00, 0x00,              // PRN 0, IODC 0
      0x00, 0x00,              //
      0x00, 0x00,              //
      0x81, 0x02,              // PRN 1, IODC 0x202 (unpacked whatever the count)
      0, 0, 0, 0, 0, 0, 0, 0,  // not read
  });
}

struct FIX20 {
  uint8_t id = 0, info = 0, nsvs = 0, prn[9] = {};
  double lat = 0, lon = 0, alt = 0, vel[3] = {}, tof = 0;
  int16_t week = 0, iodc[9] = {}, datum = 0;
};

int unpack20(const ROWAPKT& p, FIX20* f) {
  return rpt_0x8F20(&p, &f->id, &f->info, &f->lat, &f->lon, &f->alt, f->vel, &f->tof, &f->week, &f->nsvs, f->prn,
                    f->iodc, &f->datum);
}

TEST(Superpacket20, ScaledFieldsConvertInDoublePrecision) {
  FIX20 f;
  f.prn[8] = 0xCC;
  f.iodc[8] = 0x7777;
  ASSERT_EQ(0, unpack20(standard_fix(), &f));
  EXPECT_EQ(f.id, 0x20);
  EXPECT_DOUBLE_EQ(f.vel[0], 0.5);
  EXPECT_DOUBLE_EQ(f.vel[1], -0.5);
  EXPECT_EQ(f.vel[2], 0.0);
  EXPECT_DOUBLE_EQ(f.tof, 1.5);
  EXPECT_EQ(f.lat, kPi / 2);
  EXPECT_DOUBLE_EQ(f.lon, -kPi / 2);
  EXPECT_DOUBLE_EQ(f.alt, -1.0);
  EXPECT_EQ(f.datum, -1);
  EXPECT_EQ(f.info, 0x0E);
  EXPECT_EQ(f.nsvs, 3);
  EXPECT_EQ(f.week, 1000);
  const uint8_t prn[9] = {5, 12, 30, 63, 0, 0, 0, 1, 0xCC};
  const int16_t iodc[9] = {0x310, 0x044, 0x0FF, 0x101, 0, 0, 0, 0x202, 0x7777};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(f.prn[i], prn[i]) << "pair " << i;
    EXPECT_EQ(f.iodc[i], iodc[i]) << "pair " << i;
  }
}

TEST(Superpacket20, LongitudeWrapAndScaleCases) {
  struct Case {
    const char* name;
    uint32_t lon_field;
    uint8_t scale_flags;
    uint8_t datum_byte;
    double lon;
    double east;
    int16_t datum;
  };
  const Case cases[] = {
      {"2^31 is exactly pi, not wrapped", 0x80000000u, 0x00, 1, kPi, 0.5, 0},
      {"zero", 0, 0x01, 6, 0.0, 2.0, 5},
      {"just past pi wraps negative", 0x80000001u, 0xFE, 255, 0x80000001u * (kPi / 2147483648.0) - kTwoPi, 0.5, 254},
      {"top of the range wraps to just below zero", 0xFFFFFFFFu, 0xFF, 0, 0xFFFFFFFFu * (kPi / 2147483648.0) - kTwoPi,
       2.0, -1},
  };
  for (const Case& c : cases) {
    ROWAPKT p = standard_fix();
    p.buf[16] = static_cast<uint8_t>(c.lon_field >> 24);
    p.buf[17] = static_cast<uint8_t>(c.lon_field >> 16);
    p.buf[18] = static_cast<uint8_t>(c.lon_field >> 8);
    p.buf[19] = static_cast<uint8_t>(c.lon_field);
    p.buf[24] = c.scale_flags;
    p.buf[26] = c.datum_byte;
    FIX20 f;
    ASSERT_EQ(0, unpack20(p, &f)) << c.name;
    EXPECT_EQ(f.lon, c.lon) << c.name;
    EXPECT_DOUBLE_EQ(f.vel[0], c.east) << c.name;
    EXPECT_EQ(f.datum, c.datum) << c.name;
  }
}

TEST(Superpacket23, CompactFixKeepsRawIntegers) {
  const ROWAPKT p = report_packet({
      0x23,                    // subcode
      0x00, 0x00, 0x05, 0xDC,  // time 1500 ms
      0xFF, 0xFF,              // week 65535, unsigned
      0x12,                    // UTC offset 18
      0x20,                    // fix type flags
      0xFF, 0xFF, 0xFF, 0xFF,  // latitude -1, signed
      0xC0, 0x00, 0x00, 0x00,  // longitude 3 x 2^30, unsigned
      0x00, 0x00, 0x03, 0xE8,  // altitude 1000
      0x00, 0x64,              // east 100
      0xFF, 0x9C,              // north -100
      0x80, 0x00,              // up -32768
      0x00, 0x00,              // not read
  });
  uint8_t id = 0, utc = 0, fix = 0;
  uint32_t tow = 0, lon = 0;
  uint16_t week = 0;
  int32_t lat = 0, alt = 0;
  int16_t east = 0, north = 0, up = 0;
  ASSERT_EQ(0, rpt_0x8F23(&p, &id, &tow, &week, &utc, &fix, &lat, &lon, &alt, &east, &north, &up));
  EXPECT_EQ(id, 0x23);
  EXPECT_EQ(tow, 1u);
  EXPECT_EQ(week, 65535);
  EXPECT_EQ(utc, 18);
  EXPECT_EQ(fix, 0x20);
  EXPECT_EQ(lat, -1);
  EXPECT_EQ(lon, 3221225472u);
  EXPECT_EQ(alt, 1000);
  EXPECT_EQ(east, 100);
  EXPECT_EQ(north, -100);
  EXPECT_EQ(up, -32768);
}

TEST(Superpacket23, TimeTruncatesToWholeSeconds) {
  const struct {
    const char* name;
    uint32_t ms;
    uint32_t tow;
  } cases[] = {
      {"999 ms", 999, 0}, {"1000 ms", 1000, 1}, {"1999 ms", 1999, 1}, {"one week", 604800000u, 604800},
      {"largest field", 0xFFFFFFFFu, 4294967},
  };
  for (const auto& c : cases) {
    ROWAPKT p = report_packet({});
    std::memset(p.buf, 0, 29);
    p.len = 29;
    p.buf[1] = static_cast<uint8_t>(c.ms >> 24);
    p.buf[2] = static_cast<uint8_t>(c.ms >> 16);
    p.buf[3] = static_cast<uint8_t>(c.ms >> 8);
    p.buf[4] = static_cast<uint8_t>(c.ms);
    uint8_t id, utc, fix;
    uint32_t tow = 77, lon;
    uint16_t week;
    int32_t lat, alt;
    int16_t east, north, up;
    ASSERT_EQ(0, rpt_0x8F23(&p, &id, &tow, &week, &utc, &fix, &lat, &lon, &alt, &east, &north, &up)) << c.name;
    EXPECT_EQ(tow, c.tow) << c.name;
  }
}

TEST(SuperpacketPower, ShutdownModeFlashAndSleep) {
  const ROWAPKT p24 = report_packet({0x24, 0x00, 0x3C, 0xFF, 0xFF});  // subcode, in 60 s, for -1 s
  int16_t in = 0, len = 0;
  ASSERT_EQ(0, rpt_0x8F24(&p24, &in, &len));
  EXPECT_EQ(in, 60);
  EXPECT_EQ(len, -1);

  const ROWAPKT p25 = report_packet({0x25, 0x80, 0x01});  // subcode, mask 0x8001 (signed)
  int16_t mask = 0;
  ASSERT_EQ(0, rpt_0x8F25(&p25, &mask));
  EXPECT_EQ(mask, -32767);

  const ROWAPKT p26 = report_packet({0x26, 0xFF, 0xFF, 0xFF, 0xFE});  // subcode, status 2^32 - 2
  uint32_t flash = 0;
  ASSERT_EQ(0, rpt_0x8F26(&p26, &flash));
  EXPECT_EQ(flash, 4294967294u);

  const ROWAPKT p27 = report_packet({
      0x27,                               // subcode
      0x00, 0x01, 0x51, 0x80,             // period 86400 s
      0x00, 0x1E,                         // awake 30 s
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // not read
  });
  uint32_t period = 0;
  int16_t awake = 0;
  ASSERT_EQ(0, rpt_0x8F27(&p27, &period, &awake));
  EXPECT_EQ(period, 86400u);
  EXPECT_EQ(awake, 30);
}

TEST(Superpacket40, HeartbeatWritesFourIdBytes) {
  const ROWAPKT p = report_packet({
      0x40,                    // subcode
      0x81,                    // flags
      0x02,                    // heartbeat sentence
      0x00, 0x0A,              // top-of-hour offset 10
      0xFF, 0xF6,              // frequency -10
      'A', 'B', 0xFF, '1',     // vehicle id, no terminator
  });
  uint8_t flags = 0, hb = 0;
  int16_t top = 0, freq = 0;
  int8_t id[5] = {0, 0, 0, 0, 0};
  ASSERT_EQ(0, rpt_0x8F40(&p, &flags, &hb, &top, &freq, id));
  EXPECT_EQ(flags, 0x81);
  EXPECT_EQ(hb, 2);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(freq, -10);
  EXPECT_EQ(id[0], 'A');
  EXPECT_EQ(id[1], 'B');
  EXPECT_EQ(id[2], -1);
  EXPECT_EQ(id[3], '1');
  EXPECT_EQ(id[4], 0);  // the caller's terminator is left alone
}

}  // namespace
