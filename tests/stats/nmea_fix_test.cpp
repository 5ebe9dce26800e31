// NMEA sentences read for their fixes: GGA, RMC and GSA of any talker, the
// checksum checked, damaged sentences refused.

#include "stats/nmea_fix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The tables below give angles in degrees, while the fix holds radians, so expected values are
// multiplied by this.
constexpr double kDeg = M_PI / 180.0;

// The sentence "$body*hh" with its right checksum.
std::string sentence(const std::string& body) {
  // The checksum is the XOR of the bytes between the dollar sign and the asterisk, both left out.
  unsigned sum = 0;
  // Without the cast, a negative char would set the high bits of the sum and print as more than
  // two digits.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex;
}

// The result of nmea_read is dropped here, so a test that uses this sees a refusal only through
// the fields of the fix.
NMEA_FIX read(const std::string& s) {
  NMEA_FIX f;
  nmea_read(s.data(), s.size(), &f);
  return f;
}

TEST(NmeaFix, PositionSentences) {
  const struct {
    const char* name;
    std::string text;
    NMEA_KIND kind;
    bool valid;
    // Worked from the first row: 123519.50 is 45319.5 s into the day, 4807.0380 is 48 degrees and
    // 7.038 minutes, and the height is 545.4 + 46.9 = 592.3. An empty second term adds nothing,
    // and south and west are negative. NAN stands for a value the sentence does not give.
    double day_s, lat_deg, lon_deg, height_m;
    // RMC carries no satellite count, which is expected as -1, apart from the 0 of a GGA without a
    // fix.
    int svs;
  } cases[] = {
      {"GGA of a 3-D fix", sentence("GPGGA,123519.50,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,"), NMEA_GGA, true,
       12 * 3600 + 35 * 60 + 19.5, 48 + 7.038 / 60, 11 + 31.0 / 60, 545.4 + 46.9, 8},
      {"GGA south and west, another talker", sentence("GNGGA,000001,3351.6000,S,15112.6000,W,2,12,0.7,20.0,M,,M,,"),
       NMEA_GGA, true, 1, -(33 + 51.6 / 60), -(151 + 12.6 / 60), 20.0, 12},
      {"GGA without a fix", sentence("GPGGA,000002.00,,,,,0,00,99.9,,M,,M,,"), NMEA_GGA, false, 2, NAN, NAN, NAN, 0},
      {"RMC", sentence("GPRMC,225446.00,A,4916.4500,N,12311.1200,W,000.5,054.7,191194,020.3,E"), NMEA_RMC, true,
       22 * 3600 + 54 * 60 + 46, 49 + 16.45 / 60, -(123 + 11.12 / 60), NAN, -1},
      {"RMC void", sentence("GPRMC,225446.00,V,4916.4500,N,12311.1200,W,,,191194,,"), NMEA_RMC, false,
       22 * 3600 + 54 * 60 + 46, 49 + 16.45 / 60, -(123 + 11.12 / 60), NAN, -1},
  };
  for (const auto& c : cases) {
    const NMEA_FIX f = read(c.text);
    EXPECT_EQ(f.kind, c.kind) << c.name;
    EXPECT_EQ(f.valid, c.valid) << c.name;
    EXPECT_NEAR(f.utc_day_s, c.day_s, 1e-9) << c.name;
    // EXPECT_NEAR fails on NaN, so an expected NAN needs a check of its own.
    if (std::isnan(c.lat_deg)) {
      EXPECT_TRUE(std::isnan(f.lat_rad)) << c.name;
    } else {
      EXPECT_NEAR(f.lat_rad, c.lat_deg * kDeg, 1e-12) << c.name;
      EXPECT_NEAR(f.lon_rad, c.lon_deg * kDeg, 1e-12) << c.name;
    }
    if (std::isnan(c.height_m)) {
      EXPECT_TRUE(std::isnan(f.height_m)) << c.name;
    } else {
      EXPECT_NEAR(f.height_m, c.height_m, 1e-9) << c.name;
    }
    EXPECT_EQ(f.svs_used, c.svs) << c.name;
  }
  // The index is that of the valid RMC row, so a row added before it must move it too. Its date
  // 191194 reads as day, month and two-digit year.
  const NMEA_FIX rmc = read(cases[3].text);
  EXPECT_EQ(rmc.year, 1994);
  EXPECT_EQ(rmc.month, 11);
  EXPECT_EQ(rmc.day, 19);
}

TEST(NmeaFix, GsaGivesTheSelection) {
  const struct {
    const char* name;
    std::string text;
    // A mode field of 1 means no fix and is expected as 0 dimensions. The satellites are the
    // filled ones of the twelve slots: 04,05,09 and nine empty slots give 3.
    int dims, svs;
    float pdop, hdop;
  } cases[] = {
      {"3-D", sentence("GPGSA,A,3,28,23,30,01,21,31,25,06,,,,,1.7,0.9,1.5"), 3, 8, 1.7f, 0.9f},
      {"2-D", sentence("GPGSA,M,2,04,05,09,,,,,,,,,,3.1,2.0,2.4"), 2, 3, 3.1f, 2.0f},
      {"none", sentence("GPGSA,A,1,,,,,,,,,,,,,99.0,99.0,99.0"), 0, 0, 99.0f, 99.0f},
  };
  for (const auto& c : cases) {
    const NMEA_FIX f = read(c.text);
    EXPECT_EQ(f.kind, NMEA_GSA) << c.name;
    EXPECT_EQ(f.dims, c.dims) << c.name;
    EXPECT_EQ(f.valid, c.dims != 0) << c.name;
    EXPECT_EQ(f.svs_used, c.svs) << c.name;
    EXPECT_FLOAT_EQ(f.pdop, c.pdop) << c.name;
    EXPECT_FLOAT_EQ(f.hdop, c.hdop) << c.name;
  }
}

TEST(NmeaFix, DamagedAndOtherSentencesAreRefused) {
  const std::string good = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  std::string flipped = good;
  // Index 20 is the 3 in 4807.038, so the latitude becomes 4807.078, still well formed, and only
  // the checksum can tell. The condition makes the byte differ whatever digit stands there.
  flipped[20] = flipped[20] == '7' ? '8' : '7';
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a byte changed", flipped},
      {"checksum not hex", good.substr(0, good.size() - 2) + "G1"},
      {"checksum cut", good.substr(0, good.size() - 1)},
      {"no dollar", good.substr(1)},
      {"another sentence", sentence("GPGSV,3,1,10,01,33,109,40,06,16,219,38,15,28,224,39,17,40,080,43")},
      {"GGA cut short", sentence("GPGGA,123519,4807.038,N")},
      {"minutes of 60", sentence("GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
      {"hour 24", sentence("GPGGA,243519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
      {"a number with letters", sentence("GPGGA,123519,48o7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    NMEA_FIX f;
    const bool read_ok = nmea_read(c.text.data(), c.text.size(), &f);
    // Either outcome passes: nmea_read returns false, or it reads the sentence but leaves the fix
    // not valid.
    EXPECT_FALSE(read_ok && f.valid) << c.name << ": " << c.text;
  }
  // A sentence without a checksum is taken as it is.
  EXPECT_TRUE(read("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").valid);
}

}  // namespace
