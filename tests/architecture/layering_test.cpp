// The layer rule over the real source tree: every `#include "..."` under
// src/, and every library a unit links in CMakeLists.txt, points only to a
// unit of a lower layer. The layer table lives in docs/architecture.md (its
// "Layers" table), read here, so the rule is written once.

#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Checks the source tree and CMakeLists.txt against a layer table parsed at run time from
// docs/architecture.md. Each test reads the table afresh into a vector of rows, and the checks of
// includes map both ends of an include to a row by path, while the check of libraries finds rows
// by name. The lookups hand out pointers into that vector, and the rule compares those pointers,
// so both units of a comparison must come from the same vector. The loops over the tree and over
// CMakeLists.txt report a breach and go on, so one run lists them all.
struct UNIT {
  int layer;
  std::string name;
  std::vector<std::string> places;  // "src/x/" a folder, otherwise a file pattern
};

// A file that can't be opened gives an empty string, not an error, so callers notice it by finding
// too few rows or statements.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows of the "Layers" table: | layer | unit | `place`, ... | job |.
std::vector<UNIT> read_layer_table() {
  const std::string doc = read_file(fs::path(ROWA_SOURCE_DIR) / "docs/architecture.md");
  // The digits wanted in the first cell skip the heading and the dashed line under it. A unit name
  // is lower-case letters only; a row with any other character in its name is passed over.
  const std::regex row(R"(^\|\s*(\d+)\s*\|\s*([a-z]+)\s*\|([^|]*)\|)");
  const std::regex place("`([^`]+)`");
  std::vector<UNIT> units;
  std::istringstream lines(doc);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    UNIT u{std::stoi(m[1]), m[2], {}};
    // The iterator below keeps pointing into the string it searches, so the cell needs a named
    // copy that outlives the loop.
    const std::string where = m[3];
    for (std::sregex_iterator p(where.begin(), where.end(), place), end; p != end; ++p) u.places.push_back((*p)[1]);
    units.push_back(u);
  }
  return units;
}

// A trailing slash makes the place a prefix: "src/sim/" holds "src/sim/server.cpp" and deeper
// files. Otherwise it is a shell pattern in which FNM_PATHNAME keeps * from crossing a slash. The
// place must not be empty because of back(); the table's pattern takes at least one character
// between backticks.
bool place_holds(const std::string& place, const std::string& path) {
  if (place.back() == '/') return path.compare(0, place.size(), place) == 0;
  return fnmatch(place.c_str(), path.c_str(), FNM_PATHNAME) == 0;
}

// The unit of `path` (relative to the source root): the row whose place
// holding it is the longest, so a file named in a row wins over its folder.
const UNIT* unit_of(const std::vector<UNIT>& units, const std::string& path) {
  const UNIT* best = nullptr;
  size_t best_length = 0;
  for (const UNIT& u : units) {
    for (const std::string& place : u.places) {
      // Length is that of the place as written: "src/platform/terminal.h" (23) beats
      // "src/platform/" (13). On a tie the earlier row stays.
      if (place_holds(place, path) && place.size() > best_length) {
        best = &u;
        best_length = place.size();
      }
    }
  }
  // Null when no place holds the path. The pointer is into `units`, so it lasts only as long as
  // that vector is alive and unchanged.
  return best;
}

// Whether the table lets unit `from` include unit `to`.
bool may_include(const UNIT& from, const UNIT& to) { return &from == &to || to.layer < from.layer; }

struct INCLUDE {
  std::string file;  // relative to the source root
  // As written between the quotes; the tests put "src/" before it to look up its unit.
  std::string target;
  int line;
};

std::vector<INCLUDE> includes_under_src() {
  const fs::path root(ROWA_SOURCE_DIR);
  // Only quoted includes match, so system headers in angle brackets are left out, and so is a
  // directive behind //.
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<INCLUDE> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "src")) {
    const std::string ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
    std::ifstream in(e.path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      std::smatch m;
      // The path is made relative to the root so that it starts with "src/", as the places in the
      // table do.
      if (std::regex_search(line, m, include)) found.push_back({fs::relative(e.path(), root).string(), m[1], n});
    }
  }
  return found;
}

TEST(Layering, TheTableHoldsTheLayersInOrder) {
  const std::vector<UNIT> units = read_layer_table();
  ASSERT_GE(units.size(), 12u) << "the Layers table of docs/architecture.md was not found or lost rows";
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_FALSE(units[i].places.empty()) << units[i].name << ": no `src/...` place";
    if (i > 0) {
      // Equal layers may follow each other, since several units can share one.
      EXPECT_GE(units[i].layer, units[i - 1].layer) << units[i].name << ": rows go from the bottom up";
    }
  }
}

TEST(Layering, EveryFolderOfSrcIsAUnitOfTheTable) {
  const std::vector<UNIT> units = read_layer_table();
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ROWA_SOURCE_DIR) / "src")) {
    if (!e.is_directory()) continue;
    const std::string folder = "src/" + e.path().filename().string() + "/";
    bool listed = false;
    for (const UNIT& u : units) {
      // The folder must be listed as a place itself; a pattern for files inside it doesn't count.
      for (const std::string& place : u.places) listed = listed || place == folder;
    }
    EXPECT_TRUE(listed) << folder << " has no row in the Layers table of docs/architecture.md";
  }
}

// The rule as the table gives it, on includes a change might add.
TEST(Layering, TheRuleFollowsTheTable) {
  const std::vector<UNIT> units = read_layer_table();
  // The paths are only matched as text against the table, so these files need not exist.
  struct CASE {
    const char* name;
    const char* file;
    const char* include;
    bool allowed;
  } cases[] = {
      {"down one layer", "src/serial/serial.cpp", "protocol/packet.h", true},
      {"down several layers", "src/control/main_loop.cpp", "platform/screen.h", true},
      {"within a unit", "src/display/report_text.cpp", "display/fastfmt.h", true},
      {"a program takes the console", "src/tools/rowadump_main.cpp", "console/windows.h", true},
      {"the console program takes the terminal", "src/control/main_loop.cpp", "platform/terminal.h", true},
      {"up one layer", "src/protocol/framing.cpp", "serial/serial.h", false},
      {"up to control", "src/console/windows.cpp", "control/status_line.h", false},
      {"sideways between display and geodesy", "src/display/rpt_fix.cpp", "geodesy/geodesy.h", false},
      {"sideways between the programs", "src/station/station_main.cpp", "tools/track.h", false},
      {"the raw log takes no simulator", "src/rawlog/rawlog.cpp", "sim/sim.h", false},
      {"a headless unit takes no terminal", "src/sim/server.cpp", "platform/terminal.h", false},
      {"nor curses", "src/serial/tty_device.cpp", "platform/curses.h", false},
      {"the rest of platform takes no terminal", "src/platform/headless.cpp", "platform/terminal.h", false},
      {"the terminal takes the rest of platform", "src/platform/terminal.cpp", "platform/screen.h", true},
  };
  for (const CASE& c : cases) {
    const UNIT* from = unit_of(units, c.file);
    const UNIT* to = unit_of(units, std::string("src/") + c.include);
    // Stops the test before a null unit is dereferenced below.
    ASSERT_TRUE(from && to) << c.name << ": not placed by the table";
    EXPECT_EQ(may_include(*from, *to), c.allowed) << c.name << ": " << c.file << " -> " << c.include;
  }
}

TEST(Layering, NoIncludePointsUpOrSideways) {
  const std::vector<UNIT> units = read_layer_table();
  const std::vector<INCLUDE> includes = includes_under_src();
  // Without this, a walk that found nothing would pass with no include checked.
  ASSERT_GT(includes.size(), 100u) << "no includes found under src/";
  for (const INCLUDE& inc : includes) {
    const UNIT* from = unit_of(units, inc.file);
    const UNIT* to = unit_of(units, "src/" + inc.target);
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": #include \"" + inc.target + "\"";
    if (!from || !to) {
      ADD_FAILURE() << where << ": a place the Layers table of docs/architecture.md does not hold";
      continue;
    }
    if (may_include(*from, *to)) continue;
    ADD_FAILURE() << where << ": " << from->name << " (layer " << from->layer << ") may not include " << to->name
                  << " (layer " << to->layer << "); a unit includes only units of lower layers "
                  << "(docs/architecture.md)";
  }
}

// The libraries follow the same table: rowa_unit(NAME ... LINKS rowa_OTHER
// ...) in CMakeLists.txt names only units of lower layers.
TEST(Layering, LibrariesLinkOnlyUnitsOfLowerLayers) {
  const std::vector<UNIT> units = read_layer_table();
  const auto named = [&](const std::string& name) -> const UNIT* {
    for (const UNIT& u : units) {
      if (u.name == name) return &u;
    }
    return nullptr;
  };
  const std::string cmake = read_file(fs::path(ROWA_SOURCE_DIR) / "CMakeLists.txt");
  // The search runs over the whole file, so a leading newline stands for the start of a line, and
  // an indented or commented call is not matched. The arguments may span lines and end at the
  // first closing parenthesis.
  const std::regex statement(R"(\nrowa_unit\(([a-z]+)([^)]*)\))");
  const std::regex library(R"(\browa_([a-z]+))");
  int statements = 0;
  for (std::sregex_iterator m(cmake.begin(), cmake.end(), statement), end; m != end; ++m) {
    ++statements;
    const std::string name = (*m)[1];
    const UNIT* from = named(name);
    if (!from) {
      ADD_FAILURE() << "rowa_unit(" << name << "): no row in the Layers table of docs/architecture.md";
      continue;
    }
    const std::string args = (*m)[2];
    const size_t links = args.find("LINKS");
    if (links == std::string::npos) continue;
    // Cut at LINKS so that a rowa_ name among the earlier arguments isn't taken for a linked
    // library.
    const std::string linked = args.substr(links);
    // A default-built iterator marks the end of any search, so the outer loop's `end` serves here
    // too.
    for (std::sregex_iterator l(linked.begin(), linked.end(), library); l != end; ++l) {
      const UNIT* to = named((*l)[1]);
      if (!to) {
        ADD_FAILURE() << "rowa_unit(" << name << ") links rowa_" << (*l)[1] << ", which the table does not hold";
      } else if (!may_include(*from, *to)) {
        ADD_FAILURE() << "rowa_unit(" << name << ") links rowa_" << to->name << ": " << from->name << " (layer "
                      << from->layer << ") may link only units of lower layers";
      }
    }
  }
  EXPECT_GE(statements, 12) << "the rowa_unit lines of CMakeLists.txt were not found";
}

}  // namespace
