#pragma once
// Test helper: a real Prometheus of the test's own, on a free loopback port
// with its data in a scratch directory, scraping the targets given every
// second and evaluating the rules given every second; read through its HTTP
// API.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "e2e/child_process.h"
#include "monitor/http_client.h"

// A loopback port nobody listens on just now.
inline uint16_t free_loopback_port() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline std::string url_escaped(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class PrometheusPeer {
 public:
  // `dir` holds the configuration and the data; `rules` is a rules file's
  // text (may be empty); `target` is "127.0.0.1:PORT".
  PrometheusPeer(const std::string& dir, const std::string& target, const std::string& rules) {
    port_ = free_loopback_port();
    std::ofstream(dir + "/rules.yml") << rules;
    std::ofstream(dir + "/prometheus.yml") << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                           << (rules.empty() ? "" : "rule_files: [" + dir + "/rules.yml]\n")
                                           << "scrape_configs:\n  - job_name: rowastation\n"
                                           << "    scrape_timeout: 900ms\n"
                                           << "    static_configs:\n      - targets: ['" << target << "']\n";
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/prometheus", "--config.file=" + dir + "/prometheus.yml", "--storage.tsdb.path=" + dir + "/data",
        "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=error"});
  }

  // True once Prometheus answers that it is ready, within `seconds`.
  bool ready(double seconds) {
    return poll_for([&] { return http_get(port_, "/-/ready").status == 200; }, seconds);
  }

  // The result of an instant query, or null.
  nlohmann::json query(const std::string& q) {
    const HTTP_ANSWER a = http_get(port_, "/api/v1/query?query=" + url_escaped(q));
    if (a.status != 200) return nullptr;
    const auto j = nlohmann::json::parse(a.body, nullptr, false);
    if (j.is_discarded() || j["status"] != "success") return nullptr;
    return j["data"]["result"];
  }

  // The state of alert `name`: "firing", "pending" or "" for inactive.
  std::string alert_state(const std::string& name) {
    const HTTP_ANSWER a = http_get(port_, "/api/v1/alerts");
    const auto j = nlohmann::json::parse(a.body, nullptr, false);
    if (j.is_discarded()) return "";
    for (const auto& alert : j["data"]["alerts"]) {
      if (alert["labels"]["alertname"] == name) return alert["state"];
    }
    return "";
  }

  template <class Check>
  static bool poll_for(Check check, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
      if (check()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return check();
  }

 private:
  uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};
