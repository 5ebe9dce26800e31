#include "monitor/event_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "monitor/packets.h"

namespace {

std::string read_all(EVENT_KEY* after, EVENT_READ* got = nullptr) {
  static char buf[1 << 20];
  size_t len;
  const EVENT_READ r = events_read(after, buf, sizeof buf, &len);
  if (got) *got = r;
  return std::string(buf, len);
}

// The ids of the frames in `text`, in order.
std::vector<std::string> ids(const std::string& text) {
  std::vector<std::string> v;
  for (size_t at = text.find("id: "); at != std::string::npos; at = text.find("\nid: ", at + 1)) {
    const size_t from = text[at] == '\n' ? at + 5 : at + 4;
    v.push_back(text.substr(from, text.find('\n', from) - from));
    at = from;
  }
  return v;
}

// An id the buffer never gave (one of a run whose last bytes the log lost,
// or no id of ours) cannot say what was missed: one gap of unknown size,
// then all that is kept.
TEST(EventBuffer, AnIdNeverGivenIsAGapOfUnknownSize) {
  events_reset(kEventLimits);
  for (int i = 1; i <= 5; ++i) events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
  struct Case {
    const char* name;
    const char* last_id;
    bool gap;
  };
  const Case cases[] = {
      {"between two ids", "25", true},
      {"beyond the newest", "999", true},
      {"a station event never given", "30.1", true},
      {"one of ours", "30", false},
      {"before everything", "0", false},
  };
  for (const Case& c : cases) {
    EVENT_KEY after;
    ASSERT_TRUE(event_key_parse(c.last_id, &after)) << c.name;
    EVENT_READ got;
    const std::string first = read_all(&after, &got);
    EXPECT_EQ(got == kEventsGap, c.gap) << c.name << ": " << first;
    if (!c.gap) continue;
    EXPECT_EQ(first, std::string("id: 0\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"") + c.last_id +
                         "\",\"to\":\"10\",\"stream_bytes\":null}\n\n")
        << c.name;
    EXPECT_EQ(ids(read_all(&after)), (std::vector<std::string>{"10", "20", "30", "40", "50"})) << c.name;
  }
}

TEST(EventBuffer, ReportsAreFramedWithTheirStreamPlace) {
  events_reset(kEventLimits);
  events_note_report(health(0, 0).get(), 1, 6);
  events_note_station("link", "lost", "tcp:127.0.0.1:4001", 6);
  events_note_report(health(0, 1).get(), 7, 12);
  EVENT_KEY after = 0;
  const std::string text = read_all(&after);
  EXPECT_EQ(ids(text), (std::vector<std::string>{"6", "6.1", "12"}));
  EXPECT_NE(text.find("event: report\ndata: {\"offset\":1,\"id\":\"0x46\",\"name\":"), std::string::npos) << text;
  EXPECT_NE(
      text.find("event: link\ndata: {\"type\":\"link\",\"event\":\"lost\",\"detail\":\"tcp:127.0.0.1:4001\"}\n\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(read_all(&after), "") << "nothing new";
}

// A client that reconnects with the id it saw last gets exactly what came
// after it.
TEST(EventBuffer, ResumesAfterTheLastId) {
  events_reset(kEventLimits);
  for (int i = 1; i <= 20; ++i) events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
  struct Case {
    const char* name;
    const char* last_id;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"mid-stream", "170", {"180", "190", "200"}},
      {"the newest", "200", {}},
  };
  for (const Case& c : cases) {
    EVENT_KEY after;
    ASSERT_TRUE(event_key_parse(c.last_id, &after)) << c.name;
    EXPECT_EQ(ids(read_all(&after)), c.expected) << c.name;
  }
}

// Events that left the bounded buffer are told as one gap, and the stream
// goes on from the oldest kept.
TEST(EventBuffer, EventsThatLeftTheBufferAreOneGap) {
  events_reset({1 << 20, 4});
  for (int i = 1; i <= 10; ++i) events_note_report(health(0, 0).get(), i * 100 - 99, i * 100);
  EVENT_KEY after;
  ASSERT_TRUE(event_key_parse("300", &after));
  EVENT_READ got;
  const std::string gap = read_all(&after, &got);
  EXPECT_EQ(got, kEventsGap);
  EXPECT_EQ(gap,
            "id: 600\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"300\",\"to\":\"700\",\"stream_bytes\":300}\n\n");
  EXPECT_EQ(ids(read_all(&after, &got)), (std::vector<std::string>{"700", "800", "900", "1000"}));
  EXPECT_EQ(got, kEventsCopied);
}

// The byte bound holds as the frames wrap around the buffer's end.
TEST(EventBuffer, TheByteBoundHoldsAcrossTheWrap) {
  events_reset({2000, 1000});
  for (int i = 1; i <= 500; ++i) events_note_report(health(0, static_cast<uint8_t>(i)).get(), i * 10 - 9, i * 10);
  EVENT_KEY after;
  ASSERT_TRUE(event_key_parse("1", &after));
  EVENT_READ got;
  read_all(&after, &got);
  ASSERT_EQ(got, kEventsGap);
  const std::string kept = read_all(&after);
  const auto v = ids(kept);
  ASSERT_FALSE(v.empty());
  EXPECT_LE(kept.size(), 2000u);
  EXPECT_EQ(v.back(), "5000");
  // The kept ones are consecutive and whole.
  for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(std::stoul(v[i]), std::stoul(v[i - 1]) + 10) << i;
  EXPECT_EQ(kept.substr(kept.size() - 2), "\n\n");
}

TEST(EventBuffer, ReadsOnlyWholeFramesIntoASmallBuffer) {
  events_reset(kEventLimits);
  for (int i = 1; i <= 5; ++i) events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
  EVENT_KEY after = 0;
  char small[300];
  size_t len;
  std::vector<std::string> seen;
  while (events_read(&after, small, sizeof small, &len) == kEventsCopied) {
    const std::string part(small, len);
    EXPECT_EQ(part.substr(part.size() - 2), "\n\n");
    for (auto& id : ids(part)) seen.push_back(id);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "20", "30", "40", "50"}));
}

int wakes, station_wakes;

// Readers are woken once for a batch, and not at all without news; the
// wake says whether station events were in it.
TEST(EventBuffer, AFlushWakesTheReadersOnceForItsBatch) {
  events_reset(kEventLimits);
  wakes = station_wakes = 0;
  events_on_add([](bool station) {
    ++wakes;
    station_wakes += station;
  });
  events_flush();
  EXPECT_EQ(wakes, 0);
  for (int i = 1; i <= 3; ++i) events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
  EXPECT_EQ(wakes, 0) << "woken before the batch was whole";
  events_flush();
  EXPECT_EQ(wakes, 1);
  events_flush();
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(station_wakes, 0) << "reports alone";
  events_note_station("console", "attached", nullptr, 30);
  events_flush();
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(station_wakes, 1);
  events_note_report(health(0, 0).get(), 31, 40);
  events_flush();
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(station_wakes, 1) << "the station event was in the batch before";
  events_on_add(nullptr);
}

TEST(EventBuffer, ParsesOnlyItsOwnIds) {
  struct Case {
    const char* id;
    bool ok;
    EVENT_KEY key;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"12", true, 12ull << 16},
      {"12.3", true, (12ull << 16) | 3},
      {"", false, 0},
      {"-1", false, 0},
      {"12.", false, 0},
      {"12.x", false, 0},
      {"12 ", false, 0},
      {"12.65536", false, 0},
      {"99999999999999999999999", false, 0},
      {"281474976710656", false, 0},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    EVENT_KEY key = 0;
    EXPECT_EQ(event_key_parse(c.id, &key), c.ok) << c.id;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.id;
    }
  }
}

// A page opened now is given the station's latest events, oldest first,
// each with when it was noted; reports are not among them.
TEST(EventBuffer, KeepsTheLatestStationEventsForAPageOpenedNow) {
  const struct {
    const char* name;
    int events;
  } cases[] = {{"none", 0}, {"a few", 3}, {"just all", kRecentEvents}, {"more than kept", kRecentEvents * 2 + 5}};
  for (const auto& c : cases) {
    events_reset(kEventLimits);
    const double before = static_cast<double>(time(nullptr));
    for (int i = 0; i < c.events; ++i) {
      events_note_report(health(0, 0).get(), 1, 6);
      events_note_station("console", "attached", std::to_string(i).c_str(), 6);
    }
    static char buf[1 << 16];
    TEXT_OUT out = text_out(buf, sizeof buf);
    events_recent_json(&out);
    ASSERT_FALSE(out.overflow) << c.name;
    const nlohmann::json j = nlohmann::json::parse(std::string(buf, out.len));
    const int kept = std::min(c.events, kRecentEvents);
    ASSERT_EQ(j.size(), static_cast<size_t>(kept)) << c.name;
    for (int k = 0; k < kept; ++k) {
      EXPECT_EQ(j[k]["type"], "console") << c.name;
      EXPECT_EQ(j[k]["event"], "attached") << c.name;
      EXPECT_EQ(j[k]["detail"], std::to_string(c.events - kept + k)) << c.name << " " << k;
      EXPECT_GE(j[k]["t"].get<double>(), before) << c.name;
      EXPECT_LE(j[k]["t"].get<double>(), before + 60) << c.name;
    }
  }
}

// An event whose detail would not fit its slot is kept without it, still
// one JSON object.
TEST(EventBuffer, ALongDetailIsLeftOutOfTheKeptEvent) {
  events_reset(kEventLimits);
  events_note_station("log", "error", std::string(2000, 'x').c_str(), 1);
  static char buf[1 << 16];
  TEXT_OUT out = text_out(buf, sizeof buf);
  events_recent_json(&out);
  const nlohmann::json j = nlohmann::json::parse(std::string(buf, out.len));
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["type"], "log");
  EXPECT_EQ(j[0]["event"], "error");
  EXPECT_FALSE(j[0].contains("detail"));
}

// A reader of the station's own events only passes the reports over and
// resumes after them, so a page follows the link and the fix without the
// stream of reports.
TEST(EventBuffer, AStationReaderPassesTheReportsOver) {
  events_reset(kEventLimits);
  events_note_report(health(0, 0).get(), 1, 6);
  events_note_station("link", "lost", "dev", 6);
  events_note_report(health(0, 1).get(), 7, 12);
  events_note_report(health(0, 2).get(), 13, 18);
  static char buf[1 << 16];
  size_t len;
  EVENT_KEY after = 0;
  ASSERT_EQ(events_read(&after, buf, sizeof buf, &len, kEventsStation), kEventsCopied);
  const std::string text(buf, len);
  EXPECT_EQ(ids(text), (std::vector<std::string>{"6.1"}));
  EXPECT_EQ(text.find("event: report"), std::string::npos) << text;
  EXPECT_EQ(after, events_newest()) << "past the reports after it too";
  EXPECT_EQ(events_read(&after, buf, sizeof buf, &len, kEventsStation), kEventsNone);
  events_note_station("fix", "back", "3-D", 18);
  ASSERT_EQ(events_read(&after, buf, sizeof buf, &len, kEventsStation), kEventsCopied);
  EXPECT_EQ(ids(std::string(buf, len)), (std::vector<std::string>{"18.1"}));
  // Every event for a reader of all of them, as before.
  after = 0;
  EXPECT_EQ(ids(read_all(&after)), (std::vector<std::string>{"6", "6.1", "12", "18", "18.1"}));
}

}  // namespace

namespace {

// The events of an earlier run, replayed after a restart from place 1000
// of the stream up to its end at 1300, where that run noted two station
// events; then this run's own.
void replay_an_earlier_run() {
  events_reset(kEventLimits);
  events_resume(1000);
  for (int i = 1; i <= 3; ++i) events_note_report(health(0, 0).get(), 1000 + i * 100 - 99, 1000 + i * 100);
  events_resumed(1300, 2);
  events_note_station("log", "appending", "T157-027.ROW", 1300);
  events_note_report(health(0, 1).get(), 1301, 1400);
}

// A client back after a restart with an id of the run before gets what
// came after it: the replayed reports and this run's events, no gap; an id
// from before the replayed span is a gap of the bytes not replayed.
TEST(EventBuffer, AnIdOfTheRunBeforeResumesAfterTheReplay) {
  struct Case {
    const char* name;
    const char* last_id;
    const char* gap;  // the gap frame first, or null
    std::vector<std::string> then;
  };
  const Case cases[] = {
      {"a replayed report", "1100", nullptr, {"1200", "1300", "1300.3", "1400"}},
      {"the last report before the stop", "1300", nullptr, {"1300.3", "1400"}},
      {"a station event of the run before", "1200.1", nullptr, {"1300", "1300.3", "1400"}},
      {"the last station event before the stop", "1300.2", nullptr, {"1300.3", "1400"}},
      {"the place the replay begins at", "1000", nullptr, {"1100", "1200", "1300", "1300.3", "1400"}},
      {"older than the replay",
       "400",
       "id: 1000\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"400\",\"to\":\"1100\",\"stream_bytes\":600}\n\n",
       {"1100", "1200", "1300", "1300.3", "1400"}},
      {"before everything",
       "0",
       "id: 1000\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"0\",\"to\":\"1100\",\"stream_bytes\":1000}\n\n",
       {"1100", "1200", "1300", "1300.3", "1400"}},
      {"never given by this run",
       "1300.7",
       "id: 1000\nevent: gap\ndata: {\"type\":\"gap\",\"from\":\"1300.7\",\"to\":\"1100\",\"stream_bytes\":null}\n\n",
       {"1100", "1200", "1300", "1300.3", "1400"}},
  };
  for (const Case& c : cases) {
    replay_an_earlier_run();
    EVENT_KEY after;
    ASSERT_TRUE(event_key_parse(c.last_id, &after)) << c.name;
    EVENT_READ got;
    const std::string first = read_all(&after, &got);
    if (c.gap) {
      EXPECT_EQ(got, kEventsGap) << c.name;
      EXPECT_EQ(first, c.gap) << c.name;
      EXPECT_EQ(ids(read_all(&after)), c.then) << c.name;
    } else {
      EXPECT_EQ(got, kEventsCopied) << c.name << ": " << first;
      EXPECT_EQ(ids(first), c.then) << c.name;
    }
  }
}

// This run's ids go on after the run before's, also for a station event
// noted where the stream stood when it stopped; and a replay that a small
// buffer cannot hold says so.
TEST(EventBuffer, IdsGoOnAfterTheRunBefore) {
  replay_an_earlier_run();
  EXPECT_FALSE(events_overflowed());
  EXPECT_EQ(events_at(1400), 0u) << "no station event at the newest report";
  events_note_station("link", "lost", "dev", 1400);
  events_note_station("link", "connected", "dev", 1400);
  EXPECT_EQ(events_at(1400), 2u);
  EXPECT_EQ(events_at(1300), 0u) << "not the newest place";
  events_reset({1 << 20, 2});
  events_resume(1000);
  for (int i = 1; i <= 3; ++i) events_note_report(health(0, 0).get(), 1000 + i * 100 - 99, 1000 + i * 100);
  EXPECT_TRUE(events_overflowed());
  events_resume(1300);
  EXPECT_FALSE(events_overflowed()) << "emptied again";
}

}  // namespace
