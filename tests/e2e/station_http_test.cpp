// rowastation on the network, against rowasim and a real Prometheus of the
// test's own: the scrape agrees with /api/state, the shipped alert rules
// fire and clear as the simulated receiver loses its fix and gets it back,
// and the link-down alert fires when the receiver goes away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "serial/loopback_tcp.h"
#include "e2e/prometheus_peer.h"
#include "log_text.h"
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
  ChildProcess station({kRowastation, "--device=" + device, "--http=127.0.0.1:0", "--stale=2", "--poll=1"});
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

namespace {

// The frames of an event stream, each as its id, type and data.
struct EVENT {
  std::string id, type;
  nlohmann::json data;
};

std::vector<EVENT> frames(const std::string& text) {
  std::vector<EVENT> v;
  size_t at = text.find("\r\n\r\n");
  at = at == std::string::npos ? 0 : at + 4;
  for (size_t end; (end = text.find("\n\n", at)) != std::string::npos; at = end + 2) {
    EVENT e;
    std::istringstream in(text.substr(at, end - at));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("id: ", 0) == 0) e.id = line.substr(4);
      if (line.rfind("event: ", 0) == 0) e.type = line.substr(7);
      if (line.rfind("data: ", 0) == 0) e.data = nlohmann::json::parse(line.substr(6), nullptr, false);
    }
    if (!e.id.empty()) v.push_back(e);
  }
  return v;
}

size_t count_reports(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("event: report"); at != std::string::npos; at = text.find("event: report", at + 1)) ++n;
  return n;
}

// Follows the reports live; a client that drops and comes back with the
// last id it saw gets exactly what a client that stayed got; each report
// object is the one rowadump --json gives for the station's log; the log is
// served by name only.
TEST(StationEvents, LiveResumedAndTheSameObjectsAsRowadump) {
  ScratchDir dir;
  auto sim = std::make_unique<ChildProcess>(std::vector<std::string>{kRowasim, "--tcp=0", "--seed=4", kSimAtFixedTime});
  const std::string line = sim->first_line();
  ASSERT_EQ(line.rfind(kAnnounce + "tcp:127.0.0.1:", 0), 0u) << line;
  ChildProcess station({kRowastation, "--device=" + line.substr(kAnnounce.size()), "--log-dir=" + dir.path(),
                        "--http=127.0.0.1:0", "--poll=1"});
  const uint16_t port = http_port_of(&station);
  ASSERT_NE(port, 0) << "no HTTP port announced";

  const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  HTTP_CLIENT stays(port);
  stays.send(request + "\r\n");
  auto drops = std::make_unique<HTTP_CLIENT>(port);
  drops->send(request + "\r\n");
  const std::string first = drops->read_until([](const std::string& s) { return count_reports(s) >= 5; }, 10000);
  ASSERT_GE(count_reports(first), 5u) << "no reports live:\n" << first;
  const std::vector<EVENT> seen = frames(first);
  const std::string last_id = seen.back().id;
  drops.reset();
  // Reports go on meanwhile; the client comes back with its last id.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  HTTP_CLIENT back(port);
  back.send(request + "Last-Event-ID: " + last_id + "\r\n\r\n");
  const std::string resumed = back.read_until([](const std::string& s) { return count_reports(s) >= 30; }, 15000);
  const std::vector<EVENT> after = frames(resumed);
  ASSERT_FALSE(after.empty());
  std::vector<EVENT> reference = frames(stays.read_until(
      [&](const std::string& s) { return s.find("\nid: " + after.back().id + "\n") != std::string::npos; }, 10000));
  size_t from = 0;
  while (from < reference.size() && reference[from].id != last_id) ++from;
  ASSERT_LT(from, reference.size()) << "the client that stayed never saw " << last_id;
  ++from;
  ASSERT_LE(from + after.size(), reference.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].id, reference[from + i].id) << i;
    EXPECT_EQ(after[i].data, reference[from + i].data) << i;
  }

  // The log is listed and served, a range of it too, and nothing else is.
  const auto listing = nlohmann::json::parse(http_get(port, "/logs").body, nullptr, false);
  ASSERT_TRUE(listing.is_array() && listing.size() == 1) << listing.dump();
  const std::string log_name = listing[0]["name"];
  // The hourly file opens with the first time report and is written out a
  // quarter second after its bytes come; on a slow machine (the sanitizers)
  // it may still be empty here.
  std::error_code size_err;
  for (int i = 0; i < 100 && std::filesystem::file_size(dir.file(log_name), size_err) < 100; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const HTTP_ANSWER part = http_get(port, "/logs/" + log_name, "GET", "Range: bytes=0-99\r\n");
  EXPECT_EQ(part.status, 206) << part.head;
  std::ifstream log_file(dir.file(log_name), std::ios::binary);
  std::string start(100, '\0');
  log_file.read(start.data(), 100);
  EXPECT_EQ(part.body, start);
  EXPECT_EQ(http_get(port, "/logs/..%2f..%2fetc%2fpasswd").status, 404);
  EXPECT_EQ(http_get(port, "/logs/.rowaterm-lock").status, 404);

  // The station's log, decoded by rowadump.
  kill(station.pid(), SIGTERM);
  EXPECT_EQ(station.exit_status(10), 0);
  ChildProcess dump({std::string(ROWA_BUILD_DIR) + "/rowadump", "--json", dir.file(log_name)});
  ASSERT_EQ(dump.exit_status(20), 0);
  std::map<long long, nlohmann::json> decoded;
  std::istringstream lines(dump.all_output());
  for (std::string l; std::getline(lines, l);) {
    auto j = nlohmann::json::parse(l, nullptr, false);
    if (j.is_discarded() || !j.contains("id")) continue;
    j.erase("file");
    decoded[j["offset"].get<long long>()] = j;
  }
  size_t compared = 0;
  for (const EVENT& e : reference) {
    if (e.type != "report") continue;
    const auto it = decoded.find(e.data["offset"].get<long long>());
    ASSERT_NE(it, decoded.end()) << "no report at " << e.data["offset"] << ": " << e.data.dump();
    EXPECT_EQ(e.data, it->second) << "event " << e.id;
    ++compared;
  }
  EXPECT_GE(compared, 30u);
}

// An event id "P" or "P.N" as its place and number there, which order
// the ids.
std::pair<unsigned long long, unsigned long long> key_of(const std::string& id) {
  const size_t dot = id.find('.');
  return {std::stoull(id.substr(0, dot)), dot == std::string::npos ? 0 : std::stoull(id.substr(dot + 1))};
}

// The report objects rowadump --json gives for the hourly files `names`,
// read one after the other as one stream, as the station received it, by
// their offset in it.
std::map<long long, nlohmann::json> decoded_by_offset(const std::vector<std::string>& names) {
  // Read as it comes: the objects of a few minutes fill a pipe.
  std::string command = std::string(ROWA_BUILD_DIR) + "/rowadump --json";
  for (const std::string& n : names) command += " '" + n + "'";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr) << command;
  if (p) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
  }
  std::map<long long, nlohmann::json> decoded;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    auto j = nlohmann::json::parse(l, nullptr, false);
    if (j.is_discarded() || !j.contains("id")) continue;
    j.erase("file");
    decoded[j["offset"].get<long long>()] = j;
  }
  return decoded;
}

// A client follows the events while the hour's file is closed and
// compressed, and the station is stopped and started again on its log
// directory as the receiver keeps sending: back with the last id it saw,
// the client gets exactly the reports it missed, before the stop and after
// it, no gap and the ids growing, each the object rowadump --json gives at
// its place in the log; the compressed hour and an old log removed are
// events of their own, kept for a page opened later too.
TEST(StationEvents, ARestartLosesNoReportAndTheCompressedHourShows) {
  ScratchDir dir;
  const std::string link = dir.file("rcvr"), logs = dir.file("logs");
  std::filesystem::create_directory(logs);
  // GPS time a second before an hour ends (18 s ahead of the fixed time's
  // UTC), when the receiver's own time report is in the next hour.
  ChildProcess sim({kRowasim, "--link=" + link, "--seed=7", "--fixed-time=" + std::to_string(kSimFixedTime - 19)});
  ASSERT_NE(sim.first_line(), "");
  // An old log of another week, which --keep-days removes at the start.
  const std::string old_log = logs + "/T346-001.ROW";
  std::ofstream(old_log) << "old";
  const timespec old_times[2] = {{std::time(nullptr) - 3 * 86400, 0}, {std::time(nullptr) - 3 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old_log.c_str(), old_times, 0), 0);
  const std::vector<std::string> args = {kRowastation, "--device=" + link, "--log-dir=" + logs, "--http=127.0.0.1:0",
                                         "--listen=0", "--poll=1",         "--compress",        "--keep-days=2"};
  std::unique_ptr<ChildProcess> station;
  uint16_t port = 0;
  // The station started, and a console of it asking for the time, whose
  // report opens the hour's file now rather than at the receiver's next
  // one, seconds away.
  const auto start = [&] {
    station = std::make_unique<ChildProcess>(args);
    const std::string started = station->error_line_with("HTTP on ", 10.0);
    const std::string consoles = "consoles on 127.0.0.1:";
    const size_t at = started.find(consoles);
    ASSERT_NE(at, std::string::npos) << started;
    port = static_cast<uint16_t>(std::stoi(started.substr(started.rfind(':') + 1)));
    const int fd = connect_loopback(std::stoi(started.substr(at + consoles.size())));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "\x10\x21\x10\x03", 4), 4);
    close(fd);
  };
  start();
  const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string hour71 = logs + "/T347-071.ROW", hour72 = logs + "/T347-072.ROW";
  const nlohmann::json compressed = {{"type", "log"}, {"event", "compressed"}, {"detail", "T347-071.ROW"}};

  // Until the compressed hour shows and three reports have come after it.
  std::vector<EVENT> seen;
  {
    HTTP_CLIENT follows(port);
    follows.send(request + "\r\n");
    follows.read_until(
        [&](const std::string& s) {
          seen = frames(s);
          size_t after = 0;
          bool shown = false;
          for (const EVENT& e : seen) {
            shown = shown || e.data == compressed;
            after += shown && e.type == "report";
          }
          return after >= 3;
        },
        20000);
  }
  const auto shown = std::find_if(seen.begin(), seen.end(), [&](const EVENT& e) { return e.data == compressed; });
  ASSERT_NE(shown, seen.end()) << "no event of the compressed hour";
  const auto kept = nlohmann::json::parse(http_get(port, "/api/history").body, nullptr, false);
  ASSERT_TRUE(kept.contains("events")) << kept.dump();
  const nlohmann::json removed = {{"type", "log"}, {"event", "removed"}, {"detail", "T346-001.ROW"}};
  for (const nlohmann::json& want : {compressed, removed}) {
    EXPECT_TRUE(std::any_of(kept["events"].begin(), kept["events"].end(),
                            [&](nlohmann::json e) {
                              e.erase("t");
                              return e == want;
                            }))
        << want.dump() << " not in " << kept["events"].dump();
  }
  // The client's last report is two before the last the station sent.
  std::vector<EVENT> reports;
  for (const EVENT& e : seen)
    if (e.type == "report") reports.push_back(e);
  ASSERT_GE(reports.size(), 3u);
  const EVENT last = reports[reports.size() - 3];

  kill(station->pid(), SIGTERM);
  ASSERT_EQ(station->exit_status(10), 0);
  const unsigned long long stop = log_text(hour71 + ".zst").size() + log_text(hour72).size();
  start();
  HTTP_CLIENT back(port);
  back.send(request + "Last-Event-ID: " + last.id + "\r\n\r\n");
  // Until the new run's first time report has opened the hour's file
  // again (the log holds what came before it from then on), and three
  // reports of the new run have come.
  EXPECT_NE(station->error_line_with("Appending to '" + hour72 + "'", 10.0), "");
  const std::string resumed = back.read_until(
      [&](const std::string& s) {
        size_t fresh = 0;
        for (const EVENT& e : frames(s)) fresh += e.type == "report" && std::stoull(e.id) > stop;
        return fresh >= 3;
      },
      15000);
  kill(station->pid(), SIGTERM);
  ASSERT_EQ(station->exit_status(10), 0);

  const std::map<long long, nlohmann::json> decoded = decoded_by_offset({hour71 + ".zst", hour72});
  auto expected = decoded.upper_bound(last.data["offset"].get<long long>());
  std::string previous = last.id;
  size_t before_stop = 0, after_start = 0;
  for (const EVENT& e : frames(resumed)) {
    EXPECT_NE(e.type, "gap") << e.data.dump();
    EXPECT_GT(key_of(e.id), key_of(previous)) << e.id << " after " << previous;
    previous = e.id;
    if (e.type != "report") continue;
    ASSERT_NE(expected, decoded.end()) << "a report the log does not hold: " << e.data.dump();
    EXPECT_EQ(e.data, expected->second) << "event " << e.id;
    ++expected;
    ++(std::stoull(e.id) <= stop ? before_stop : after_start);
  }
  EXPECT_GE(before_stop, 2u) << "the reports missed before the stop";
  EXPECT_GE(after_start, 3u) << "the reports of the new run";
}

}  // namespace

namespace {

// Bad input on the HTTP port: a thousand connections opened and left idle
// (half of them with part of a request), a request of 1 MiB of headers and
// names that lead out of the log directory. Meanwhile an event stream goes
// on, /metrics answers, and the log holds exactly what the receiver sent.
TEST(StationHostileHttp, IdleFloodsHugeHeadersAndEscapesChangeNothing) {
  ScratchDir dir;
  const std::string record = dir.file("sent.raw");
  mkdir(dir.file("logs").c_str(), 0755);
  auto sim = std::make_unique<ChildProcess>(
      std::vector<std::string>{kRowasim, "--tcp=0", "--seed=4", kSimAtFixedTime, "--record=" + record});
  const std::string line = sim->first_line();
  ASSERT_EQ(line.rfind(kAnnounce + "tcp:127.0.0.1:", 0), 0u) << line;
  ChildProcess station({kRowastation, "--device=" + line.substr(kAnnounce.size()), "--log-dir=" + dir.file("logs"),
                        "--http=127.0.0.1:0"});
  const uint16_t port = http_port_of(&station);
  ASSERT_NE(port, 0) << "no HTTP port announced";
  HTTP_CLIENT stream(port);
  stream.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_GE(count_reports(stream.read_until([](const std::string& s) { return count_reports(s) >= 1; }, 10000)), 1u);

  std::vector<std::unique_ptr<HTTP_CLIENT>> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<HTTP_CLIENT>(port));
    ASSERT_TRUE(idle.back()->connected()) << i;
    if (i % 2 == 0) idle.back()->send("GET /metr");
  }
  {
    HTTP_CLIENT huge(port);
    std::string req = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ";
    req.append(1 << 20, 'a');
    huge.send(req + "\r\n\r\n");
    const HTTP_ANSWER a = http_split(huge.read_all(5000));
    EXPECT_NE(a.status, 200) << a.head;
  }
  const char* escapes[] = {"/logs/..%2f..%2fetc%2fpasswd", "/logs/../sent.raw", "/logs/%2e%2e/sent.raw",
                           "/logs/.rowaterm-lock", "/logs/T347-072.ROW%2f..%2f..%2fsent.raw"};
  for (const char* path : escapes) {
    const HTTP_ANSWER a = http_get(port, path);
    EXPECT_EQ(a.status, 404) << path;
  }
  EXPECT_EQ(http_get(port, "/metrics").status, 200) << "a scrape amid the idle connections";
  stream.forget();
  const std::string more = stream.read_until([](const std::string& s) { return count_reports(s) >= 10; }, 15000);
  EXPECT_GE(count_reports(more), 10u) << "the event stream stopped";

  kill(station.pid(), SIGTERM);
  EXPECT_EQ(station.exit_status(10), 0);
  kill(sim->pid(), SIGTERM);
  ASSERT_EQ(sim->exit_status(10), 0);
  // Everything the receiver sent is in the log, in order.
  std::string logged;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("logs"))) {
    if (e.path().filename().string()[0] != 'T') continue;
    std::ifstream in(e.path(), std::ios::binary);
    logged.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ifstream in(record, std::ios::binary);
  const std::string sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent.size() == logged.size() && sent == logged)
      << "the log (" << logged.size() << " bytes) is not what the receiver sent (" << sent.size() << ")";
}

}  // namespace
