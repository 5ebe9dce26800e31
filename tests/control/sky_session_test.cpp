// The sky view in whole headless sessions: the view drawn from received
// reports, the console's screen given back as it was, the queries on the
// clock, the ages of stale reports, and the keys around the view.

#include "control/sky_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/main_loop.h"
#include "control/routing.h"
#include "console/windows.h"
#include "control/session_script.h"
#include "display/angles.h"
#include "display/report_stream.h"
#include "display/rpt_observer.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "serial/loopback.h"

namespace {

// Far beyond any real elapsed time, so the settable clock alone decides.
constexpr uint32_t kStart = 300000000;

const std::vector<uint8_t> kTrackingQuery = {0x10, 0x3C, 0x00, 0x10, 0x03};  // DLE, 0x3C, satellite 0 (all), DLE ETX
const std::vector<uint8_t> kSignalQuery = {0x10, 0x27, 0x10, 0x03};          // DLE, 0x27, DLE ETX

std::vector<uint8_t> both_queries() {
  std::vector<uint8_t> q = kTrackingQuery;
  q.insert(q.end(), kSignalQuery.begin(), kSignalQuery.end());
  return q;
}

struct SV {
  uint8_t prn;
  float elev_deg, azim_deg, level;
};

std::vector<uint8_t> tracking_report(const SV& sv) {
  return REPORT(0x5C)
      .u8(sv.prn)
      .u8(0x08)  // channel 2, slot 1
      .u8(1)     // acquired
      .u8(1)     // ephemeris
      .f32(sv.level)
      .f32(302390.0f)  // time of last measurement
      .f32(static_cast<float>(sv.elev_deg * kRadPerDeg))
      .f32(static_cast<float>(sv.azim_deg * kRadPerDeg))
      .u8(0)
      .u8(1)
      .u8(0)
      .u8(0)
      .wire();
}

std::vector<uint8_t> signal_report(const std::vector<SV>& svs) {
  REPORT r(0x47);
  r.u8(static_cast<uint8_t>(svs.size()));
  for (const SV& sv : svs) r.u8(sv.prn).f32(sv.level);
  return r.wire();
}

// 3-D, automatic, with the DOPs 1.8, 1.0, 1.5, 0.9.
std::vector<uint8_t> selection_report(const std::vector<uint8_t>& used) {
  REPORT r(0x6D);
  r.u8(static_cast<uint8_t>(used.size() << 4 | 4)).f32(1.8f).f32(1.0f).f32(1.5f).f32(0.9f);
  for (uint8_t prn : used) r.u8(prn);
  return r.wire();
}

// 46 deg 54.25' N, 7 deg 24.75' E, 552.25 m unless other angles (radians)
// are given.
std::vector<uint8_t> position_report(float lat = static_cast<float>(46.9041667 * kRadPerDeg),
                                     float lon = static_cast<float>(7.4125 * kRadPerDeg)) {
  return REPORT(0x4A)
      .f32(lat)
      .f32(lon)
      .f32(552.25f)
      .f32(0.0f)
      .f32(302400.0f)
      .wire();
}

// Wednesday 12:00:00 of week 2347.
std::vector<uint8_t> time_report() { return REPORT(0x41).f32(302400.0f).i16(2347).f32(18.0f).wire(); }

const std::vector<SV> kSky = {
    {2, 75, 20, 48.0f}, {6, 40, 110, 45.5f}, {13, 15, 200, 33.0f},
    {19, 55, 300, 41.0f}, {24, 5, 350, 28.5f}, {29, 25, 60, 39.0f},
};
const std::vector<uint8_t> kUsed = {2, 6, 19, 29};

std::vector<uint8_t> sky_reports() {
  std::vector<uint8_t> all;
  for (const SV& sv : kSky) {
    const std::vector<uint8_t> r = tracking_report(sv);
    all.insert(all.end(), r.begin(), r.end());
  }
  for (const std::vector<uint8_t>& r : {signal_report(kSky), selection_report(kUsed), position_report(), time_report()})
    all.insert(all.end(), r.begin(), r.end());
  return all;
}

// A session driven by plain actions, one each time the program waits.
struct Actions {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

void run_action(void* ctx) {
  auto* a = static_cast<Actions*>(ctx);
  if (a->next >= a->steps.size()) {
    headless_on_idle(nullptr, nullptr);
    return;
  }
  a->steps[a->next++]();
}

class SkySession : public Session {
 protected:
  int run_actions(Actions* a) {
    headless_open();
    headless_on_idle(run_action, a);
    const char* args[] = {"rowaterm", "-c1", nullptr};
    return rowaterm_main(2, const_cast<char**>(args));
  }

  static void receive(const std::vector<uint8_t>& bytes) {
    serial_receive(bytes.data(), static_cast<int>(bytes.size()));
  }
  static void keys(const std::string& k) { headless_keys(k.data(), static_cast<int>(k.size())); }
  static void at(uint32_t ms) { clock_set_fake(true, ms, 0); }
  static std::vector<uint8_t> take_sent() {
    std::vector<uint8_t> out(kLoopbackSentSize);
    out.resize(static_cast<size_t>(loopback_sent(out.data(), kLoopbackSentSize)));
    loopback_clear();
    return out;
  }
};

TEST_F(SkySession, ReportsGiveTheView) {
  std::vector<std::string> shown;
  Actions a;
  a.steps = {
      [] { at(kStart); },
      [] { receive(sky_reports()); },
      [] {
        at(kStart + 3500);
        keys("S");
      },
      [&] { shown = screen_glyphs(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  const std::vector<std::string> want = {
      "  ROWATERM sky view                              S or Esc: back to the console",
      "Tracking               N                         Signal levels          3 s ago",
      "3 s ago          ∙∙∙∙∙∙∙∙∙∙∙∙∙                     2 ███████████████████   48.0",
      "             ∙∙∙∙   24        ∙∙∙∙                 6 ██████████████████    45.5",
      "          ∙∙∙                     ∙∙∙             13 ▒▒▒▒▒▒▒▒▒▒▒▒▒         33.0",
      "        ∙∙∙         ·······         ∙∙∙           19 ████████████████      41.0",
      "      ∙∙∙       ·····     ·····       ∙∙∙         24 ▒▒▒▒▒▒▒▒▒▒▒           28.5",
      "     ∙∙      ···               ···      ∙∙        29 ████████████████      39.0",
      "    ∙∙      ··                   ··29    ∙∙",
      "    ∙      ··      ·········      ··      ∙",
      "   ∙∙     ··    19··   02  ···     ··     ∙∙",
      "   ∙      ·     ··           ··     ·      ∙",
      " W ∙      ·     ·      +      ·     ·      ∙  E",
      "   ∙      ·     ··           ··     ·      ∙",
      "   ∙∙     ··     ···       ···  06 ··     ∙∙         0        25       50",
      "    ∙      ··      ·········      ··      ∙      Fix                    3 s ago",
      "    ∙∙      ··                   ··      ∙∙      3-D, Auto; 4 satellites used",
      "     ∙∙      ···               ···      ∙∙       PDOP   1.80   HDOP   1.00",
      "      ∙∙∙       ·····     ·····       ∙∙∙        VDOP   1.50   TDOP   0.90",
      "        ∙∙∙         ·······         ∙∙∙          Position               3 s ago",
      "          ∙∙∙    13               ∙∙∙            Lat    46:54.250 N",
      "             ∙∙∙∙             ∙∙∙∙               Lon     7:24.750 E",
      "                 ∙∙∙∙∙∙∙∙∙∙∙∙∙                   Height      552.25 m",
      "rings 30° 60°          S                         GPS time               3 s ago",
      "in fix / tracked                                  Wed 12:00:00.00    week 2347",
  };
  EXPECT_EQ(shown, want);
}

// The view's position reads digit for digit as the console's line of the
// same 0x4A. These angles are ones where the single-precision conversion the
// console makes and a double-precision one differ in the last minute digit.
TEST_F(SkySession, PositionReadsAsTheConsoleLineOfTheSameReport) {
  std::vector<std::string> console, view;
  Actions a;
  a.steps = {
      [] {
        at(kStart);
        receive(position_report(0.818562746f, 0.129329622f));
      },
      [&] {
        console = screen_glyphs();
        keys("S");
      },
      [&] { view = screen_glyphs(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  std::string slla;
  for (const std::string& row : console)
    if (row.rfind("SLLA:", 0) == 0) slla = row;
  EXPECT_EQ(slla.substr(0, 36), "SLLA:   46: 54.012  N    7:24.603  E") << "the console's own line";
  ASSERT_EQ(view.size(), 25u);
  const auto ends = [](const std::string& row, const std::string& text) {
    return row.size() >= text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0;
  };
  EXPECT_TRUE(ends(view[20], "   Lat    46:54.012 N")) << view[20];
  EXPECT_TRUE(ends(view[21], "   Lon     7:24.603 E")) << view[21];
}

// The view is shown in place of the console's screen, which goes on taking
// the reports; closing it shows that screen exactly as a session without
// the view would have it, cursor and windows included.
TEST_F(SkySession, ConsoleScreenIsBackWithTheReportsThatArrived) {
  const std::vector<uint8_t> before = REPORT(0x41).f32(1000.0f).i16(2000).f32(18.0f).wire();
  const std::vector<uint8_t> during = REPORT(0x41).f32(2000.0f).i16(2000).f32(18.0f).wire();
  struct SEEN {
    Screen screen;
    TEXT_INFO ti;
    int16_t win;
    int col, row;
  };
  auto look = [](SEEN* s) {
    s->screen = capture_screen();
    scr_gettextinfo(&s->ti);
    s->win = which_window();
    scr_cursor(&s->col, &s->row);
  };
  SEEN opened{}, with_view{}, without_view{};
  Screen first;

  Actions a;
  a.steps = {
      [&] { receive(before); },
      [&] {
        first = capture_screen();
        keys("S");
      },
      [&] { receive(during); },
      [&] {
        look(&opened);
        keys("S");
      },
      [&] { look(&with_view); },
  };
  EXPECT_EQ(run_actions(&a), 0);

  Actions b;
  b.steps = {
      [&] { receive(before); },
      [&] { receive(during); },
      [&] { look(&without_view); },
  };
  EXPECT_EQ(run_actions(&b), 0);

  EXPECT_EQ(opened.screen[0], "  ROWATERM sky view                              S or Esc: back to the console");
  // Rows 1 to 24; row 25 is the status line, whose counts the view's
  // queries and answers move on.
  EXPECT_EQ(rows(with_view.screen, 1, 24), rows(without_view.screen, 1, 24));
  EXPECT_EQ(with_view.screen[24].rfind(" loop0 ", 0), 0u) << "the status line is back on row 25";
  EXPECT_NE(with_view.screen, first) << "the report that came while the view was open is missing";
  EXPECT_EQ(std::memcmp(&with_view.ti, &without_view.ti, sizeof(TEXT_INFO)), 0);
  EXPECT_EQ(with_view.win, without_view.win);
  EXPECT_EQ(with_view.col, without_view.col);
  EXPECT_EQ(with_view.row, without_view.row);
}

TEST_F(SkySession, QueriesEveryTwoSecondsWhileOpenOnly) {
  std::vector<std::vector<uint8_t>> sent;
  std::vector<int> timeouts;
  auto take = [&] { sent.push_back(take_sent()); };
  std::vector<int> view_waits;
  auto timeout = [&] {
    timeouts.push_back(headless_stats().last_wait_timeout);
    view_waits.push_back(sky_view_wait_ms());
  };
  int closed_wait = 0;
  Actions a;
  a.steps = {
      [&] {
        at(kStart);
        take_sent();
      },
      [&] { at(kStart + 5000); },
      [&] {
        take();  // 0: closed, time passing
        keys("S");
      },
      [&] {
        take();  // 1: at once on opening
        timeout();
      },
      [&] { at(kStart + 6999); },
      [&] {
        take();  // 2: not yet
        timeout();
      },
      [&] { at(kStart + 7000); },
      [&] { take(); },  // 3: two seconds on
      [&] { at(kStart + 9000); },
      [&] {
        take();  // 4
        keys("S");
      },
      [&] {
        closed_wait = sky_view_wait_ms();
        at(kStart + 20000);
      },
      [&] { take(); },  // 5: closed again
  };
  EXPECT_EQ(run_actions(&a), 0);
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], std::vector<uint8_t>{}) << "nothing is sent while the view is closed";
  EXPECT_EQ(sent[1], both_queries()) << "the first queries go out at once";
  EXPECT_EQ(sent[2], std::vector<uint8_t>{}) << "1999 ms after the first";
  EXPECT_EQ(sent[3], both_queries()) << "2000 ms after the first";
  EXPECT_EQ(sent[4], both_queries());
  EXPECT_EQ(sent[5], std::vector<uint8_t>{}) << "queries after the view was closed";
  // The view is next due when its next query is, and the wait loop blocks
  // no longer than that; the closed view has nothing due.
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_EQ(view_waits[0], 2000);
  EXPECT_EQ(view_waits[1], 1);
  for (size_t i = 0; i < timeouts.size(); ++i) {
    EXPECT_GE(timeouts[i], 0) << i;
    EXPECT_LE(timeouts[i], view_waits[i]) << i;
  }
  EXPECT_EQ(closed_wait, -1);
}

// The view's answers arrive as unsolicited reports in the report window; a
// command's reply still goes to the command window.
TEST_F(SkySession, AnswersLeaveTheRepliesOfACommandAlone) {
  Screen shown;
  Actions a;
  a.steps = {
      [] { keys("t"); },  // GPS time: one 0x41 awaited
      [] { keys("S"); },
      [] { receive(tracking_report(kSky[0])); },
      [] { receive(signal_report(kSky)); },
      [] { receive(time_report()); },
      [] { keys("S"); },
      [&] { shown = capture_screen(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  int time_row = 0, signal_row = 0, tracking_row = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    if (shown[r].rfind("GPS time:", 0) == 0) time_row = r + 1;
    if (shown[r].rfind("SNR for satellites: 6", 0) == 0) signal_row = r + 1;
    if (shown[r] == "Tracking Info") tracking_row = r + 1;
  }
  std::string text;
  for (const auto& r : shown) text += r + "|\n";
  EXPECT_GT(time_row, 0) << text;
  EXPECT_GT(tracking_row, time_row) << "the tracking status should be below the command's reply\n" << text;
  EXPECT_GT(signal_row, tracking_row) << text;
}

TEST_F(SkySession, StaleReportsShowTheirAgeGrowing) {
  std::vector<std::string> at_3s, at_12s;
  Actions a;
  a.steps = {
      [] {
        at(kStart);
        receive(signal_report(kSky));
      },
      [] {
        at(kStart + 3000);
        keys("S");
      },
      [&] {
        at_3s = screen_glyphs();
        at(kStart + 12400);  // no report since, only the clock moves
      },
      [&] { at_12s = screen_glyphs(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  ASSERT_EQ(at_3s.size(), 25u);
  ASSERT_EQ(at_12s.size(), 25u);
  EXPECT_EQ(at_3s[1].substr(at_3s[1].size() - 30), "Signal levels          3 s ago");
  EXPECT_EQ(at_12s[1].substr(at_12s[1].size() - 30), "Signal levels         12 s ago");
  EXPECT_EQ(at_12s[3].substr(at_12s[3].size() - 30), at_3s[3].substr(at_3s[3].size() - 30)) << "the bars stay";
}

// News is drawn at most ten times a second, and nothing is drawn while
// nothing changes: the view's page (all the front end sees) stays as it is.
TEST_F(SkySession, RedrawsArePacedAndOnlyOnNews) {
  const std::vector<SV> weaker = {{2, 75, 20, 12.0f}};
  std::string at_open, held, drawn;
  uint32_t version_drawn = 0, version_later = 0, version_console = 0;
  Actions a;
  a.steps = {
      [] {
        at(kStart);
        receive(signal_report(kSky));
      },
      [] { keys("S"); },
      [&] {
        at_open = row_glyphs(3, 50);
        at(kStart + 50);
        receive(signal_report(weaker));
      },
      [&] {
        held = row_glyphs(3, 50);
        at(kStart + 100);
      },
      [&] {
        drawn = row_glyphs(3, 50);
        version_drawn = scr_version();
        at(kStart + 900);  // the ages still read 0 s
      },
      [&] {
        version_later = scr_version();
        receive(time_report());  // shown on the console's page only
      },
      [&] { version_console = scr_version(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  EXPECT_EQ(at_open, "  2 ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒   48.0");
  EXPECT_EQ(held, at_open) << "redrawn 50 ms after the last drawing";
  EXPECT_EQ(drawn, "  2 ▒▒▒▒▒▒▒▒▒▒▒▒          12.0") << "the news was not drawn 100 ms after the last drawing";
  EXPECT_EQ(version_later, version_drawn) << "redrawn without news";
  EXPECT_NE(version_console, version_later) << "the time report is news for the view";
}

// The key that opens the view must be S itself: Delete is 0 and then the
// scan code 83, an 'S'. An Esc that closes the view does not pair with an
// Esc before or after it to end the program.
TEST_F(SkySession, KeysAroundTheView) {
  Screen after_delete, after_delete_in_view, after_escapes;
  bool view_after_delete = true;
  Actions a;
  a.steps = {
      [] { keys(std::string("\0S", 2)); },
      [&] {
        view_after_delete = sky_view_is_open();
        after_delete = capture_screen();
        keys("\x1b" "S");  // the exit prompt, then the view
      },
      [] { keys(std::string("\0S", 2)); },  // Delete in the view does not close it
      [&] {
        after_delete_in_view = capture_screen();
        keys("\x1b\x1b");  // closes the view, then the exit prompt once more
      },
      [&] { after_escapes = capture_screen(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  EXPECT_FALSE(view_after_delete);
  // Dispatched like any key: S is in the table (the help screen lists it),
  // and a local command that reaches the table only echoes its line.
  EXPECT_EQ(after_delete[0], " ' S' 0x10 show sky view") << "the scan code is dispatched as before";
  EXPECT_EQ(after_delete_in_view[0].find("ROWATERM sky view"), 2u);
  ASSERT_FALSE(after_escapes.empty()) << "the program ended while the view was open";
  int prompts = 0;
  for (const auto& row : after_escapes)
    prompts += row == "******** Press ESC to exit program; or press any other key to continue *********";
  EXPECT_EQ(prompts, 1);
  // The session then ended on the Esc pair supplied at its end, with the
  // console's screen given back cleared and the observer gone.
  EXPECT_EQ(capture_screen(), Screen(kScreenRows, ""));
  EXPECT_EQ(rpt_observer, nullptr);
}

// The help screen lists S with the other keys, and S chosen there opens the
// view as the key itself does; S closes it again.
TEST_F(SkySession, SChosenFromTheHelpScreenOpensTheView) {
  bool open_after_help = false, open_after_close = true;
  Screen in_view;
  Actions a;
  a.steps = {
      [] { keys("?"); },
      [] { keys("S"); },
      [&] {
        open_after_help = sky_view_is_open();
        in_view = capture_screen();
        keys("S");
      },
      [&] { open_after_close = sky_view_is_open(); },
  };
  EXPECT_EQ(run_actions(&a), 0);
  EXPECT_TRUE(open_after_help);
  ASSERT_FALSE(in_view.empty());
  EXPECT_EQ(in_view[0].find("ROWATERM sky view"), 2u);
  EXPECT_FALSE(open_after_close);
}

}  // namespace
