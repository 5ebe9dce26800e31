#include "monitor/history.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "monitor/event_buffer.h"
#include "monitor/http_routes.h"
#include "monitor/packets.h"

namespace {

constexpr double kStale = 10;
constexpr double kWall0 = 1767225600;  // 2026-01-01 00:00:00 UTC

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    mon_reset("/dev/ttyS0");
    history_reset();
  }
  static MON_STATE snap() {
    static MON_STATE s;
    mon_snapshot(&s);
    return s;
  }
  static nlohmann::json json() {
    static char buf[1 << 20];
    TEXT_OUT out = text_out(buf, sizeof buf);
    history_json(&out);
    EXPECT_FALSE(out.overflow);
    return nlohmann::json::parse(std::string(buf, out.len));
  }
};

// A fix of three satellites, two of them in the selection, at `ms`,
// published as the station does once everything received is noted.
void fix_at(uint32_t ms) {
  mon_note_report(tracking(3, 12, 40, 90).get(), ms);
  mon_note_report(tracking(7, 9, 10, 270).get(), ms);
  mon_note_report(tracking(9, 7, 60, 0).get(), ms);
  mon_note_report(selection({3, 9}, 3, 1.75f, 0.875f).get(), ms);
  mon_note_report(position(46.9, 7.4, 600).get(), ms);
  mon_flush();
}

TEST_F(History, SamplesTheStateEveryTenSecondsWithEachTrackedSatellite) {
  MON_LINE line = {};
  line.connected = true;
  mon_note_line(line);
  for (uint32_t ms = 0; ms <= 25000; ms += 1000) {
    fix_at(ms);
    const MON_STATE s = snap();
    history_tick(&s, ms, kWall0 + ms / 1000.0, kStale);
  }
  const nlohmann::json h = json();
  EXPECT_EQ(h["interval_s"], kHistoryEverySeconds);
  ASSERT_EQ(h["samples"].size(), 3u) << h.dump();
  EXPECT_DOUBLE_EQ(h["samples"][1]["t"].get<double>(), kWall0 + 10);
  const nlohmann::json& s = h["samples"][2];
  EXPECT_EQ(s["link"], true);
  EXPECT_EQ(s["fix"], 3);
  EXPECT_EQ(s["svs_used"], 2);
  EXPECT_DOUBLE_EQ(s["pdop"].get<double>(), 1.75);
  EXPECT_DOUBLE_EQ(s["hdop"].get<double>(), 0.88) << "two decimals";
  ASSERT_EQ(s["sats"].size(), 3u);
  EXPECT_EQ(s["sats"][0]["prn"], 3);
  EXPECT_DOUBLE_EQ(s["sats"][0]["el"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(s["sats"][0]["az"].get<double>(), 90);
  EXPECT_DOUBLE_EQ(s["sats"][0]["level"].get<double>(), 12);
  EXPECT_EQ(s["sats"][0]["used"], true);
  EXPECT_EQ(s["sats"][1]["used"], false) << "PRN 7 is tracked but not in the selection";
}

// Once the receiver has gone quiet, a sample says so: no fix, nothing known
// of the selection, no satellites, rather than the last values again.
TEST_F(History, ASilentReceiverIsSampledAsNoFixNotAsItsLastValues) {
  fix_at(0);
  MON_STATE s = snap();
  history_tick(&s, 0, kWall0, kStale);
  s = snap();
  history_tick(&s, 30000, kWall0 + 30, kStale);
  const nlohmann::json last = json()["samples"][1];
  EXPECT_EQ(last["fix"], 0);
  EXPECT_TRUE(last["svs_used"].is_null());
  EXPECT_TRUE(last["pdop"].is_null());
  EXPECT_TRUE(last["sats"].empty());
}

TEST_F(History, KeepsTheLastHourOnly) {
  const MON_STATE s = snap();
  const int ticks = kHistorySamples + 25;
  for (int i = 0; i < ticks; ++i) history_tick(&s, 0, kWall0 + i * kHistoryEverySeconds, kStale);
  const nlohmann::json h = json();
  ASSERT_EQ(h["samples"].size(), static_cast<size_t>(kHistoryHourSamples));
  const double last = kWall0 + (ticks - 1.0) * kHistoryEverySeconds;
  EXPECT_DOUBLE_EQ(h["samples"][0]["t"].get<double>(), last - 3600) << "oldest first";
  EXPECT_DOUBLE_EQ(h["samples"].back()["t"].get<double>(), last);
}

// A link lost and back, and a fix lost and back, between two samples of
// the interval are sampled when they happen; a state that stays is not.
TEST_F(History, ChangesAreSampledWhenTheyHappen) {
  MON_LINE up = {};
  up.connected = true;
  const MON_LINE down = {};
  const struct {
    double t;
    bool link;
    bool fix;
  } steps[] = {{0, true, true},   {1, true, true},  {3, false, true}, {4, false, true},
               {6, true, true},   {8, true, false}, {9, true, false}, {10, true, true},
               {11, true, true},  {20, true, true}, {25, true, true}, {30, true, true}};
  std::vector<double> want;
  bool link = false, fix = false;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& st = steps[i];
    const uint32_t ms = static_cast<uint32_t>(st.t * 1000);
    mon_note_line(st.link ? up : down);
    if (st.fix) fix_at(ms);
    mon_flush();
    MON_STATE s = snap();
    // A fix let go stale counts as none: move the state's clock past it.
    const uint32_t seen = st.fix ? ms : ms + 20000;
    history_tick(&s, seen, kWall0 + st.t, kStale);
    const bool due = want.empty() || st.t - want.back() >= kHistoryEverySeconds;
    if (due || st.link != link || st.fix != fix) want.push_back(st.t);
    link = st.link;
    fix = st.fix;
  }
  const nlohmann::json h = json();
  ASSERT_EQ(h["samples"].size(), want.size()) << h.dump();
  for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(h["samples"][i]["t"].get<double>(), kWall0 + want[i]) << i;
  EXPECT_EQ(h["samples"][1]["link"], false) << "lost at 3 s";
  EXPECT_EQ(h["samples"][2]["link"], true) << "back at 6 s";
  EXPECT_EQ(h["samples"][3]["fix"], 0) << "no fix at 8 s";
  EXPECT_EQ(h["samples"][4]["fix"], 3) << "the fix back at 10 s";
}

TEST_F(History, AClockSetBackStartsTheSpacingAgain) {
  const MON_STATE s = snap();
  history_tick(&s, 0, kWall0 + 100, kStale);
  history_tick(&s, 0, kWall0, kStale);
  history_tick(&s, 0, kWall0 + 5, kStale);
  history_tick(&s, 0, kWall0 + 10, kStale);
  EXPECT_EQ(json()["samples"].size(), 3u);
}

// A whole hour of a sky with every sample full of satellites goes out whole
// on its route, with the station's latest events for a page opened now.
TEST_F(History, AFullHourFitsTheRouteWithTheEvents) {
  events_reset(kEventLimits);
  events_note_station("link", "lost", "/dev/ttyS0", 10);
  events_note_station("fix", "back", "3-D", 20);
  for (uint8_t prn = 1; prn <= kHistorySats; ++prn) {
    mon_note_report(tracking(prn, 11.25f, 10.0f + prn, 22.5f * prn).get(), 0);
  }
  mon_note_report(selection({1, 2, 3, 4, 5, 6, 7, 8}, 3).get(), 0);
  mon_note_report(position(46.9, 7.4, 600).get(), 0);
  mon_flush();
  // The worst case: the link coming and going every second fills the ring
  // within the hour.
  MON_LINE up = {};
  up.connected = true;
  for (int i = 0; i < kHistorySamples; ++i) {
    mon_note_line(i % 2 ? MON_LINE{} : up);
    const MON_STATE s = snap();
    history_tick(&s, 0, kWall0 + i, kStale);
  }
  HTTP_REPLY r;
  http_route({"GET", "/api/history", nullptr, nullptr, nullptr, nullptr}, &r);
  ASSERT_EQ(r.status, 200) << std::string(r.text, r.text_len);
  const nlohmann::json h = nlohmann::json::parse(std::string(r.text, r.text_len));
  ASSERT_EQ(h["samples"].size(), static_cast<size_t>(kHistorySamples));
  EXPECT_EQ(h["samples"][0]["link"], true);
  EXPECT_EQ(h["samples"][1]["link"], false);
  EXPECT_EQ(h["samples"].back()["sats"].size(), static_cast<size_t>(kHistorySats));
  ASSERT_EQ(h["events"].size(), 2u);
  EXPECT_EQ(h["events"][0]["type"], "link");
  EXPECT_EQ(h["events"][1]["event"], "back");
}

}  // namespace
