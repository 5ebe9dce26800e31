// What the programs link: only the console program needs curses, so the
// decoder, the simulator and the station service run on a machine without a
// terminal library.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// The shared libraries `program` of the build tree names as needed, one a
// line, as readelf lists them.
std::string needed_libraries(const std::string& program) {
  const std::string command = "readelf -d '" + std::string(ROWA_BUILD_DIR) + "/" + program + "' 2>&1";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    if (std::string(line).find("(NEEDED)") != std::string::npos) out += line;
  }
  pclose(p);
  return out;
}

TEST(Linking, OnlyTheConsoleProgramNeedsCurses) {
  const struct CASE {
    const char* program;
    bool curses;
  } cases[] = {
      {"rowaterm", true},
      {"rowadump", false},
      {"rowasim", false},
      {"rowastation", false},
  };
  for (const CASE& c : cases) {
    const std::string needed = needed_libraries(c.program);
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << c.program << ": no dynamic section read:\n" << needed;
    EXPECT_EQ(needed.find("libncurses") != std::string::npos, c.curses) << c.program << " needs:\n" << needed;
  }
}

}  // namespace
