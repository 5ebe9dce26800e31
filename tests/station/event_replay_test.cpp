// A station started again on its log directory replays the reports of the
// runs before from the log with the ids and the bytes they had, across a
// packet cut short by a stop, and its own go on after them.

#include "station/event_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/http_client.h"
#include "monitor/packets.h"
#include "rawlog/stream_index.h"
#include "station/station_fixture.h"

namespace {

std::string wire(const PACKET& p) {
  const ROWAPKT* r = p.get();
  return packet(r->code, std::vector<uint8_t>(r->buf, r->buf + r->len));
}

// The report frames of an event stream, whole, in order.
std::vector<std::string> report_frames(const std::string& text) {
  std::vector<std::string> v;
  for (size_t at = text.find("id: "); at != std::string::npos; at = text.find("\n\nid: ", at)) {
    if (text[at] == '\n') at += 2;
    const size_t end = text.find("\n\n", at);
    if (end == std::string::npos) break;
    const std::string frame = text.substr(at, end + 2 - at);
    if (frame.find("\nevent: report\n") != std::string::npos) v.push_back(frame);
    at = end;
  }
  return v;
}

unsigned long long id_of(const std::string& frame) { return std::stoull(frame.substr(4)); }

class EventReplay : public StationOnPty {
 protected:
  // The station again on the same receiver and log directory.
  void restart() {
    ASSERT_EQ(station->stop(), 0) << station->messages();
    station = std::make_unique<StationRun>(std::vector<std::string>{
        std::string("--device=") + pty.device, "--log-dir=" + logs.path(), "--http=127.0.0.1:0", "--poll=0"});
  }

  // The report frames of /events from the start (an id before them all),
  // once `want` have come.
  std::vector<std::string> reports_from_start(size_t want) {
    const int port = station->port_of("HTTP");
    EXPECT_GT(port, 0) << station->messages();
    HTTP_CLIENT c(static_cast<uint16_t>(port));
    c.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nLast-Event-ID: 0\r\n\r\n");
    const std::string text = c.read_until([&](const std::string& s) { return report_frames(s).size() >= want; }, 5000);
    EXPECT_EQ(text.find("event: gap"), std::string::npos) << text;
    return report_frames(text);
  }

  // Sends `bytes` as the receiver and waits until the log holds them all.
  void receiver_logs(const std::string& bytes, const std::string& all) {
    receiver_sends(bytes);
    for (int i = 0; i < 200 && logged() != all; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(logged().size(), all.size());
  }
};

TEST_F(EventReplay, TheRunsBeforeAreReplayedWithTheirIdsAndBytes) {
  start({"--http=127.0.0.1:0", "--poll=0"});
  // A time report opens the hour's file; a DLE in a report's data is
  // stuffed on the line; the last packet is cut short by the stop.
  const std::string run1 = wire(gps_time(259200.0f, 2347, 18.0f)) + wire(health(0x10, 0x10)) +
                           wire(position(46.9, 7.4, 600.0f, 259201.0f)) + wire(health(0, 1)).substr(0, 4);
  receiver_logs(run1, run1);
  const std::vector<std::string> first = reports_from_start(3);
  ASSERT_EQ(first.size(), 3u);

  restart();
  const std::vector<std::string> replayed = reports_from_start(3);
  EXPECT_EQ(replayed, first) << "the second run's replay";
  // A position before this run's first time report takes the week the
  // one before gave, as it did live.
  const std::string run2 =
      wire(position(46.9, 7.4, 601.0f, 259202.0f)) + wire(gps_time(259203.0f, 2347, 18.0f)) + wire(health(0, 2));
  receiver_logs(run2, run1 + run2);
  const std::vector<std::string> second = reports_from_start(6);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 3), first);
  // This run's ids go on from the end of the stream before, where its
  // cut packet left off.
  EXPECT_EQ(id_of(second[3]), run1.size() + wire(position(0, 0, 0)).size());
  EXPECT_NE(second[3].find("\"gps_week\":2347"), std::string::npos) << second[3];

  restart();
  EXPECT_EQ(reports_from_start(6), second) << "the third run's replay, across the restart";

  // A crash: what the log holds is replayed, and the next run's ids leave
  // room for those the crashed one may have given out unwritten.
  ASSERT_EQ(station->stop(SIGKILL), 128 + SIGKILL);
  station = std::make_unique<StationRun>(std::vector<std::string>{
      std::string("--device=") + pty.device, "--log-dir=" + logs.path(), "--http=127.0.0.1:0", "--poll=0"});
  EXPECT_EQ(reports_from_start(6), second) << "the replay after a crash";
  const std::string run4 = wire(gps_time(259204.0f, 2347, 18.0f));
  receiver_logs(run4, run1 + run2 + run4);
  const std::vector<std::string> fourth = reports_from_start(7);
  ASSERT_EQ(fourth.size(), 7u);
  EXPECT_EQ(id_of(fourth[6]), run1.size() + run2.size() + kCrashSkipBytes + run4.size());
  EXPECT_EQ(station->stop(), 0) << station->messages();
}

}  // namespace
