// rowadump --summary on logs of the simulated receiver (made with rowasim
// --duration --out): the mean and spread against the same fixes worked out
// here, the fix gaps of known outages, odd logs, and time windows across
// the files of a day.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tools/command_run.h"
#include "wire_bytes.h"

namespace {

const std::string kRowadump = std::string(ROWA_BUILD_DIR) + "/rowadump";
const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
// 2025-01-01 00:00:00 UTC, when the simulated sky gives a fix at once.
constexpr long long kStart = 1735689600;
constexpr double kA = 6378137.0, kE2 = 6.69437999014e-3, kDeg = M_PI / 180.0;

RUN run(const ScratchDir& dir, const std::string& cmd) { return run_command(cmd, dir.file("stderr")); }

// A log of `seconds` of rowasim from kStart with `args`.
std::string sim_log(const ScratchDir& dir, const std::string& name, int seconds, const std::string& args = "") {
  const std::string path = dir.file(name);
  const RUN r = run(dir, kRowasim + " --fixed-time=" + std::to_string(kStart) + " --seed=3 --duration=" +
                             std::to_string(seconds) + " --out=" + path + " " + args);
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

nlohmann::json summary(const ScratchDir& dir, const std::string& args) {
  const RUN r = run(dir, kRowadump + " --summary --json " + args);
  EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  EXPECT_EQ(r.err, "") << args;
  return nlohmann::json::parse(r.out, nullptr, false);
}

std::string utc(long long seconds_after_start) {
  const time_t t = static_cast<time_t>(kStart + seconds_after_start);
  tm g;
  gmtime_r(&t, &g);
  char s[40];
  strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%S.000Z", &g);
  return s;
}


TEST(Summary, MeanAndSpreadAreThoseOfTheFixesAtThePlaceGiven) {
  const struct {
    const char* name;
    double lat, lon, alt;
  } cases[] = {{"Bern", 46.948, 7.4474, 603.0}, {"south of the equator, west", -33.86, -70.6, 520.0}};
  for (const auto& c : cases) {
    ScratchDir dir(ScratchDir::kStayOutside);
    char place[128];
    snprintf(place, sizeof place, "--lat=%.6f --lon=%.6f --alt=%.1f", c.lat, c.lon, c.alt);
    const std::string log = sim_log(dir, "wander.row", 900, place);
    const nlohmann::json s = summary(dir, log);
    const nlohmann::json& pos = s["position"];
    // The mean: within a few metres of where the receiver was put.
    const double s_lat = std::sin(c.lat * kDeg), w = std::sqrt(1 - kE2 * s_lat * s_lat);
    const double m = kA * (1 - kE2) / (w * w * w), n = kA / w;
    EXPECT_LT(std::fabs(pos["mean_lat_deg"].get<double>() - c.lat) * kDeg * m, 3.0) << c.name;
    EXPECT_LT(std::fabs(pos["mean_lon_deg"].get<double>() - c.lon) * kDeg * n * std::cos(c.lat * kDeg), 3.0) << c.name;
    EXPECT_LT(std::fabs(pos["mean_height_m"].get<double>() - c.alt), 5.0) << c.name;

    // The spread: from the track's points of the same log, in metres east
    // and north of their own mean through the local radii.
    const RUN t = run(dir, kRowadump + " --track=csv " + log);
    const auto rows = csv_rows(t.out);
    std::vector<double> e, no, u;
    for (size_t i = 1; i < rows.size(); ++i) {
      e.push_back(std::stod(rows[i][2]) * kDeg * n * std::cos(c.lat * kDeg));
      no.push_back(std::stod(rows[i][1]) * kDeg * m);
      u.push_back(std::stod(rows[i][3]));
    }
    ASSERT_EQ(pos["fixes"].get<size_t>(), e.size()) << c.name;
    auto sd = [](const std::vector<double>& v, double* mean) {
      double sum = 0, sq = 0;
      for (double x : v) sum += x;
      *mean = sum / static_cast<double>(v.size());
      for (double x : v) sq += (x - *mean) * (x - *mean);
      return std::sqrt(sq / static_cast<double>(v.size()));
    };
    double me, mn, mu;
    const double se = sd(e, &me), sn = sd(no, &mn), su = sd(u, &mu);
    EXPECT_GT(se, 0.2) << c.name << ": the simulated position wanders";
    EXPECT_NEAR(pos["std_east_m"].get<double>(), se, 0.01) << c.name;
    EXPECT_NEAR(pos["std_north_m"].get<double>(), sn, 0.01) << c.name;
    EXPECT_NEAR(pos["std_up_m"].get<double>(), su, 0.01) << c.name;
    EXPECT_NEAR(pos["drms2_m"].get<double>(), 2 * std::hypot(se, sn), 0.02) << c.name;
    std::vector<double> d;
    for (size_t i = 0; i < e.size(); ++i) d.push_back(std::hypot(e[i] - me, no[i] - mn));
    std::sort(d.begin(), d.end());
    EXPECT_NEAR(pos["cep50_m"].get<double>(), d[(d.size() + 1) / 2 - 1], 0.01) << c.name;
    EXPECT_NEAR(pos["cep95_m"].get<double>(), d[static_cast<size_t>(std::ceil(0.95 * d.size())) - 1], 0.01) << c.name;
    EXPECT_NEAR(pos["max_dist_m"].get<double>(), d.back(), 0.01) << c.name;
    EXPECT_EQ(pos["sources"][0]["id"], "0x4A") << c.name;
    EXPECT_EQ(pos["sources"][0]["single_precision"], true) << c.name;
    // The simulated receiver uses eight satellites at most, at low DOPs.
    EXPECT_LE(s["svs_used"]["max"].get<double>(), 8) << c.name;
    EXPECT_GE(s["svs_used"]["min"].get<double>(), 5) << c.name;
    EXPECT_LT(s["pdop"]["p95"].get<double>(), 6) << c.name;
    EXPECT_EQ(s["time"]["utc_offset_s"], 18) << c.name;
    EXPECT_EQ(s["time"]["backwards"], 0) << c.name;
  }
}

TEST(Summary, OutagesGiveExactlyThoseFixGaps) {
  const struct {
    const char* name;
    std::string outages;
    std::string gap;
    std::vector<std::pair<int, int>> spans;  // seconds after the start
  } cases[] = {
      {"none", "", "", {}},
      {"two", "--outage=100+30 --outage=400+60", "", {{100, 130}, {400, 460}}},
      {"a short one is no gap over 10 s", "--outage=100+30 --outage=300+5", "", {{100, 130}}},
      {"a short one over 3 s", "--outage=100+30 --outage=300+5", "--gap=3", {{100, 130}, {300, 305}}},
  };
  for (const auto& c : cases) {
    ScratchDir dir(ScratchDir::kStayOutside);
    const std::string log = sim_log(dir, "outage.row", 600, c.outages);
    const nlohmann::json s = summary(dir, c.gap + " " + log);
    const nlohmann::json& g = s["fix"]["without_fix"];
    ASSERT_EQ(g["count"].get<size_t>(), c.spans.size()) << c.name << ": " << g;
    int lost = 0;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(g["spans"][i]["start_utc"], utc(c.spans[i].first)) << c.name;
      EXPECT_EQ(g["spans"][i]["end_utc"], utc(c.spans[i].second)) << c.name;
      EXPECT_EQ(g["spans"][i]["seconds"], c.spans[i].second - c.spans[i].first) << c.name;
      lost += c.spans[i].second - c.spans[i].first;
    }
    // The time reports go on through an outage, every 5 s: no gap in the
    // data over 10 s.
    if (c.gap.empty()) {
      EXPECT_EQ(s["fix"]["without_data"]["count"], 0) << c.name;
    }
    EXPECT_GE(s["fix"]["nofix_s"].get<double>(), lost) << c.name;
    EXPECT_NEAR(s["fix"]["fix3d_s"].get<double>() + s["fix"]["nofix_s"].get<double>(),
                s["span"]["duration_s"].get<double>(), 1e-9)
        << c.name;
  }
}

// Logs that are not a day of fixes: each gives a summary, status 0, and
// valid JSON; what they lack they say they lack.
TEST(Summary, OddLogsGiveASensibleSummary) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string full = sim_log(dir, "full.row", 60);
  std::ifstream in(full, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A 0x4A alone: a position with no time report for its week.
  std::string lla(20, '\0');
  const std::vector<uint8_t> no_time = framed(0x4A, std::vector<uint8_t>(lla.begin(), lla.end()));
  std::string noise;
  uint32_t x = 1;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  const struct {
    const char* name;
    std::string content;
    bool has_fixes;
  } cases[] = {
      {"empty", "", false},
      {"cut in the middle of a packet", bytes.substr(0, bytes.size() / 2 + 7), true},
      {"no time report", std::string(no_time.begin(), no_time.end()), false},
      {"random bytes", noise, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("odd.row");
    std::ofstream(path, std::ios::binary) << c.content;
    const nlohmann::json s = summary(dir, path);
    ASSERT_FALSE(s.is_discarded()) << c.name;
    EXPECT_EQ(s["span"]["bytes"], c.content.size()) << c.name;
    EXPECT_EQ(s["position"]["fixes"].get<long>() > 0, c.has_fixes) << c.name;
    const RUN text = run(dir, kRowadump + " --summary " + path);
    EXPECT_EQ(text.status, 0) << c.name;
    EXPECT_NE(text.out.find(c.has_fixes ? "fixes from 0x4A" : "no position fixes"), std::string::npos)
        << c.name << ":\n"
        << text.out;
  }
}

TEST(Summary, ALogOfNmeaOnlyIsSummedUpFromItsSentences) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string log = sim_log(dir, "nmea.row", 300, "--nmea --outage=100+20");
  const nlohmann::json s = summary(dir, log);
  EXPECT_EQ(s["span"]["packets"].size(), 0u);
  EXPECT_GT(s["span"]["bytes_outside_packets"].get<long>(), 10000);
  // One fix a second; the first second's GGA comes before the first date
  // (its RMC), so that second's point is the RMC's, without a height.
  EXPECT_EQ(s["position"]["fixes"], 300 - 20 - 1);
  ASSERT_EQ(s["position"]["sources"].size(), 2u);
  EXPECT_EQ(s["position"]["sources"][0]["id"], "RMC");
  EXPECT_EQ(s["position"]["sources"][0]["fixes"], 1);
  EXPECT_EQ(s["position"]["sources"][1]["id"], "GGA");
  EXPECT_EQ(s["position"]["sources"][1]["fixes"], 300 - 20 - 1);
  EXPECT_EQ(s["position"]["sources"][1]["single_precision"], false);
  EXPECT_NEAR(s["position"]["mean_lat_deg"].get<double>(), 46.948, 3e-5);
  ASSERT_EQ(s["fix"]["without_fix"]["count"], 1);
  EXPECT_EQ(s["fix"]["without_fix"]["spans"][0]["start_utc"], utc(100));
  EXPECT_EQ(s["fix"]["without_fix"]["spans"][0]["end_utc"], utc(120));
  EXPECT_GE(s["svs_used"]["median"].get<double>(), 5);
  // The track of the same log.
  const RUN t = run(dir, kRowadump + " --track=csv " + log);
  EXPECT_EQ(t.status, 0);
  const auto rows = csv_rows(t.out);
  ASSERT_EQ(rows.size(), 300u - 20 + 1);
  EXPECT_EQ(rows[1][4], "RMC");
  EXPECT_EQ(rows[1][3], "") << "RMC gives no height";
  EXPECT_EQ(rows[2][4], "GGA");
  EXPECT_NEAR(std::stod(rows[2][3]), 603.0, 5.0) << "the GGA height above the ellipsoid";
  // GSA gives the selection beside it.
  EXPECT_EQ(rows[3][5], "3d");
}

// The hourly files of a day at once: a window that starts in one file and
// ends in the next takes exactly the fixes between.
TEST(Summary, WindowsAcrossFileBoundaries) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string whole = sim_log(dir, "whole.row", 600);
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Split at the start of a packet near the middle, as an hour switch does.
  const size_t cut = bytes.find("\x10\x4A", bytes.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  const std::string a = dir.file("T2347-000.ROW"), b = dir.file("T2347-001.ROW");
  std::ofstream(a, std::ios::binary) << bytes.substr(0, cut);
  std::ofstream(b, std::ios::binary) << bytes.substr(cut);
  const struct {
    const char* name;
    std::string window;
    int first, fixes;  // seconds after the start
  } cases[] = {
      {"ISO UTC across the boundary", "--from=" + utc(200).substr(0, 19) + "Z --to=" + utc(450).substr(0, 19), 200, 250},
      {"GPS week and seconds", "--from=2347:259318 --to=2347:259418", 100, 100},
      {"from only", "--from=" + utc(500).substr(0, 19), 500, 100},
  };
  for (const auto& c : cases) {
    const nlohmann::json s = summary(dir, c.window + " " + a + " " + b);
    EXPECT_EQ(s["position"]["fixes"], c.fixes) << c.name;
    EXPECT_EQ(s["span"]["first_utc"], utc(c.first)) << c.name;
    EXPECT_EQ(s["files"].size(), 2u) << c.name;
    // The track and the text keep to the same window.
    const RUN t = run(dir, kRowadump + " --track=csv " + c.window + " " + a + " " + b);
    EXPECT_EQ(csv_rows(t.out).size(), static_cast<size_t>(c.fixes) + 1) << c.name;
    EXPECT_EQ(csv_rows(t.out)[1][0], utc(c.first)) << c.name;
    const RUN text = run(dir, kRowadump + " " + c.window + " " + a + " " + b);
    size_t positions = 0;
    for (size_t at = text.out.find("SLLA:"); at != std::string::npos; at = text.out.find("SLLA:", at + 1)) ++positions;
    EXPECT_EQ(positions, static_cast<size_t>(c.fixes)) << c.name;
  }
}

// JSON lines within a window point into the input as given: each object's
// offset is where its packet starts in the files, counted across them.
TEST(Summary, JsonOffsetsWithinAWindowPointIntoTheInput) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string a = sim_log(dir, "a.row", 60), b = dir.file("b.row");
  ASSERT_EQ(run_command(kRowasim + " --fixed-time=" + std::to_string(kStart + 60) + " --seed=4 --duration=60 --out=" + b)
                .status,
            0);
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  const std::string bytes = std::string((std::istreambuf_iterator<char>(fa)), std::istreambuf_iterator<char>()) +
                            std::string((std::istreambuf_iterator<char>(fb)), std::istreambuf_iterator<char>());
  const RUN r = run(dir, kRowadump + " --json --from=" + utc(40).substr(0, 19) + " --to=" + utc(80).substr(0, 19) +
                             " " + a + " " + b);
  ASSERT_EQ(r.status, 0) << r.err;
  std::stringstream lines(r.out);
  int objects = 0, positions = 0;
  for (std::string line; std::getline(lines, line); ++objects) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    const size_t at = j["offset"].get<size_t>();
    ASSERT_LT(at + 1, bytes.size());
    EXPECT_EQ(bytes[at], '\x10') << line;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), std::stoul(j["id"].get<std::string>(), nullptr, 16)) << line;
    if (j["id"] == "0x4A") {
      ++positions;
      const std::string t = j["fields"]["utc"];
      EXPECT_GE(t, utc(40)) << line;
      EXPECT_LT(t, utc(80)) << line;
    }
  }
  EXPECT_EQ(positions, 40);
  EXPECT_GT(objects, positions);
}

// File names too long for the object's line: the figures are all there,
// the names left out and fewer spans listed.
TEST(Summary, VeryLongFileNamesLeaveTheFiguresWhole) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string log = sim_log(dir, "outage.row", 300, "--outage=20+15 --outage=100+15 --outage=200+15");
  std::string files;
  for (int i = 0; i < 8; ++i) {
    std::string d = dir.path();
    for (int depth = 0; depth < 8; ++depth) d += "/" + std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directories(d);
    std::filesystem::copy_file(log, d + "/log.row");
    files += " " + d + "/log.row";
  }
  const nlohmann::json s = summary(dir, files);
  ASSERT_TRUE(s.is_object()) << s;
  ASSERT_TRUE(s.contains("span")) << s;
  EXPECT_EQ(s["file_count"], 8);
  EXPECT_EQ(s["files"].size(), 0u);
  EXPECT_EQ(s["span"]["bytes"], 8 * std::filesystem::file_size(log));
  EXPECT_GE(s["fix"]["without_fix"]["count"].get<int>(), 3);
  EXPECT_EQ(s["fix"]["without_fix"]["spans"].size(), 2u);
}

// Every member of the object is in the page of docs/json.md on it.
TEST(Summary, EveryMemberIsDocumented) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const nlohmann::json s = summary(dir, sim_log(dir, "doc.row", 200, "--outage=50+20"));
  std::ifstream in(std::string(ROWA_SOURCE_DIR) + "/docs/json.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string page = doc.substr(doc.find("### `summary`"));
  std::vector<std::string> paths;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                            const std::string& at) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Packets are listed by id; the page names one.
      const std::string key = at == "span.packets" ? "0x41" : it.key();
      const std::string p = at.empty() ? key : at + "." + key;
      if (it->is_object()) {
        walk(*it, p);
      } else if (it->is_array()) {
        // An empty list of spans is documented by its spans' members.
        if (!it->empty() && (*it)[0].is_object())
          walk((*it)[0], p + "[]");
        else if (!it->empty())
          paths.push_back(p + "[]");
      } else {
        paths.push_back(p);
      }
    }
  };
  walk(s, "");
  EXPECT_GT(paths.size(), 50u);
  for (const std::string& p : paths) EXPECT_NE(page.find("| `" + p + "` |"), std::string::npos) << p;
}

TEST(Summary, RefusedCommandLines) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const struct {
    const char* name;
    std::string args;
    const char* message;
  } cases[] = {
      {"summary and track", "--summary --track=csv", "choose one"},
      {"gap without summary", "--gap=5", "give --summary too"},
      {"gap not a number", "--summary --gap=long", "bad gap 'long'"},
      {"time not a time", "--from=yesterday", "bad time 'yesterday'"},
      {"month 13", "--to=2025-13-01", "bad time '2025-13-01'"},
      {"window the wrong way", "--from=2025-01-02 --to=2025-01-01", "--from must come before --to"},
  };
  for (const auto& c : cases) {
    const RUN r = run(dir, kRowadump + " " + c.args + " /dev/null");
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace
