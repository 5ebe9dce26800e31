// The state as the page reads it: the station's name and uptime, and the
// receiver's time as UTC beside its GPS week and second, aged like them.

#include "monitor/state_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "monitor/packets.h"

namespace {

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
    EXPECT_EQ(j["name"], c.name);
    EXPECT_EQ(j["uptime_s"].get<double>(), static_cast<double>(static_cast<long long>(c.uptime_s + 0.5))) << c.name;
  }
}

TEST(StateJson, UtcFromTheTimeReportAgedAndStaleLikeIt) {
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
    if (!c.utc) {
      EXPECT_FALSE(fix.contains("utc")) << c.name << ": " << fix.dump();
      continue;
    }
    ASSERT_TRUE(fix.contains("utc")) << c.name;
    EXPECT_EQ(fix["utc"]["value"], c.utc) << c.name;
    EXPECT_DOUBLE_EQ(fix["utc"]["age_s"].get<double>(), (c.now_ms - c.seen_ms) / 1000.0) << c.name;
    EXPECT_EQ(fix["utc"]["stale"], c.stale) << c.name;
    EXPECT_EQ(fix["utc_offset_s"]["value"], c.offset) << c.name;
    EXPECT_EQ(fix["gps_week"]["value"], c.week) << c.name;
  }
}

}  // namespace
