// The station's wander against the statistics unit run here over the same
// reports and the window worked out here, and against rowadump's summary of
// the same bytes as a log, NMEA sentences and all: the page gets the
// figures the summary of a log would give for that window, and its points.

#include "monitor/wander.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "monitor/http_routes.h"
#include "monitor/packets.h"
#include "stats/fix_stats.h"
#include "stats/fix_stream.h"
#include "scratch_dir.h"
#include "wire_bytes.h"

namespace {

constexpr int16_t kWeek = 2400;
constexpr double kTow0 = 100000;
constexpr double kWeekSeconds = 604800;

// A fix a second from kTow0 for `count` seconds around a place in Bern,
// moving on a small pattern, with a time report before each and a
// selection every ten seconds.
std::vector<PACKET> a_run(int count) {
  std::vector<PACKET> v;
  for (int i = 0; i < count; ++i) {
    const float tow = static_cast<float>(kTow0 + i);
    v.push_back(gps_time(tow, kWeek, 18.0f));
    if (i % 10 == 0) v.push_back(selection({3, 9, 12, 17}, 3, 1.9f, 1.1f));
    const double e = 4.0 * std::sin(i * 0.37), n = 3.0 * std::cos(i * 0.11);
    v.push_back(position(46.948 + n / 111200.0, 7.4474 + e / 76000.0, 600.0f + static_cast<float>(i % 7), tow));
  }
  return v;
}

std::vector<STATS_SAMPLE> expected_samples;
void keep(const STATS_SAMPLE& s) { expected_samples.push_back(s); }

// What the statistics unit gives for the samples of [from_s, to_s) of `run`.
struct EXPECTED {
  STATS_RESULT r;
  std::vector<std::array<double, 2>> points;
};
EXPECTED expected_of(const std::vector<PACKET>& run, double from_s, double to_s) {
  expected_samples.clear();
  static const FIX_SINK sink = {nullptr, keep};
  fixes_start(&sink);
  for (const PACKET& p : run) fixes_report(p.get());
  std::vector<STATS_SAMPLE> ring(expected_samples.size() + 1);
  std::vector<double> scratch(ring.size());
  STATS_WINDOW w;
  stats_init(&w, ring.data(), scratch.data(), ring.size(), 0);
  for (const STATS_SAMPLE& s : expected_samples)
    if (s.gps_s >= from_s && s.gps_s < to_s) stats_add(&w, s);
  EXPECTED x;
  stats_compute(&w, 10, &x.r);
  std::unique_ptr<double[][2]> en(new double[ring.size()][2]);
  const size_t n = stats_offsets(&w, x.r, en.get(), ring.size());
  for (size_t i = 0; i < n; ++i) x.points.push_back({en[i][0], en[i][1]});
  return x;
}

// The bytes of a packet on the line.
std::string line_bytes(const PACKET& p) {
  const ROWAPKT* r = p.get();
  const std::vector<uint8_t> wire = framed(r->code, std::vector<uint8_t>(r->buf, r->buf + r->len));
  return std::string(wire.begin(), wire.end());
}

std::string line_bytes(const std::vector<PACKET>& run) {
  std::string s;
  for (const PACKET& p : run) s += line_bytes(p);
  return s;
}

// The wander after the station received `bytes`, in pieces of `piece`
// bytes as reads of the line would give them.
nlohmann::json wander_after(const std::string& bytes, double window_s, size_t piece = 97) {
  wander_reset();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
    wander_note_bytes(reinterpret_cast<const uint8_t*>(bytes.data() + at), n);
  }
  static char buf[1 << 20];
  TEXT_OUT out = text_out(buf, sizeof buf);
  EXPECT_TRUE(wander_json(window_s, &out));
  EXPECT_FALSE(out.overflow);
  return nlohmann::json::parse(std::string(buf, out.len));
}

std::string gps_text(double gps_s) {
  const long long s = std::llround(gps_s);
  return std::to_string(s / 604800) + ":" + std::to_string(s % 604800);
}

TEST(Wander, TheFiguresOfTheWindowAreTheStatisticsUnits) {
  const struct {
    const char* name;
    int seconds;  // of fixes
    double window_s;
    long fixes;  // in the window: the last whole second is its end, not in it
  } cases[] = {
      {"ten minutes of more than an hour", 4000, 600, 600},
      {"the whole hour", 4000, 3600, 3600},
      {"less than the window", 100, 600, 99},
      {"a window of one second", 50, 1, 1},
  };
  for (const auto& c : cases) {
    const std::vector<PACKET> run = a_run(c.seconds);
    const nlohmann::json w = wander_after(line_bytes(run), c.window_s);
    // The window ends at the newest time heard (the last time report); the
    // fix of that second is still pending, as another report of it may come.
    const double to_s = kWeek * kWeekSeconds + kTow0 + c.seconds - 1, from_s = to_s - c.window_s;
    EXPECT_EQ(w["window_s"], c.window_s) << c.name;
    EXPECT_EQ(w["from"], gps_text(from_s)) << c.name;
    EXPECT_EQ(w["to"], gps_text(to_s)) << c.name;
    const EXPECTED x = expected_of(run, from_s, to_s);
    EXPECT_EQ(w["fixes"].get<long>(), c.fixes) << c.name;
    EXPECT_EQ(x.r.fixes, c.fixes) << c.name;
    EXPECT_EQ(w["samples"].get<long>(), x.r.samples) << c.name;
    const struct {
      const char* key;
      double want;
    } figures[] = {
        {"mean_lat_deg", x.r.mean_lat_rad * 180 / M_PI},
        {"mean_lon_deg", x.r.mean_lon_rad * 180 / M_PI},
        {"mean_height_m", x.r.mean_height_m},
        {"std_east_m", x.r.std_east_m},
        {"std_north_m", x.r.std_north_m},
        {"std_up_m", x.r.std_up_m},
        {"drms2_m", x.r.drms2_m},
        {"cep50_m", x.r.cep50_m},
        {"cep95_m", x.r.cep95_m},
        {"max_dist_m", x.r.max_dist_m},
    };
    for (const auto& f : figures) EXPECT_DOUBLE_EQ(w[f.key].get<double>(), f.want) << c.name << " " << f.key;
    // The pattern's spread shows through the single-precision positions
    // once the window holds enough of it.
    if (c.fixes >= 60) {
      EXPECT_GT(w["std_east_m"].get<double>(), 1.0) << c.name;
      EXPECT_LT(w["std_east_m"].get<double>(), 4.0) << c.name;
    }

    // Every n-th fix's offset, no more than the page draws.
    const size_t every = w["points_every"].get<size_t>();
    const nlohmann::json& pts = w["points"];
    EXPECT_LE(pts.size(), kWanderPointsMax) << c.name;
    EXPECT_EQ(every, (x.points.size() + kWanderPointsMax - 1) / kWanderPointsMax) << c.name;
    ASSERT_EQ(pts.size(), (x.points.size() + every - 1) / every) << c.name;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i][0].get<double>(), x.points[i * every][0], 0.0005) << c.name << " point " << i;
      EXPECT_NEAR(pts[i][1].get<double>(), x.points[i * every][1], 0.0005) << c.name << " point " << i;
    }
  }
}

TEST(Wander, NothingHeardGivesNoFiguresAndNoWindow) {
  const nlohmann::json w = wander_after("", 600);
  EXPECT_EQ(w["fixes"], 0);
  EXPECT_EQ(w["samples"], 0);
  EXPECT_FALSE(w.contains("from"));
  EXPECT_FALSE(w.contains("mean_lat_deg"));
  EXPECT_TRUE(w["points"].empty());
}

TEST(Wander, TheRouteTakesWholeWindowsWithinTheHour) {
  wander_reset();
  const struct {
    const char* window;  // null: none given
    int status;
    double window_s;
  } cases[] = {
      {"600", 200, 600}, {"3600", 200, 3600}, {nullptr, 200, 3600}, {"1", 200, 1},   {"0", 400, 0},   {"-600", 400, 0},
      {"3601", 400, 0},  {"600x", 400, 0},    {"", 400, 0},         {"nan", 400, 0}, {"1e9", 400, 0}, {"inf", 400, 0},
  };
  for (const auto& c : cases) {
    HTTP_REPLY r;
    http_route({"GET", "/api/wander", nullptr, nullptr, c.window, nullptr}, &r);
    EXPECT_EQ(r.status, c.status) << (c.window ? c.window : "none");
    if (c.status != 200) continue;
    const nlohmann::json w = nlohmann::json::parse(std::string(r.text, r.text_len));
    EXPECT_EQ(w["window_s"], c.window_s) << c.window;
  }
}

// "$body*hh" and CR LF.
std::string sentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// The UTC of GPS time `tow` of kWeek (18 s behind it) as NMEA's time of day
// and date fields.
std::string nmea_when(double tow, bool with_date) {
  const time_t unix_s = 315964800 + static_cast<time_t>(kWeek * kWeekSeconds + tow) - 18;
  tm t;
  gmtime_r(&unix_s, &t);
  char s[32];
  if (with_date) {
    std::snprintf(s, sizeof s, "%02d%02d%02d.00,%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec, t.tm_mday, t.tm_mon + 1,
                  t.tm_year % 100);
  } else {
    std::snprintf(s, sizeof s, "%02d%02d%02d.00", t.tm_hour, t.tm_min, t.tm_sec);
  }
  return s;
}

// Degrees as NMEA's "ddmm.mmmmm" (or "dddmm.mmmmm").
std::string nmea_angle(double deg, int digits) {
  char s[32];
  std::snprintf(s, sizeof s, "%0*d%08.5f", digits, static_cast<int>(deg), (deg - static_cast<int>(deg)) * 60.0);
  return s;
}

// A receiver giving both its reports and NMEA sentences: a time report a
// second, a position report in three seconds of four, a GGA every third
// second (some alone, some beside a report, which outranks it) from a
// place two metres east, an RMC first for the date, and a GSA now and then
// saying 2-D.
std::string mixed_stream(int seconds) {
  std::string s;
  for (int i = 0; i < seconds; ++i) {
    const float tow = static_cast<float>(kTow0 + i);
    s += line_bytes(gps_time(tow, kWeek, 18.0f));
    if (i % 10 == 0) s += line_bytes(selection({3, 9, 12, 17}, 3, 1.9f, 1.1f));
    const double e = 4.0 * std::sin(i * 0.37), n = 3.0 * std::cos(i * 0.11);
    const double lat = 46.948 + n / 111200.0, lon = 7.4474 + e / 76000.0;
    if (i % 4 != 3) s += line_bytes(position(lat, lon, 600.0f + static_cast<float>(i % 7), tow));
    if (i == 0) {
      const std::string when = nmea_when(tow, true);
      const std::string time = when.substr(0, when.find(',')), date = when.substr(when.find(',') + 1);
      s += sentence("GPRMC," + time + ",A," + nmea_angle(lat, 2) + ",N," + nmea_angle(lon, 3) + ",E,0.0,0.0," + date +
                    ",,,A");
    }
    if (i % 3 == 0) {
      s += sentence("GPGGA," + nmea_when(tow, false) + "," + nmea_angle(lat, 2) + ",N," +
                    nmea_angle(lon + 2.0 / 76000.0, 3) + ",E,1,08,1.1,551.2,M,48.8,M,,");
    }
    if (i % 10 == 5) s += sentence("GPGSA,A,2,03,09,12,,,,,,,,,,2.5,1.4,2.1");
  }
  return s;
}

TEST(Wander, TheFiguresAreThoseOfTheLogsSummaryWithNmeaBetweenTheReports) {
  ScratchDir dir(ScratchDir::kStayOutside);
  const std::string bytes = mixed_stream(400);
  const std::string log = dir.file("mixed.row");
  std::ofstream(log, std::ios::binary) << bytes;
  const struct {
    const char* name;
    double window_s;
    size_t piece;  // bytes a read gives
  } cases[] = {
      {"ten minutes, read as it came", 600, 97},
      {"five minutes, a byte at a time", 300, 1},
      {"a minute, read whole", 60, bytes.size()},
  };
  for (const auto& c : cases) {
    const nlohmann::json w = wander_after(bytes, c.window_s, c.piece);
    ASSERT_TRUE(w.contains("from")) << c.name;
    const std::string command = std::string(ROWA_BUILD_DIR) +
                                "/rowadump --summary --json --from=" + w["from"].get<std::string>() +
                                " --to=" + w["to"].get<std::string>() + " " + log;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr) << command;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << c.name << ": " << out;
    const nlohmann::json& s = summary["position"];
    // The sentences' fixes are in it: more fixes than the reports alone.
    EXPECT_EQ(w["fixes"], s["fixes"]) << c.name;
    EXPECT_GT(w["fixes"].get<long>(), static_cast<long>(c.window_s < 400 ? c.window_s : 399) * 3 / 4) << c.name;
    for (const char* key : {"mean_lat_deg", "mean_lon_deg", "mean_height_m", "std_east_m", "std_north_m", "std_up_m",
                            "drms2_m", "cep50_m", "cep95_m", "max_dist_m"}) {
      ASSERT_TRUE(s.contains(key)) << c.name << " " << key;
      EXPECT_DOUBLE_EQ(w[key].get<double>(), s[key].get<double>()) << c.name << " " << key;
    }
  }
}

}  // namespace
