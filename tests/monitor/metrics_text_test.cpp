/*
 * Fills the monitor's state with hand-built reports and checks the metrics text rendered from it.
 * whole_epoch() resets and fills the state, scrape() flushes, takes a snapshot and renders it for
 * a given clock, and samples() turns the text into a map from series to value. The state is shared
 * by the whole process, so a test has to start with a reset. The clock is a plain argument, so
 * ages are chosen and not waited for. One test pipes the text to promtool, which must be
 * installed.
 */
#include "monitor/metrics_text.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "monitor/packets.h"

namespace {

// The wall-clock second that goes with the now_ms of a scrape. A time stamp is this less the age:
// bytes heard at 1000 ms and scraped at 1500 ms give kWall - 0.5.
constexpr double kWall = 1.8e9;

// A station that heard a whole epoch at 1000 ms: seven satellites tracked,
// four used in a 3-D fix.
void whole_epoch() {
  mon_reset("tcp:127.0.0.1:4001");
  const uint8_t prns[] = {2, 5, 9, 12, 17, 21, 30};
  // The factors make expected values easy to work out: PRN 12 gets level 42, elevation 60 and
  // azimuth 120. The temporary PACKET lives until the end of the full expression, so the pointer
  // from get() holds for the call.
  for (uint8_t prn : prns) mon_note_report(tracking(prn, 30.0f + prn, 5.0f * prn, 10.0f * prn).get(), 1000);
  mon_note_report(signals({{2, 32}, {5, 35}, {9, 39}, {12, 42}, {17, 47}, {21, 51}, {30, 60}}).get(), 1000);
  mon_note_report(selection({2, 9, 17, 30}, 3, 1.75f).get(), 1000);
  mon_note_report(position(-33.5, 151.25, 42.0f).get(), 1000);
  mon_note_report(health(0, 0).get(), 1000);
  mon_note_bytes(4096, 1000);
  // In order: connected, losses, reconnects, then the overrun, framing and parity errors.
  mon_note_line({true, 1, 1, 0, 0, 0});
  mon_note_log({4096, 0, "T300-012.ROW"});
}

std::string scrape(uint32_t now_ms, double stale_s = 10) {
  // Both are static because half a megabyte is much for a stack. The next scrape overwrites them,
  // so the text is returned as a copy.
  static MON_STATE s;
  static char buf[512 * 1024];
  // Reports become visible to a snapshot at the flush; without it the scrape would miss what was
  // just noted.
  mon_flush();
  mon_snapshot(&s);
  TEXT_OUT out = text_out(buf, sizeof buf);
  metrics_text(&s, now_ms, kWall, stale_s, &out);
  EXPECT_FALSE(out.overflow);
  return std::string(buf, out.len);
}

// The samples of a scrape: the series ("name{labels}") and its value.
std::map<std::string, double> samples(const std::string& text) {
  std::map<std::string, double> m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The value follows the last space; splitting at the first would break a series whose label
    // value holds a space.
    const size_t sp = line.rfind(' ');
    m[line.substr(0, sp)] = std::stod(line.substr(sp + 1));
  }
  return m;
}

TEST(MetricsText, ShowsTheFactsOfTheEpoch) {
  whole_epoch();
  const auto m = samples(scrape(1500));
  struct Case {
    const char* series;
    double value;
  };
  // PRN 5 is tracked but not in the selection, so its used sample is present with 0, not missing.
  const Case cases[] = {
      {"rowa_satellites_tracked", 7},
      {"rowa_satellites_used", 4},
      {"rowa_fix_mode", 3},
      {"rowa_pdop", 1.75},
      {"rowa_link_connected", 1},
      {"rowa_link_losses_total", 1},
      {"rowa_received_bytes_total", 4096},
      {"rowa_received_packets_total{report=\"0x5C\"}", 7},
      {"rowa_satellite_used{prn=\"9\"}", 1},
      {"rowa_satellite_used{prn=\"5\"}", 0},
      {"rowa_satellite_elevation_degrees{prn=\"12\"}", 60},
      {"rowa_satellite_azimuth_degrees{prn=\"12\"}", 120},
      {"rowa_satellite_signal_level_amu{prn=\"30\"}", 60},
      {"rowa_last_byte_timestamp_seconds", kWall - 0.5},
      {"rowa_last_report_timestamp_seconds{report=\"0x6D\"}", kWall - 0.5},
      {"rowa_log_written_bytes_total", 4096},
      {"rowa_log_file_info{name=\"T300-012.ROW\"}", 1},
      {"rowa_receiver_status_code", 0},
  };
  for (const Case& c : cases) {
    auto it = m.find(c.series);
    ASSERT_NE(it, m.end()) << c.series;
    EXPECT_NEAR(it->second, c.value, 1e-4) << c.series;
  }
  // The position travels as single-precision radians. Near 151.25 degrees (2.64 rad) half a float
  // step is about 1.2e-7 rad, or 7e-6 degrees, which just fits the tolerance.
  EXPECT_NEAR(m.at("rowa_latitude_degrees"), -33.5, 1e-5);
  EXPECT_NEAR(m.at("rowa_longitude_degrees"), 151.25, 1e-5);
}

// A receiver that has gone quiet must not look healthy: past the limit its
// values are left out, while the station's own counters stay.
TEST(MetricsText, StaleValuesAreLeftOut) {
  whole_epoch();
  // The reports are 10001 ms old, one millisecond past the default limit of 10 s.
  const auto m = samples(scrape(1000 + 10001));
  const char* gone[] = {"rowa_satellites_tracked", "rowa_satellites_used", "rowa_fix_mode", "rowa_pdop",
                        "rowa_latitude_degrees", "rowa_satellite_used{prn=\"9\"}",
                        "rowa_satellite_elevation_degrees{prn=\"12\"}", "rowa_receiver_status_code"};
  for (const char* series : gone) EXPECT_EQ(m.count(series), 0u) << series;
  EXPECT_EQ(m.count("rowa_received_bytes_total"), 1u);
  EXPECT_EQ(m.count("rowa_last_byte_timestamp_seconds"), 1u);
  EXPECT_EQ(m.count("rowa_link_connected"), 1u);
}

// The receiver still speaks but has no fresh fix: the mode is 0, not gone.
TEST(MetricsText, FixModeIsZeroWhenOnlyTheFixIsStale) {
  whole_epoch();
  mon_note_bytes(100, 9000);
  mon_note_report(health(0x08, 0).get(), 9000);
  // With a limit of 5 s, the selection and position are 8.5 s old and stale, while the health
  // report is 0.5 s old.
  const auto m = samples(scrape(9500, 5));
  EXPECT_EQ(m.at("rowa_fix_mode"), 0);
}

TEST(MetricsText, EveryFamilyFollowsTheNamingRules) {
  whole_epoch();
  const std::string text = scrape(1500);
  std::istringstream in(text);
  std::string line;
  std::map<std::string, std::string> types;
  std::map<std::string, bool> helped;
  const std::regex help(R"(# HELP (rowa_[a-z0-9_]+) .+)"), type(R"(# TYPE (rowa_[a-z0-9_]+) (gauge|counter))");
  const std::regex sample(R"((rowa_[a-z0-9_]+)(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+-]+)");
  std::smatch mt;
  while (std::getline(in, line)) {
    if (std::regex_match(line, mt, help)) {
      helped[mt[1]] = true;
    } else if (std::regex_match(line, mt, type)) {
      // A family without a HELP line so far gets a new false entry from operator[], which fails
      // the check.
      EXPECT_TRUE(helped[mt[1]]) << "TYPE before HELP: " << line;
      types[mt[1]] = mt[2];
    } else {
      ASSERT_TRUE(std::regex_match(line, mt, sample)) << line;
      EXPECT_EQ(types.count(mt[1]), 1u) << "no TYPE: " << line;
    }
  }
  for (const auto& [name, t] : types) {
    // The size test keeps name.size() - 6 from wrapping round for a short name, which would make
    // compare() throw.
    const bool total = name.size() > 6 && name.compare(name.size() - 6, 6, "_total") == 0;
    EXPECT_EQ(total, t == "counter") << name;
  }
  EXPECT_EQ(types.at("rowa_build_info"), "gauge");
}

// Prometheus' own checker reads a scrape without a complaint.
TEST(MetricsText, PromtoolFindsNothingToComplainAbout) {
  whole_epoch();
  const std::string text = scrape(1500);
  FILE* p = popen("promtool check metrics 2>&1", "w");
  ASSERT_NE(p, nullptr);
  // promtool writes its findings to its standard error, which goes to ours:
  // the test's output names them; its status says whether there were any.
  fwrite(text.data(), 1, text.size(), p);
  // Closing the pipe is promtool's end of input; pclose then waits for it to finish and gives its
  // status.
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MetricsText, LabelValuesAreEscaped) {
  mon_reset("odd\"name\\with\nbreak");
  const std::string text = scrape(0);
  EXPECT_NE(text.find("device=\"odd\\\"name\\\\with\\nbreak\""), std::string::npos) << text;
}

}  // namespace
