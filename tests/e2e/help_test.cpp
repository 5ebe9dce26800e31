// --help of the three programs: one line an option, in 80 columns, as the
// bash completion and the manual pages expect it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/child_process.h"

namespace {

TEST(Help, OneLineAnOptionInEightyColumns) {
  for (const char* program : {"rowaterm", "rowasim", "rowadump"}) {
    ChildProcess p({std::string(ROWA_BUILD_DIR) + "/" + program, "--help"});
    const std::string out = p.all_output();
    ASSERT_EQ(p.exit_status(), 0) << program;
    EXPECT_EQ(out.rfind(std::string("Usage: ") + program + " ", 0), 0u) << out;
    std::istringstream lines(out);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << program << ": " << line;
      if (line.rfind("  -", 0) != 0) continue;
      ++options;
      // The option, two blanks or more, and what it does, all on this line.
      const size_t gap = line.find("  ", 2);
      EXPECT_TRUE(gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
          << program << ": no description on '" << line << "'";
    }
    EXPECT_GT(options, 0) << program;
  }
}

}  // namespace
