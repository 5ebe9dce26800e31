// NMEA 0183 output of the simulated receiver: well-formed sentences with
// correct checksums, the ones its mask selects at its interval, carrying its
// fix, and the switch between binary and NMEA output on its port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_session.h"

namespace {

// Cuts the text a session has gathered in outside at each CR LF, dropping those two bytes. The
// tests pass the pieces on to types() when the kinds and their order matter, or to fields() when
// the values do. Text left after the last CR LF fails the calling test here, so a sentence cut
// short does not go unnoticed; empty text gives an empty list.
std::vector<std::string> sentences(const std::vector<uint8_t>& text) {
  std::vector<std::string> out;
  std::string s(text.begin(), text.end());
  size_t pos = 0, end;
  while ((end = s.find("\r\n", pos)) != std::string::npos) {
    out.push_back(s.substr(pos, end - pos));
    pos = end + 2;
  }
  EXPECT_EQ(pos, s.size()) << "text after the last sentence";
  return out;
}

// Takes what stands between '$' and '*', so f[0] is the type, such as GPGGA, and data starts at
// f[1]. Empty fields stay in the list as empty strings; dropping them would shift the fixed
// indexes the tests use.
std::vector<std::string> fields(const std::string& sentence) {
  std::vector<std::string> f;
  const std::string body = sentence.substr(1, sentence.find('*') - 1);
  size_t pos = 0, comma;
  while ((comma = body.find(',', pos)) != std::string::npos) {
    f.push_back(body.substr(pos, comma - pos));
    pos = comma + 1;
  }
  f.push_back(body.substr(pos));
  return f;
}

std::string type_of(const std::string& sentence) { return sentence.substr(1, 5); }

std::vector<std::string> types(const std::vector<std::string>& ss) {
  std::vector<std::string> t;
  for (const std::string& s : ss) t.push_back(type_of(s));
  return t;
}

// Degrees from "ddmm.mmmm" and a hemisphere letter.
double degrees(const std::string& v, const std::string& hemi, int deg_digits) {
  // The first deg_digits characters are whole degrees and the rest minutes: "4656.8800" with 2
  // gives 46 + 56.88 / 60 = 46.948. Longitudes have three degree digits.
  const double d = std::atof(v.substr(0, deg_digits).c_str()) + std::atof(v.substr(deg_digits).c_str()) / 60.0;
  return hemi == "S" || hemi == "W" ? -d : d;
}

SIM_OPTIONS nmea_options() {
  SIM_OPTIONS o = test_options();
  o.nmea = true;
  return o;
}

TEST(SimNmea, SentencesAreWellFormedWithCorrectChecksums) {
  SimSession s(nmea_options());
  // 0x13F sets bits 0 to 5 and bit 8, one for each of the seven sentences.
  s.ask(command([](ROWAPKT* c) { cmd_0x7A_0s(c, 1, 0x13F); }));  // all seven
  for (int t = 0; t <= 5; ++t) EXPECT_TRUE(s.run_to(t * 1000u).empty()) << "binary report in NMEA output";
  const std::vector<std::string> all = sentences(s.outside);
  ASSERT_FALSE(all.empty());
  for (const std::string& line : all) {
    // Nine is '$', five type letters, '*' and two hex digits; with less, the position arithmetic
    // below would make no sense.
    ASSERT_GE(line.size(), 9u) << line;
    EXPECT_EQ(line.substr(0, 3), "$GP") << line;
    // NMEA 0183 allows 82 characters including the CR LF that sentences() cut off, hence the + 2.
    EXPECT_LE(line.size() + 2, 82u) << line;
    const size_t star = line.find('*');
    ASSERT_EQ(star, line.size() - 3) << line;
    uint8_t sum = 0;
    // The checksum is the XOR of the characters between '$' and '*', leaving out both.
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<uint8_t>(line[i]);
    EXPECT_EQ(std::strtol(line.substr(star + 1).c_str(), nullptr, 16), sum) << line;
  }
}

TEST(SimNmea, TheMaskAndIntervalSelectTheSentences) {
  const struct {
    const char* name;
    uint8_t interval;
    uint32_t mask;
    int seconds;
    std::vector<std::string> want;
  } cases[] = {
      {"factory", 0, 0, 1, {"GPGGA", "GPGSV", "GPGSV", "GPGSV", "GPGSA", "GPRMC"}},
      {"GLL and ZDA every 2 s", 2, (1u << 1) | (1u << 5), 4, {"GPGLL", "GPZDA", "GPGLL", "GPZDA"}},
      {"VTG alone", 1, 1u << 2, 2, {"GPVTG", "GPVTG"}},
      {"unknown bits only", 1, 0xC0u | (1u << 20), 3, {}},
  };
  for (const auto& c : cases) {
    SimSession s(nmea_options());
    // A mask of 0 marks the row that sends no command, so it shows what the receiver puts out by
    // itself.
    if (c.mask) s.send(command([&](ROWAPKT* p) { cmd_0x7A_0s(p, c.interval, c.mask); }));
    s.run_to(0);
    // Drops the output of 0 ms, so that an interval of 2 over 4 s counts exactly two rounds.
    s.outside.clear();
    s.run_to(c.seconds * 1000u);
    std::vector<std::string> got = types(sentences(s.outside));
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(SimNmea, SentencesCarryTheFixTheSatellitesAndTheDate) {
  SimSession s(nmea_options());
  s.ask(command([](ROWAPKT* c) { cmd_0x7A_0s(c, 1, 0x13F); }));
  s.run_to(0);
  const std::vector<std::string> all = sentences(s.outside);
  const SIM_OPTIONS o = test_options();
  // The two -1 values make the checks at the end fail if no GSV or GGA sentence came at all.
  int gsv_total = -1, gsv_listed = 0, gsa_used = 0, gga_used = -1;
  for (const std::string& line : all) {
    const std::vector<std::string> f = fields(line);
    if (f[0] == "GPGGA") {
      ASSERT_EQ(f.size(), 15u) << line;
      EXPECT_EQ(f[1], "000000.00");
      EXPECT_NEAR(degrees(f[2], f[3], 2), o.lat_deg, 1e-4) << line;
      EXPECT_NEAR(degrees(f[4], f[5], 3), o.lon_deg, 1e-4) << line;
      EXPECT_EQ(f[6], "1");
      gga_used = std::atoi(f[7].c_str());
      EXPECT_NEAR(std::atof(f[9].c_str()), o.alt_m - o.geoid_sep_m, 15.0) << line;
      EXPECT_EQ(std::atof(f[11].c_str()), o.geoid_sep_m);
    } else if (f[0] == "GPGSV") {
      gsv_total = std::atoi(f[3].c_str());
      // Four entries come before the satellites and each satellite takes four: 20 fields list (20
      // - 4) / 4 = 4 of them.
      gsv_listed += static_cast<int>(f.size() - 4) / 4;
    } else if (f[0] == "GPGSA") {
      ASSERT_EQ(f.size(), 18u) << line;
      // Fields 3 to 14 are the twelve satellite slots of GSA; unused ones are empty.
      for (int i = 3; i < 15; ++i) gsa_used += !f[i].empty();
    } else if (f[0] == "GPZDA") {
      EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.begin() + 5),
                (std::vector<std::string>{"000000.00", "01", "01", "2025"}));
    } else if (f[0] == "GPRMC") {
      EXPECT_EQ(f[2], "A");
      EXPECT_EQ(f[9], "010125");
    }
  }
  EXPECT_GE(gsv_total, 6);
  EXPECT_EQ(gsv_listed, gsv_total);
  EXPECT_EQ(gga_used, gsa_used);
  EXPECT_LE(gsa_used, gsv_total);
}

TEST(SimNmea, ThePortSwitchesBetweenBinaryAndNmeaOutput) {
  SimSession s;
  s.run_to(500);
  // The answer to the switch still comes in binary, then only text follows.
  const std::vector<ROWAPKT> to_nmea =
      s.ask(command([](ROWAPKT* c) { cmd_0xBCs(c, 0, 7, 7, 3, 1, 0, 0, 0x02, 0x04, 0); }));
  EXPECT_EQ(keys_of(to_nmea), std::vector<int>{0xBC});
  s.outside.clear();
  EXPECT_TRUE(s.run_to(2500).empty());
  EXPECT_EQ(types(sentences(s.outside)).front(), "GPGGA");
  // Commands are still read; their answers are not sent while the port talks NMEA.
  EXPECT_TRUE(s.ask(command(cmd_0x21)).empty());
  // Differs from the first switch only in the last argument but one, 0x02 instead of 0x04. Its
  // answer is readable because it already goes out in binary.
  const std::vector<ROWAPKT> back =
      s.ask(command([](ROWAPKT* c) { cmd_0xBCs(c, 0, 7, 7, 3, 1, 0, 0, 0x02, 0x02, 0); }));
  EXPECT_EQ(keys_of(back), std::vector<int>{0xBC});
  s.outside.clear();
  EXPECT_EQ(keys_of(s.run_to(3000)), (std::vector<int>{0x4A, 0x56}));
  EXPECT_TRUE(s.outside.empty());
}

}  // namespace
