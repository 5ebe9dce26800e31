// rowastation on the network, against rowasim and a real Prometheus of the
// test's own: the scrape agrees with /api/state, the shipped alert rules
// fire and clear as the simulated receiver loses its fix and gets it back,
// and the link-down alert fires when the receiver goes away.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "e2e/child_process.h"
#include "e2e/prometheus_peer.h"
#include "monitor/http_client.h"
#include "scratch_dir.h"

namespace {

const std::string kRowasim = std::string(ROWA_BUILD_DIR) + "/rowasim";
const std::string kRowastation = std::string(ROWA_BUILD_DIR) + "/rowastation";
const std::string kAnnounce = "rowasim: receiver on ";
const std::string kRules = std::string(ROWA_SOURCE_DIR) + "/share/rowaterm/prometheus/rowastation-rules.yml";

// The shipped rules with every for: shortened to two seconds, so the test
// sees them fire in seconds rather than minutes.
std::string quick_rules() {
  std::ifstream in(kRules);
  std::stringstream text;
  text << in.rdbuf();
  std::string rules = text.str();
  for (size_t at = rules.find("for: "); at != std::string::npos; at = rules.find("for: ", at + 1)) {
    const size_t end = rules.find('\n', at);
    rules.replace(at, end - at, "for: 2s");
  }
  return rules;
}

// The port the station announced for HTTP.
uint16_t http_port_of(ChildProcess* station) {
  const std::string line = station->error_line_with("HTTP on ", 10.0);
  const size_t colon = line.rfind(':');
  if (line.empty() || colon == std::string::npos) return 0;
  return static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
}

TEST(StationPrometheus, ScrapedAlertsFireAndClearWithTheReceiver) {
  ScratchDir dir;
  // No satellite usable from 10 s after the start, for 8 s.
  auto sim = std::make_unique<ChildProcess>(
      std::vector<std::string>{kRowasim, "--tcp=0", "--seed=4", kSimAtFixedTime, "--outage=10+8"});
  const std::string line = sim->first_line();
  ASSERT_EQ(line.rfind(kAnnounce + "tcp:127.0.0.1:", 0), 0u) << line;
  const std::string device = line.substr(kAnnounce.size());
  ChildProcess station({kRowastation, "--device=" + device, "--http=127.0.0.1:0",
                        "--stale=2", "--poll=1"});
  const uint16_t port = http_port_of(&station);
  ASSERT_NE(port, 0) << "no HTTP port announced";
  PrometheusPeer prom(dir.path(), "127.0.0.1:" + std::to_string(port), quick_rules());
  ASSERT_TRUE(prom.ready(20)) << "Prometheus did not start";

  // The satellites used as scraped are those the state says.
  int scraped = -1, stated = -2;
  EXPECT_TRUE(PrometheusPeer::poll_for(
      [&] {
        const auto r = prom.query("rowa_satellites_used");
        if (r.is_null() || r.empty()) return false;
        scraped = std::stoi(r[0]["value"][1].get<std::string>());
        const auto s = nlohmann::json::parse(http_get(port, "/api/state").body, nullptr, false);
        if (s.is_discarded() || !s["fix"].contains("satellites_used")) return false;
        stated = s["fix"]["satellites_used"]["value"];
        return scraped == stated && scraped > 0;
      },
      10))
      << "scraped " << scraped << ", state " << stated;

  // The outage: the fix goes, the alert fires, and clears once it is back.
  EXPECT_TRUE(PrometheusPeer::poll_for([&] { return prom.alert_state("RowaFixLost") == "firing"; }, 15))
      << "fix lost never fired";
  EXPECT_TRUE(PrometheusPeer::poll_for([&] { return prom.alert_state("RowaFixLost").empty(); }, 15))
      << "fix lost never cleared: " << prom.alert_state("RowaFixLost");
  EXPECT_TRUE(prom.alert_state("RowaLinkDown").empty());

  // The receiver goes away.
  sim.reset();
  EXPECT_TRUE(PrometheusPeer::poll_for([&] { return prom.alert_state("RowaLinkDown") == "firing"; }, 10))
      << "link down never fired";

  kill(station.pid(), SIGTERM);
  EXPECT_EQ(station.exit_status(10), 0);
}

}  // namespace
