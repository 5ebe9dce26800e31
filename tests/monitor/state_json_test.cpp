// The state as the page reads it: the station's name and uptime, the
// receiver's time as UTC beside its GPS week and second, aged like them,
// and every value as it was reported, with its age.

#include "monitor/state_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "monitor/packets.h"

namespace {

// Renders the state for the given clock with a staleness limit of 10 s and parses the result; text
// that is not JSON makes parse() throw and so fails the test. There is no flush in here, so a test
// that notes reports must call mon_flush() before it.
nlohmann::json state_at(uint32_t now_ms, double uptime_s) {
  static MON_STATE s;
  mon_snapshot(&s);
  static char buf[1 << 20];
  TEXT_OUT out = text_out(buf, sizeof buf);
  state_json(&s, now_ms, uptime_s, 10, &out);
  EXPECT_FALSE(out.overflow);
  return nlohmann::json::parse(std::string(buf, out.len));
}

TEST(StateJson, TheStationsNameAndUptime) {
  const struct {
    const char* name;
    double uptime_s;
  } cases[] = {{"roof", 0}, {"Dach \"Süd\"\\2", 86400.4}, {"", 3e7}};
  for (const auto& c : cases) {
    mon_reset("/dev/ttyS0");
    mon_note_name(c.name);
    const nlohmann::json j = state_at(0, c.uptime_s);
    // Parsing undoes the escapes, so quotes, backslash and UTF-8 letters must come back just as
    // they were given.
    EXPECT_EQ(j["name"], c.name);
    // Uptime is shown in whole seconds, rounded: 86400.4 + 0.5 is cut to 86400.
    EXPECT_EQ(j["uptime_s"].get<double>(), static_cast<double>(static_cast<long long>(c.uptime_s + 0.5))) << c.name;
  }
}

TEST(StateJson, UtcFromTheTimeReportAgedAndStaleLikeIt) {
  // A GPS week starts on Sunday, so second 345620 is four days (345600 s) and 20 s into it:
  // Thursday 00:00:20 GPS time. Taking off the offset of 18 s gives 00:00:02 UTC. In the second
  // row 20.5 - 17 gives 3.5 s.
  const struct {
    const char* name;
    float tow;
    int16_t week;
    float offset;
    uint32_t seen_ms, now_ms;
    const char* utc;  // null: none shown
    bool stale;
  } cases[] = {
      {"new year 2026", 345620.0f, 2399, 18.0f, 1000, 1500, "2026-01-01T00:00:02.000Z", false},
      {"another offset", 345620.5f, 2399, 17.0f, 1000, 1500, "2026-01-01T00:00:03.500Z", false},
      {"stale after the limit", 345620.0f, 2399, 18.0f, 1000, 12000, "2026-01-01T00:00:02.000Z", true},
      {"no time yet", -1.0f, 2399, 18.0f, 1000, 1500, nullptr, false},
  };
  for (const auto& c : cases) {
    mon_reset("/dev/ttyS0");
    mon_note_report(gps_time(c.tow, c.week, c.offset).get(), c.seen_ms);
    mon_flush();
    const nlohmann::json fix = state_at(c.now_ms, 1)["fix"];
    // A negative second of the week means the receiver has no time yet; the key is then left out,
    // not set to null.
    if (!c.utc) {
      EXPECT_FALSE(fix.contains("utc")) << c.name << ": " << fix.dump();
      continue;
    }
    ASSERT_TRUE(fix.contains("utc")) << c.name;
    // The value is the time as reported and is not carried forward by its age: the stale row shows
    // the same second 11 s later.
    EXPECT_EQ(fix["utc"]["value"], c.utc) << c.name;
    EXPECT_DOUBLE_EQ(fix["utc"]["age_s"].get<double>(), (c.now_ms - c.seen_ms) / 1000.0) << c.name;
    EXPECT_EQ(fix["utc"]["stale"], c.stale) << c.name;
    EXPECT_EQ(fix["utc_offset_s"]["value"], c.offset) << c.name;
    EXPECT_EQ(fix["gps_week"]["value"], c.week) << c.name;
  }
}

// A receiver heard in full: every value the page shows reads back as the
// number received, aged from when it came, stale past the limit; the
// counters and the reports seen are the station's.
TEST(StateJson, EveryValueAsReportedWithItsAge) {
  mon_reset("/dev/ttyS0");
  mon_note_line({true, 3, 2, 7, 8, 9});
  mon_note_bytes(5000, 900);
  mon_note_report(tracking(3, 12.345f, 45.5f, 123.25f).get(), 1000);
  mon_note_report(tracking(31, 1e-7f, 89.9f, 0.001f, false).get(), 1200);
  // The reports from here on let the tracking round above be shown. After tracking reports alone,
  // a flush would still hold the two satellites back.
  mon_note_report(selection({3, 31}, 3, 1.7f, 0.123456f, 3e5f, 1e-5f).get(), 1400);
  mon_note_report(position(46.9480057, -7.4474468, 563.3f).get(), 1500);
  mon_note_report(gps_time(345620.25f, 2399, 18.0f).get(), 1700);
  mon_flush();
  const struct {
    const char* name;
    uint32_t now_ms;
  } moments[] = {{"just heard", 1800}, {"the selection stale, the time not", 11500}, {"all stale", 1000000}};
  // At 11500 the selection from 1400 is 10.1 s old and stale. The position from 1500 is exactly 10
  // s old and still fresh, as a value must be older than the limit to be stale, and the time from
  // 1700 is 9.8 s old.
  for (const auto& m : moments) {
    const nlohmann::json j = state_at(m.now_ms, 1);
    // The expected latitude goes through the same rounding to single-precision radians as the
    // packet did, so it is compared with what was sent and not with the decimal in the source.
    const struct {
      const char* key;
      double value;
      uint32_t at_ms;
    } fix[] = {
        {"satellites_used", 2, 1400},
        {"pdop", 1.7f, 1400},
        {"hdop", 0.123456f, 1400},
        {"vdop", 3e5f, 1400},
        {"tdop", 1e-5f, 1400},
        {"latitude_deg", static_cast<float>(46.9480057 * kRadPerDegree) / kRadPerDegree, 1500},
        {"height_m", 563.3f, 1500},
        {"gps_tow_s", 345620.25f, 1700},
    };
    for (const auto& f : fix) {
      const nlohmann::json& v = j["fix"][f.key];
      ASSERT_TRUE(v.is_object()) << m.name << ": " << f.key;
      EXPECT_NEAR(v["value"].get<double>(), f.value, std::fabs(f.value) * 1e-6) << m.name << ": " << f.key;
      // Exact equality works here: an age is written with three decimals, and reading that back
      // gives the double nearest to it, which is also what dividing whole milliseconds by 1000.0
      // gives.
      EXPECT_EQ(v["age_s"].get<double>(), (m.now_ms - f.at_ms) / 1000.0) << m.name << ": " << f.key;
      EXPECT_EQ(v["stale"], m.now_ms - f.at_ms > 10000) << m.name << ": " << f.key;
    }
    // The exact float received, not a rounding of it.
    EXPECT_EQ(j["fix"]["pdop"]["value"].get<double>(), static_cast<double>(1.7f)) << m.name;
    EXPECT_EQ(j["fix"]["tdop"]["value"].get<double>(), static_cast<double>(1e-5f)) << m.name;
    const nlohmann::json& sats = j["satellites"];
    // The array is not indexed by PRN. It holds just the two satellites heard, 3 at index 0 and 31
    // at index 1.
    ASSERT_EQ(sats.size(), 2u) << m.name;
    EXPECT_EQ(sats[0]["prn"], 3) << m.name;
    EXPECT_EQ(sats[0]["elevation_deg"]["value"].get<double>(), static_cast<double>(45.5f)) << m.name;
    EXPECT_EQ(sats[0]["used"]["value"], 1) << m.name;
    EXPECT_EQ(sats[1]["prn"], 31) << m.name;
    // PRN 31 was reported as not acquired, so it reads as not tracked, yet it stays in the list
    // with its level.
    EXPECT_EQ(sats[1]["tracked"]["value"], 0) << m.name;
    EXPECT_EQ(sats[1]["signal_level_amu"]["value"].get<double>(), static_cast<double>(1e-7f)) << m.name;
    const nlohmann::json& link = j["link"];
    EXPECT_EQ(link["connected"], true) << m.name;
    EXPECT_EQ(link["losses"], 3) << m.name;
    EXPECT_EQ(link["reconnects"], 2) << m.name;
    EXPECT_EQ(link["bytes"], 5000) << m.name;
    EXPECT_EQ(link["uart_errors"], nlohmann::json({{"overrun", 7}, {"framing", 8}, {"parity", 9}})) << m.name;
    EXPECT_EQ(link["last_byte_age_s"].get<double>(), (m.now_ms - 900) / 1000.0) << m.name;
    ASSERT_TRUE(j["reports"].contains("0x5C")) << m.name;
    EXPECT_EQ(j["reports"]["0x5C"]["count"], 2) << m.name;
    // Both tracking reports count under one id, and the age is that of the later one, noted at
    // 1200.
    EXPECT_EQ(j["reports"]["0x5C"]["age_s"].get<double>(), (m.now_ms - 1200) / 1000.0) << m.name;
    EXPECT_EQ(j["reports"]["0x6D"]["count"], 1) << m.name;
  }
}

// A receiver may send numbers JSON cannot carry; the document stays JSON
// and the page shows the value as unknown.
TEST(StateJson, ValuesThatAreNoNumberAreNull) {
  const struct {
    const char* name;
    float pdop;
  } cases[] = {{"not a number", NAN}, {"infinite", INFINITY}, {"minus infinite", -INFINITY}};
  for (const auto& c : cases) {
    mon_reset("/dev/ttyS0");
    mon_note_report(selection({3}, 3, c.pdop).get(), 1000);
    mon_flush();
    const nlohmann::json j = state_at(1500, 1);
    ASSERT_TRUE(j["fix"].contains("pdop")) << c.name;
    // The key stays, with null as its value, so a reader can tell a value that is no number from
    // one never reported.
    EXPECT_TRUE(j["fix"]["pdop"]["value"].is_null()) << c.name << ": " << j["fix"]["pdop"].dump();
    // The other values of the same report are kept; one bad field does not discard the rest.
    EXPECT_EQ(j["fix"]["hdop"]["value"].get<double>(), static_cast<double>(0.9f)) << c.name;
  }
}

}  // namespace
