// The Prometheus files shipped with the station, checked by Prometheus'
// own tool: the alert rules parse and pass their unit tests, and the
// example fleet configuration is one Prometheus accepts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_dir.h"

namespace {

const std::string kDir = std::string(ROWA_SOURCE_DIR) + "/share/rowaterm/prometheus";

// Runs `command`, its output kept for the failure message; returns its status.
int run(const std::string& command, std::string* output) {
  output->clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrometheusFiles, RulesParseAndPassTheirUnitTests) {
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"check rules", "promtool check rules " + kDir + "/rowastation-rules.yml"},
      {"test rules", "cd " + kDir + " && promtool test rules rowastation-rules.test.yml"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.command, &out), 0) << c.name << "\n" << out;
  }
}

TEST(PrometheusFiles, TheFleetConfigurationIsAccepted) {
  ScratchDir dir;
  std::ifstream in(kDir + "/fleet-scrape.yml");
  std::stringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  // The rules' installed place, here their place in the source tree.
  const std::string installed = "/usr/share/rowaterm/prometheus/rowastation-rules.yml";
  const size_t at = config.find(installed);
  ASSERT_NE(at, std::string::npos);
  config.replace(at, installed.size(), kDir + "/rowastation-rules.yml");
  std::ofstream(dir.file("fleet.yml")) << config;
  std::string out;
  EXPECT_EQ(run("promtool check config " + dir.file("fleet.yml"), &out), 0) << out;
}

}  // namespace
