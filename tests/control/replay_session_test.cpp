// Whole sessions that replay a raw log on the headless console, paced by a
// settable clock.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "control/session_script.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "protocol/build.h"
#include "scratch_dir.h"
#include "serial/replay_device.h"
#include "wire_bytes.h"
#include "zstd_bytes.h"

namespace {

constexpr uint32_t kStartMs = 1000;
constexpr float kFirstTow = 3600.0f;

// A 10-second log: a GPS time report each second (01:00:00 to 01:00:09 on
// Sunday of week 2000), each followed by a receiver health report and, but
// for the last, by `between`. From second `restart` on, the times go on from
// `restart_tow` instead, as in a second recording appended to the first.
std::string ten_second_log(const std::string& between = "", int restart = 10, float restart_tow = 0.0f) {
  std::string log;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) log += between;
    ROWAPKT t{};
    t.code = 0x41;
    const float tow = i < restart ? kFirstTow + static_cast<float>(i) : restart_tow + static_cast<float>(i - restart);
    const float offset = 18.0f;
    const int16_t week = 2000;
    bPutFloat(&tow, t.buf);
    bPutShort(&week, t.buf + 4);
    bPutFloat(&offset, t.buf + 6);
    t.len = 10;
    for (const std::vector<uint8_t>& w : {framed(0x41, std::vector<uint8_t>(t.buf, t.buf + 10)), framed(0x46, {0, 0})})
      log.append(w.begin(), w.end());
  }
  return log;
}

bool screen_has(const std::string& text) {
  for (const std::string& row : screen_trimmed())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// The time report of second `i` of the log, as the report window shows it.
std::string second(int i) { return "GPS time: Sun 01:00:0" + std::to_string(i) + ".00"; }

// A script of waits: each step moves the clock, then lets the session run
// (the replay's timer thread delivers meanwhile) until its condition holds,
// giving up after a generous real time.
struct WATCH {
  struct STEP {
    uint32_t clock;
    std::function<bool()> until;
    std::function<void()> then;
  };
  std::vector<STEP> steps;
  size_t next = 0;
  bool moved = false;
  std::chrono::steady_clock::time_point deadline;
  std::vector<std::string> timed_out;
};

void watch_idle(void* ctx) {
  auto* w = static_cast<WATCH*>(ctx);
  if (w->next >= w->steps.size()) {
    headless_on_idle(nullptr, nullptr);  // every key from now on is Esc
    return;
  }
  WATCH::STEP& st = w->steps[w->next];
  if (!w->moved) {
    clock_set_fake(true, st.clock, 0);
    w->moved = true;
    w->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  }
  const bool done = st.until();
  if (!done && std::chrono::steady_clock::now() < w->deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return;
  }
  if (!done) w->timed_out.push_back("step " + std::to_string(w->next));
  if (st.then) st.then();
  ++w->next;
  w->moved = false;
}

class ReplaySession : public Session {
 protected:
  void TearDown() override {
    replay_set_speed(1.0);
    Session::TearDown();
  }

  int run_replay(WATCH* w, const std::string& log, const char* speed, const char* more = nullptr,
                 const char* name = "field.ROW") {
    path_ = dir_.file(name);
    std::ofstream(path_, std::ios::binary) << log;
    replay_arg_ = "--replay=" + path_;
    speed_arg_ = std::string("--speed=") + speed;
    clock_set_fake(true, kStartMs, 0);
    headless_open();
    headless_on_idle(watch_idle, w);
    const char* argv[] = {"rowaterm", replay_arg_.c_str(), speed_arg_.c_str(), more, nullptr};
    return rowaterm_main(more ? 4 : 3, const_cast<char**>(argv));
  }

  // Adds `bytes` to the end of the log being replayed, as its writer would.
  void append_to_log(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::app) << bytes;
  }

  // Plays `log` at ten times its speed: each second of it comes a tenth of
  // a second of the clock after the one before, not earlier and not later.
  void expect_ten_seconds_in_one(const std::string& log) {
    bool fifth_shown_early = false, end_shown_early = false;
    std::string status_at_end;
    WATCH w;
    w.steps = {
        // The first report is due at once.
        {kStartMs, [] { return screen_has(second(0)); }, [&] { fifth_shown_early = screen_has(second(5)); }},
        // Second 4 of the log is due 0.4 s later; second 5 not before 0.5 s.
        {kStartMs + 450, [] { return screen_has(second(4)); },
         [&] { fifth_shown_early = fifth_shown_early || screen_has(second(5)); }},
        {kStartMs + 850, [] { return screen_has(second(8)); }, [&] { end_shown_early = screen_has("End of replay"); }},
        // All of it by 0.9 s, and the end below it.
        {kStartMs + 1000, [] { return screen_has(second(9)) && screen_has("End of replay"); },
         [&] { status_at_end = row_trim(25); }},
    };
    EXPECT_EQ(run_replay(&w, log, "10"), 0);
    EXPECT_EQ(w.timed_out, std::vector<std::string>{});
    EXPECT_FALSE(fifth_shown_early) << "second 5 of the log came before half a second";
    EXPECT_FALSE(end_shown_early) << "the end came before the last report";
    EXPECT_NE(status_at_end.find("replay field.ROW 100 % "), std::string::npos) << status_at_end;
  }

  ScratchDir dir_{ScratchDir::kStayOutside};
  std::string path_, replay_arg_, speed_arg_;
};

TEST_F(ReplaySession, TenSecondsAtTenTimesTheSpeedTakeOneSecondOfTheClock) {
  expect_ten_seconds_in_one(ten_second_log());
}

// Text between the time reports goes out at the line speed within the
// log's seconds: here 248 bytes a second, 0.28 s of the line's time at
// 9600 baud, which must not make the replay's seconds any longer.
TEST_F(ReplaySession, TextBetweenTheTimeReportsLeavesTheLogsSecondsAsTheyWere) {
  std::string text;
  for (int line = 0; line < 4; ++line) text += "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,2\r\n";
  ASSERT_EQ(text.size(), 248u);
  expect_ten_seconds_in_one(ten_second_log(text));
}

// A log whose times start again half an hour earlier halfway through: the
// second recording is played at its own pace, not all at once.
TEST_F(ReplaySession, ASecondRecordingWithEarlierTimesIsPacedByItsOwnClock) {
  auto later = [](int i) { return "GPS time: Sun 00:30:0" + std::to_string(i) + ".00"; };
  bool second_shown_early = false;
  WATCH w;
  w.steps = {
      {kStartMs, [] { return screen_has(second(0)); }, nullptr},
      // The first recording's last second is due at 0.4 s, the second's
      // first right after it, its next one not before 0.5 s.
      {kStartMs + 450, [&] { return screen_has(later(0)); }, [&] { second_shown_early = screen_has(later(1)); }},
      {kStartMs + 1000, [&] { return screen_has(later(4)) && screen_has("End of replay"); }, nullptr},
  };
  EXPECT_EQ(run_replay(&w, ten_second_log("", 5, 1800.0f), "10"), 0);
  EXPECT_EQ(w.timed_out, std::vector<std::string>{});
  EXPECT_FALSE(second_shown_early) << "the second recording's times did not pace it";
}

TEST_F(ReplaySession, CommandsAreNotSentAndTheSessionStaysOpenAtTheEnd) {
  std::vector<std::string> after_command;
  std::string status_midway;
  WATCH w;
  // The log played in one go; the first half of the status line's percent
  // is seen while only the first report is due.
  w.steps = {
      {kStartMs, [] { return screen_has(second(0)); }, [&] { status_midway = row_trim(25); }},
      {kStartMs + 100000, [] { return screen_has("End of replay"); }, [] { headless_keys("t", 1); }},
      {kStartMs + 100000, [] { return screen_has("-- replay: not sent --"); },
       [&] { after_command = screen_trimmed(); }},
  };
  EXPECT_EQ(run_replay(&w, ten_second_log(), "1"), 0);
  EXPECT_EQ(w.timed_out, std::vector<std::string>{});
  EXPECT_NE(status_midway.find("replay field.ROW "), std::string::npos) << status_midway;
  EXPECT_EQ(status_midway.find(" 100 %"), std::string::npos) << status_midway;
  // The time query's line, then the refusal under it.
  bool refused_below_query = false;
  for (size_t r = 1; r < after_command.size(); ++r)
    refused_below_query |= after_command[r - 1].find("show time") != std::string::npos &&
                           after_command[r] == "-- replay: not sent --";
  EXPECT_TRUE(refused_below_query);
}

// Closed hourly logs are kept compressed: they play as the plain ones do,
// paced the same, with the percent of the file reaching 100 at the end.
TEST_F(ReplaySession, ACompressedLogPlaysAsThePlainOne) {
  expect_ten_seconds_in_one(zstd_compressed(ten_second_log(), 3));
}

TEST_F(ReplaySession, ACompressedLogCutShortPlaysToTheCutAndSaysWhy) {
  const std::string z = zstd_compressed(ten_second_log(), 2);
  WATCH w;
  w.steps = {{kStartMs, [] { return screen_has(second(4)) && screen_has("End of replay: the compressed log ends"); },
              nullptr}};
  EXPECT_EQ(run_replay(&w, z.substr(0, z.size() - 5), "max"), 0);
  EXPECT_EQ(w.timed_out, std::vector<std::string>{});
  EXPECT_FALSE(screen_has(second(9)));
}

TEST_F(ReplaySession, AtFullSpeedEverythingComesWithoutTheClockMoving) {
  WATCH w;
  w.steps = {{kStartMs, [] { return screen_has(second(9)) && screen_has("End of replay"); }, nullptr}};
  EXPECT_EQ(run_replay(&w, ten_second_log(), "max"), 0);
  EXPECT_EQ(w.timed_out, std::vector<std::string>{});
}

// A log that is still being written: what was there at the start is 100 %,
// and what is added later takes it no further. Without --follow the replay
// ends at the end it finds; with it, it goes on as the file grows, as
// tail -f does, and never says it ended.
TEST_F(ReplaySession, ALogStillBeingWritten) {
  // The first second of a log two hours on: 02:00:00 and a health report.
  const std::string later = ten_second_log("", 0, kFirstTow + 3600.0f);
  const std::string more = later.substr(0, later.size() / 10);
  for (const bool follow : {false, true}) {
    TearDown();
    SetUp();
    std::string status_at_end, status_after_more;
    bool ended = false;
    WATCH w;
    w.steps = {
        {kStartMs, [] { return screen_has(second(9)); },
         [&] {
           status_at_end = row_trim(25);
           append_to_log(more + more);
         }},
        {kStartMs, [&] { return follow ? screen_has("Sun 02:00:00.00") && row_trim(25).find(" 100 %") != std::string::npos
                                       : screen_has("End of replay"); },
         [&] {
           status_after_more = row_trim(25);
           ended = screen_has("End of replay");
         }},
    };
    // A file of its own each: a replay of the same file would go on from
    // where the last one stopped.
    const char* name = follow ? "followed.ROW" : "field.ROW";
    EXPECT_EQ(run_replay(&w, ten_second_log(), "max", follow ? "--follow" : nullptr, name), 0) << follow;
    EXPECT_EQ(w.timed_out, std::vector<std::string>{}) << follow;
    const std::string shown = std::string("replay ") + name + " 100 % ";
    EXPECT_NE(status_at_end.find(shown), std::string::npos) << follow << ": " << status_at_end;
    EXPECT_NE(status_after_more.find(shown), std::string::npos) << follow << ": " << status_after_more;
    EXPECT_EQ(ended, !follow) << follow;
  }
}

int run_args(std::vector<const char*> args) {
  args.insert(args.begin(), "rowaterm");
  args.push_back(nullptr);
  return rowaterm_main(static_cast<int>(args.size()) - 1, const_cast<char**>(args.data()));
}

TEST(ReplayDeath, RefusedCommandLines) {
  struct {
    const char* name;
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {"speed of no replay", {"--speed=2"}, "--speed sets the speed of a replay; give --replay=FILE too"},
      {"speed not a number", {"--replay=x.ROW", "--speed=fast"}, "bad replay speed 'fast'"},
      {"speed zero", {"--replay=x.ROW", "--speed=0"}, "bad replay speed '0'"},
      {"follow of no replay", {"--device=/dev/ttyUSB0", "--follow"}, "give --replay=FILE too"},
      {"replay and a device", {"--replay=x.ROW", "--device=/dev/ttyUSB0"}, "leave out --device and --simulate"},
      {"missing log", {"--replay=no-such.ROW"}, "no-such.ROW: No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(exit(run_args(c.args)), testing::ExitedWithCode(1), c.message) << c.name;
  }
}

}  // namespace
