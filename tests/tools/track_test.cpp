// rowadump --track against logs of the simulated receiver at a known place.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/report_stream.h"
#include "scratch_dir.h"
#include "tools/command_run.h"
#include "sim/sim.h"
#include "wire_bytes.h"

namespace {

const std::string kRowadump = std::string(ROWA_BUILD_DIR) + "/rowadump";

constexpr double kLat = 60.1, kLon = -45.5, kAlt = 1200.0;
constexpr int64_t kStartUnixMs = 1766620800000;  // 2025-12-25 00:00:00 UTC
constexpr double kMetresPerDegree = 111320.0;

RUN run(const ScratchDir& dir, const std::string& args) {
  return run_command(kRowadump + " " + args, dir.file("stderr"));
}

// `seconds` of the simulated receiver's output at the place above, after
// its I/O options were set to `pos_code`; the packets whose id is in `drop`
// are left out of the log.
std::string sim_log(uint8_t pos_code, int seconds, std::vector<uint8_t> drop = {}) {
  SIM_OPTIONS o;
  sim_default_options(&o);
  o.lat_deg = kLat;
  o.lon_deg = kLon;
  o.alt_m = kAlt;
  o.seed = 12;
  sim_init(&o, kStartUnixMs);
  for (uint8_t b : framed(0x35, {pos_code, 0, 0, 0})) sim_from_pc(b);
  std::string log;
  uint8_t buf[4096];
  for (uint64_t t = 0; t <= static_cast<uint64_t>(seconds) * 1000; t += 100) {
    sim_advance(t);
    size_t n;
    while ((n = sim_to_pc(buf, sizeof buf)) > 0) log.append(reinterpret_cast<char*>(buf), n);
  }
  if (drop.empty()) return log;
  // The simulator's packets carry no stuffed DLE ETX inside, so a packet
  // ends at the first DLE ETX after its DLE and id.
  std::string kept;
  size_t i = 0;
  while (i < log.size()) {
    const size_t end = log.find("\x10\x03", i + 2);
    const size_t next = end == std::string::npos ? log.size() : end + 2;
    bool dropped = false;
    for (uint8_t id : drop) dropped |= log[i] == '\x10' && static_cast<uint8_t>(log[i + 1]) == id;
    if (!dropped) kept += log.substr(i, next - i);
    i = next;
  }
  return kept;
}

std::string write_file(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}


// Checks that every point of a CSV track lies within a few metres of the
// simulated place, with consecutive UTC seconds from the start, and that
// the selection beside it is one of a 3-D fix the simulated sky allows;
// returns the source ids seen.
std::string check_points(const std::vector<std::vector<std::string>>& rows, const char* what) {
  std::string sources;
  size_t with_selection = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    EXPECT_EQ(r.size(), 9u) << what << " row " << i;
    if (r.size() != 9) continue;
    const double north = (std::stod(r[1]) - kLat) * kMetresPerDegree;
    const double east = (std::stod(r[2]) - kLon) * kMetresPerDegree * std::cos(kLat * M_PI / 180.0);
    EXPECT_LT(std::hypot(north, east), 5.0) << what << " row " << i;
    EXPECT_LT(std::fabs(std::stod(r[3]) - kAlt), 5.0) << what << " row " << i;
    EXPECT_EQ(r[0].rfind("2025-12-25T00:0", 0), 0u) << what << " " << r[0];
    if (i > 1) {
      EXPECT_LT(rows[i - 1][0], r[0]) << what << ": one point a fix, in time order";
    }
    if (sources.find(r[4]) == std::string::npos) sources += r[4] + " ";
    if (r[5].empty()) {
      EXPECT_EQ(r[6] + r[7] + r[8], "") << what << ": a selection in part, row " << i;
    } else {
      EXPECT_EQ(r[5], "3d") << what << " row " << i;
      EXPECT_GE(std::stoi(r[6]), 5) << what << " row " << i;
      EXPECT_LE(std::stoi(r[6]), 8) << what << " row " << i;
      EXPECT_GT(std::stod(r[8]), 0.3) << what << " row " << i;
      EXPECT_LE(std::stod(r[8]), std::stod(r[7])) << what << ": HDOP within PDOP, row " << i;
      EXPECT_LT(std::stod(r[7]), 6.0) << what << " row " << i;
      ++with_selection;
    }
  }
  // The simulated receiver sends its selection every 10 s: only the points
  // before the first have none.
  EXPECT_GE(with_selection + 10, rows.size() - 1) << what;
  return sources;
}

TEST(Track, PointsLieAtTheSimulatedPlace) {
  ScratchDir dir;
  struct {
    const char* name;
    uint8_t pos_code;  // I/O options: 0x01 ECEF, 0x02 LLA, 0x10 double, 0x20 superpackets
    std::vector<uint8_t> drop;
    const char* sources;
  } cases[] = {
      {"single LLA", 0x02, {}, "0x4A "},
      {"single ECEF", 0x01, {}, "0x42 "},
      {"double LLA", 0x12, {}, "0x84 "},
      {"double ECEF", 0x11, {}, "0x83 "},
      // Of several reports of one fix the finest makes the point.
      {"superpacket beside single reports", 0x23, {}, "0x8F-20 "},
      {"superpacket alone", 0x20, {}, "0x8F-20 "},
      // The superpacket carries its own week and UTC offset.
      {"superpacket without time reports", 0x20, {0x41}, "0x8F-20 "},
  };
  for (const auto& c : cases) {
    const std::string log = write_file(dir, "sim.row", sim_log(c.pos_code, 30, c.drop));
    const RUN r = run(dir, "--track=csv " + log);
    EXPECT_EQ(r.status, 0) << c.name;
    const auto rows = csv_rows(r.out);
    ASSERT_GT(rows.size(), 15u) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"utc", "lat_deg", "lon_deg", "height_m", "source_id", "fix", "svs_used", "pdop", "hdop"})) << c.name;
    EXPECT_EQ(check_points(rows, c.name), c.sources) << c.name;
  }
}

TEST(Track, FixesWithoutAValidTimeAreCountedOnStandardError) {
  ScratchDir dir;
  // Without the time reports a 0x4A has no week and no UTC offset.
  const std::string log = sim_log(0x02, 20, {0x41});
  const std::string path = write_file(dir, "no-time.row", log);
  const RUN r = run(dir, "--track=csv " + path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "utc,lat_deg,lon_deg,height_m,source_id,fix,svs_used,pdop,hdop\n");
  // Every 0x4A the log holds is counted.
  size_t fixes = 0;
  for (size_t at = log.find("\x10\x4A"); at != std::string::npos; at = log.find("\x10\x4A", at + 2)) ++fixes;
  ASSERT_GT(fixes, 10u);
  EXPECT_EQ(r.err, "rowadump: " + std::to_string(fixes) + " fixes without a valid time left out of the track\n");
}

// A fix between two good ones at a place no receiver can be is counted with
// the bad positions; one at the edge of what is allowed is written, its
// longitude inside [-180, 180).
TEST(Track, ImpossiblePositionsAreCountedAndLongitudesStayBelow180) {
  ScratchDir dir;
  const auto lla = [](double lat_deg, double lon_deg, double height_m) {
    REPORT r(0x84);  // latitude, longitude (radians), height, clock bias; the time of fix follows
    r.f64(lat_deg * M_PI / 180.0).f64(lon_deg * M_PI / 180.0).f64(height_m).f64(0.0);
    return r;
  };
  const auto ecef = [](double x, double y, double z) {
    REPORT r(0x83);  // x, y, z (metres), clock bias; the time of fix follows
    r.f64(x).f64(y).f64(z).f64(0.0);
    return r;
  };
  const struct {
    const char* name;
    REPORT fix;
    const char* lon;  // the longitude written, or nullptr for a bad position
    const char* height;
  } cases[] = {
      {"height far above the atmosphere", lla(10, 20, 1e300), nullptr, nullptr},
      {"height far below the ground", lla(10, 20, -1e300), nullptr, nullptr},
      {"height beyond the Moon", lla(10, 20, 2e9), nullptr, nullptr},
      {"the centre of the Earth", ecef(0, 0, 0), nullptr, nullptr},
      {"a metre from the centre", ecef(1, 0, 0), nullptr, nullptr},
      {"the Dead Sea shore", lla(31.5, 35.5, -430), "35.500000000", "-430.000"},
      {"a satellite in a high orbit", lla(0, -75, 35786e3), "-75.000000000", "35786000.000"},
      {"longitude 180", lla(10, 180, 0), "-180.000000000", "0.000"},
      {"longitude just short of 180", lla(10, 180 - 1e-10, 0), "-180.000000000", "0.000"},
      {"longitude -180", lla(10, -180, 0), "-180.000000000", "0.000"},
      {"longitude below 180 by the last decimal", lla(10, 179.999999999, 0), "179.999999999", "0.000"},
      {"longitude 540", lla(10, 540, 0), "-180.000000000", "0.000"},
  };
  for (const auto& c : cases) {
    std::string log;
    for (int i = 0; i < 3; ++i) {
      const float tow = 100000.0f + static_cast<float>(i);
      REPORT time(0x41);  // time of week, week, UTC offset
      time.f32(tow).i16(2400).f32(18.0f);
      REPORT fix = i == 1 ? c.fix : lla(45, 7, 300);
      fix.f32(tow);
      for (const std::vector<uint8_t>& w : {time.wire(), fix.wire()}) log.append(w.begin(), w.end());
    }
    const RUN r = run(dir, "--track=csv " + write_file(dir, "edge.row", log));
    EXPECT_EQ(r.status, 0) << c.name;
    const auto rows = csv_rows(r.out);
    if (!c.lon) {
      EXPECT_EQ(rows.size(), 3u) << c.name << ": " << r.out;
      EXPECT_EQ(r.err, "rowadump: 1 fixes without a valid position left out of the track\n") << c.name;
      continue;
    }
    EXPECT_EQ(r.err, "") << c.name;
    ASSERT_EQ(rows.size(), 4u) << c.name << ": " << r.out;
    ASSERT_EQ(rows[2].size(), 9u) << c.name;
    EXPECT_EQ(rows[2][2], c.lon) << c.name;
    EXPECT_EQ(rows[2][3], c.height) << c.name;
  }
}

std::string xpath(const ScratchDir& dir, const std::string& file, const std::string& expr) {
  const std::string cmd = "xmllint --xpath \"" + expr + "\" " + file + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Track, GpxIsAWellFormedGpx11DocumentWithTheSamePoints) {
  ScratchDir dir;
  const std::string log = write_file(dir, "sim.row", sim_log(0x23, 30));
  const RUN csv = run(dir, "--track=csv " + log);
  const RUN gpx = run(dir, "--track=gpx " + log);
  EXPECT_EQ(gpx.status, 0);
  const std::string doc = write_file(dir, "track.gpx", gpx.out);
  EXPECT_EQ(system(("xmllint --noout " + doc).c_str()), 0) << gpx.out;
  EXPECT_EQ(xpath(dir, doc, "namespace-uri(/*)"), "http://www.topografix.com/GPX/1/1");
  EXPECT_EQ(xpath(dir, doc, "string(/*[local-name()='gpx']/@version)"), "1.1");
  const size_t points = csv_rows(csv.out).size() - 1;
  ASSERT_GT(points, 15u);
  EXPECT_EQ(xpath(dir, doc, "count(/*/*[local-name()='trk']/*[local-name()='trkseg']/*[local-name()='trkpt'])"),
            std::to_string(points));
  // The first point: the same place and time as the CSV's first row, and
  // its children in the order the GPX schema gives them.
  const auto first = csv_rows(csv.out)[1];
  const std::string pt = "/*/*/*/*[local-name()='trkpt'][1]";
  EXPECT_EQ(xpath(dir, doc, "string(" + pt + "/@lat)"), first[1]);
  EXPECT_EQ(xpath(dir, doc, "string(" + pt + "/@lon)"), first[2]);
  EXPECT_EQ(xpath(dir, doc, "string(" + pt + "/*[1])"), first[3]);
  EXPECT_EQ(xpath(dir, doc, "string(" + pt + "/*[2])"), first[0]);
  EXPECT_EQ(xpath(dir, doc, "local-name(" + pt + "/*[3])"), "src");
}

// Against the GPX 1.1 point type's element order and types: the selection's
// fix, sat, hdop and pdop after src, in that order; the points of NMEA
// without a height (RMC) have no ele.
TEST(Track, GpxPointsKeepTheSchemasElementOrder) {
  ScratchDir dir;
  const std::string schema = std::string(ROWA_SOURCE_DIR) + "/tests/tools/gpx_track.xsd";
  const struct {
    const char* name;
    std::string log;
    const char* first_children;  // of the point with a selection
  } cases[] = {
      {"binary reports", sim_log(0x23, 30), "ele time src fix sat hdop pdop"},
      {"NMEA", "", "ele time src fix sat hdop pdop"},
  };
  for (const auto& c : cases) {
    std::string path;
    if (c.log.empty()) {
      path = dir.file("nmea.row");
      ASSERT_EQ(run_command(std::string(ROWA_BUILD_DIR) + "/rowasim --nmea --fixed-time=1766620800 --duration=30 --out=" +
                            path)
                    .status,
                0);
    } else {
      path = write_file(dir, "sim.row", c.log);
    }
    const RUN gpx = run(dir, "--track=gpx " + path);
    ASSERT_EQ(gpx.status, 0) << c.name;
    const std::string doc = write_file(dir, "track.gpx", gpx.out);
    const RUN valid = run_command("xmllint --noout --schema " + schema + " " + doc + " 2>&1");
    EXPECT_EQ(valid.status, 0) << c.name << ": " << valid.out;
    // The last point has had a selection beside it.
    const std::string pt = "/*/*/*/*[local-name()='trkpt'][last()]";
    std::string names;
    for (int i = 1; i <= 7; ++i) {
      names += (i > 1 ? " " : "") + xpath(dir, doc, "local-name(" + pt + "/*[" + std::to_string(i) + "])");
    }
    EXPECT_EQ(names, c.first_children) << c.name;
  }
}

// A log without a single position says so, once, and is no failure; one
// whose fixes lack a time says that instead.
TEST(Track, ALogWithoutPositionsSaysSo) {
  ScratchDir dir;
  const std::string times = write_file(dir, "times.row", sim_log(0x02, 20, {0x4A}));
  const struct {
    const char* name;
    std::string files;
    std::string err;
  } cases[] = {
      {"one log", times, "rowadump: no position fixes in " + times + "\n"},
      {"two logs", times + " " + times, "rowadump: no position fixes in the 2 logs\n"},
      {"standard input", "< " + times, "rowadump: no position fixes in standard input\n"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"csv", "gpx"}) {
      const RUN r = run(dir, std::string("--track=") + format + " " + c.files);
      EXPECT_EQ(r.status, 0) << c.name << " " << format;
      EXPECT_EQ(r.err, c.err) << c.name << " " << format;
    }
  }
}

TEST(Track, BadFormatAndCombinationAreRefused) {
  ScratchDir dir;
  RUN r = run(dir, "--track=kml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "rowadump: unknown track format 'kml': use gpx or csv\n");
  r = run(dir, "--json --track=gpx");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("choose one"), std::string::npos) << r.err;
}

}  // namespace
