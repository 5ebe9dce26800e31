#include "monitor/http_server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "monitor/event_buffer.h"
#include "monitor/http_client.h"
#include "monitor/http_routes.h"
#include "monitor/packets.h"
#include "monitor/station_state.h"
#include "scratch_dir.h"
#include "serial/loopback_tcp.h"

namespace {

TEST(HttpAddress, HostAndPortOrPortAlone) {
  struct Case {
    const char* arg;
    bool ok;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {
      {"8437", true, "127.0.0.1", 8437},
      {"0", true, "127.0.0.1", 0},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"[::1]:9000", true, "::1", 9000},
      {"localhost:65535", true, "localhost", 65535},
      {"65536", false, "", 0},
      {"-1", false, "", 0},
      {"host:", false, "", 0},
      {"[::1]9000", false, "", 0},
      {"[::1:9000", false, "", 0},
      {"80x", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    HTTP_OPTIONS o = http_default_options();
    char err[200] = "";
    EXPECT_EQ(http_parse_address(c.arg, &o, err, sizeof err), c.ok) << c.arg;
    if (c.ok) {
      EXPECT_STREQ(o.host, c.host) << c.arg;
      EXPECT_EQ(o.port, c.port) << c.arg;
    } else {
      EXPECT_NE(std::string(err).find(c.arg), std::string::npos) << c.arg << ": " << err;
    }
  }
}

TEST(HttpAddress, APortInUseIsRefusedWithTheReason) {
  // A listener of another program's on a loopback port.
  int taken = 0;
  const int other = loopback_socket("127.0.0.1", 1, &taken);
  ASSERT_GE(other, 0);
  HTTP_OPTIONS o = http_default_options();
  o.port = static_cast<uint16_t>(taken);
  char err[300];
  EXPECT_FALSE(http_start(o, err, sizeof err));
  EXPECT_NE(std::string(err).find("HTTP port 127.0.0.1:" + std::to_string(o.port) + ": Address already in use"),
            std::string::npos)
      << err;
  close(other);
  // Once free, it is served; a second server in one process is refused.
  ASSERT_TRUE(http_start(o, err, sizeof err)) << err;
  EXPECT_FALSE(http_start(o, err, sizeof err));
  EXPECT_NE(std::string(err).find("already serving"), std::string::npos) << err;
  EXPECT_EQ(http_port(), o.port);
  http_stop();
  EXPECT_EQ(http_port(), 0);
}

class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.file("T300-012.ROW")) << "0123456789";
    std::ofstream(dir_.file("secret")) << "not served";
    http_routes_setup(10, dir_.path().c_str());
    mon_reset("tcp:127.0.0.1:4001");
    events_reset(kEventLimits);
  }
  void start(unsigned max_connections = 64, unsigned timeout_s = 2) {
    HTTP_OPTIONS o = http_default_options();
    o.port = 0;
    o.max_connections = max_connections;
    o.timeout_s = timeout_s;
    char err[256];
    ASSERT_TRUE(http_start(o, err, sizeof err)) << err;
    port_ = http_port();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override { http_stop(); }

  ScratchDir dir_;
  uint16_t port_ = 0;
};

TEST_F(HttpServer, AnswersTheReadOnlyRoutes) {
  start();
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    const char* headers;
    int status;
    const char* in_head;
    const char* body;  // null: not compared
  };
  const Case cases[] = {
      {"metrics", "GET", "/metrics", "", 200, "Content-Type: text/plain; version=0.0.4", nullptr},
      {"metrics, head only", "HEAD", "/metrics", "", 200, "Content-Type: text/plain; version=0.0.4", ""},
      {"state", "GET", "/api/state", "", 200, "Content-Type: application/json", nullptr},
      {"post", "POST", "/metrics", "Content-Length: 3\r\n", 405, "Allow: GET, HEAD", nullptr},
      {"delete", "DELETE", "/logs/T300-012.ROW", "", 405, "Allow: GET, HEAD", nullptr},
      {"log", "GET", "/logs/T300-012.ROW", "", 200, "Accept-Ranges: bytes", "0123456789"},
      {"log resumed", "GET", "/logs/T300-012.ROW", "Range: bytes=7-\r\n", 206, "Content-Range: bytes 7-9/10",
       "789"},
      {"encoded slashes", "GET", "/logs/..%2f..%2fetc%2fpasswd", "", 404, "", nullptr},
      {"dot dot", "GET", "/logs/../secret", "", 404, "", nullptr},
      {"encoded name of a file not listed", "GET", "/logs/%73ecret", "", 404, "", nullptr},
      {"no such page", "GET", "/admin", "", 404, "", nullptr},
      {"the page", "GET", "/", "", 200, "Content-Type: text/html; charset=utf-8", nullptr},
      {"its script", "GET", "/station.js", "", 200, "Content-Type: text/javascript; charset=utf-8", nullptr},
      {"its chart library", "GET", "/uPlot.iife.min.js", "", 200, "Content-Type: text/javascript", nullptr},
      {"its style", "HEAD", "/station.css", "", 200, "Content-Type: text/css; charset=utf-8", ""},
      {"history", "GET", "/api/history", "", 200, "Content-Type: application/json", nullptr},
      {"wander of ten minutes", "GET", "/api/wander?window=600", "", 200, "Content-Type: application/json", nullptr},
      {"wander of a day", "GET", "/api/wander?window=86400", "", 400, "", nullptr},
      {"a file beside the page", "GET", "/package.json", "", 404, "", nullptr},
      {"events of a kind not kept apart", "GET", "/events?only=reports", "", 400, "", nullptr},
  };
  for (const Case& c : cases) {
    const HTTP_ANSWER a = http_get(port_, c.path, c.method, c.headers);
    EXPECT_EQ(a.status, c.status) << c.name << "\n" << a.head;
    EXPECT_NE(a.head.find(c.in_head), std::string::npos) << c.name << "\n" << a.head;
    if (c.body) {
      EXPECT_EQ(a.body, c.body) << c.name;
    }
    EXPECT_EQ(a.body.find("not served"), std::string::npos) << c.name;
  }
}

// The page and its files are served as they are in the source, and every
// reply, the page's and the data's, forbids loading anything from elsewhere.
TEST_F(HttpServer, ServesThePageAndKeepsItToItsOwnOrigin) {
  start();
  const struct {
    const char* path;
    const char* file;  // in web/, or null
  } cases[] = {
      {"/", "index.html"},     {"/station.js", "station.js"}, {"/station.css", "station.css"},
      {"/api/state", nullptr}, {"/api/history", nullptr},     {"/logs", nullptr},
      {"/nothing", nullptr},
  };
  for (const auto& c : cases) {
    const HTTP_ANSWER a = http_get(port_, c.path);
    EXPECT_NE(a.head.find("Content-Security-Policy: default-src 'self'"), std::string::npos) << c.path << "\n" << a.head;
    EXPECT_NE(a.head.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.path << "\n" << a.head;
    if (!c.file) continue;
    std::ifstream in(std::string(ROWA_SOURCE_DIR) + "/web/" + c.file, std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(want.empty()) << c.file;
    EXPECT_EQ(a.body, want) << c.path;
  }
}

// The page fetches its state every few seconds: a request with no body
// leaves the connection open for the next one, so a fetch is not a new
// connection each time; one that sends a body (never read here) is
// answered and its connection closed, so the body is not taken for a
// request.
TEST_F(HttpServer, KeepsAConnectionForTheNextRequestUnlessABodyCame) {
  start();
  const struct {
    const char* name;
    const char* first;  // the first request, whole
    int status;
    bool kept;
  } cases[] = {
      {"a fetch", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, true},
      {"a head", "HEAD /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, true},
      {"a body", "POST /api/state HTTP/1.1\r\nContent-Length: 27\r\n\r\nGET /api/state HTTP/1.1\r\n\r\n", 405, false},
      {"a chunked body",
       "POST /api/state HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1b\r\nGET /api/state "
       "HTTP/1.1\r\n\r\n\r\n0\r\n\r\n",
       405, false},
  };
  for (const auto& c : cases) {
    HTTP_CLIENT client(port_);
    ASSERT_TRUE(client.connected()) << c.name;
    client.send(c.first);
    const bool head = std::strncmp(c.first, "HEAD", 4) == 0;
    // The whole of the first answer: its headers and as much body as they say.
    const std::string one = client.read_until(
        [head](const std::string& got) {
          const size_t end = got.find("\r\n\r\n");
          const size_t at = got.find("Content-Length: ");
          if (end == std::string::npos || at == std::string::npos) return false;
          return head || got.size() - end - 4 >= std::stoul(got.substr(at + 16));
        },
        5000);
    EXPECT_EQ(http_split(one).status, c.status) << c.name << "\n" << one;
    client.forget();
    if (!c.kept) {
      // What was sent as a body is not answered as a request of its own.
      const std::string rest = client.read_all(5000);
      EXPECT_TRUE(client.closed()) << c.name;
      EXPECT_EQ(rest, "") << c.name;
      continue;
    }
    EXPECT_EQ(one.find("Connection: close"), std::string::npos) << c.name << "\n" << one;
    client.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const HTTP_ANSWER two = http_split(client.read_all(5000));
    EXPECT_EQ(two.status, 200) << c.name << "\n" << two.head;
    EXPECT_NE(two.body.find("rowa_build_info"), std::string::npos) << c.name;
    EXPECT_TRUE(client.closed()) << c.name;
  }
}

// A request whose headers pass the bound is refused, and the port serves
// the next client as before.
TEST_F(HttpServer, RefusesHugeHeadersAndGoesOn) {
  start();
  {
    HTTP_CLIENT c(port_);
    ASSERT_TRUE(c.connected());
    std::string req = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ";
    req.append(1 << 20, 'a');
    req += "\r\n\r\n";
    c.send(req);  // the server may close before taking all of it
    const HTTP_ANSWER a = http_split(c.read_all(5000));
    EXPECT_TRUE(a.status == 0 || a.status == 431 || a.status == 413 || a.status == 400) << a.head;
  }
  EXPECT_EQ(http_get(port_, "/metrics").status, 200);
}

// A thousand connections opened and left idle: the port still answers, an
// event stream already open still gets its events, and the idle ones are
// closed after the time-out.
TEST_F(HttpServer, ThousandIdleConnectionsLeaveOthersServed) {
  rlimit nofile;
  getrlimit(RLIMIT_NOFILE, &nofile);
  if (nofile.rlim_cur < 2600 && nofile.rlim_max >= 2600) {
    nofile.rlim_cur = 2600;
    setrlimit(RLIMIT_NOFILE, &nofile);
  }
  if (nofile.rlim_cur < 2600) GTEST_SKIP() << "not enough descriptors for the test";
  start(1100, 1);
  HTTP_CLIENT stream(port_);
  stream.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  stream.read_until([](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; }, 5000);

  std::vector<std::unique_ptr<HTTP_CLIENT>> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<HTTP_CLIENT>(port_));
  for (auto& c : idle) ASSERT_TRUE(c->connected());
  // Half of them send part of a request and stop.
  for (size_t i = 0; i < idle.size(); i += 2) idle[i]->send("GET /metr");

  events_note_report(health(0, 0).get(), 1, 6);
  events_flush();
  const std::string got =
      stream.read_until([](const std::string& s) { return s.find("id: 6\n") != std::string::npos; }, 5000);
  EXPECT_NE(got.find("id: 6\nevent: report\n"), std::string::npos) << got;
  EXPECT_EQ(http_get(port_, "/metrics").status, 200);
  // The idle ones are let go.
  for (size_t i = 0; i < idle.size(); i += 97) {
    idle[i]->read_all(6000);
    EXPECT_TRUE(idle[i]->closed()) << "connection " << i << " still open";
  }
}

// The ids of the frames in an event stream, in order.
std::vector<std::string> event_ids(const std::string& text) {
  std::vector<std::string> v;
  for (size_t at = text.find("\nid: "); at != std::string::npos; at = text.find("\nid: ", at + 1)) {
    v.push_back(text.substr(at + 5, text.find('\n', at + 5) - at - 5));
  }
  return v;
}

auto has(const std::string& what) {
  return [what](const std::string& s) { return s.find(what) != std::string::npos; };
}

TEST_F(HttpServer, EventsComeAsTheyHappenAndResumeAfterTheLastId) {
  start();
  auto stream = std::make_unique<HTTP_CLIENT>(port_);
  stream->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string head = stream->read_until(has("\r\n\r\n"), 5000);
  EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos) << head;
  for (int i = 1; i <= 3; ++i) {
    events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
    events_flush();
    const std::string id = "\nid: " + std::to_string(i * 10) + "\n";
    EXPECT_NE(stream->read_until(has(id), 5000).find(id), std::string::npos) << "event " << i << " not seen live";
  }
  EXPECT_EQ(event_ids(stream->read_all(0)), (std::vector<std::string>{"10", "20", "30"}));
  // The connection drops; what happens meanwhile is given on reconnecting.
  stream.reset();
  events_note_station("log", "opened", "T300-012.ROW", 30);
  events_note_report(health(0, 0).get(), 31, 40);
  events_note_report(health(0, 0).get(), 41, 50);
  events_flush();
  HTTP_CLIENT again(port_);
  again.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nLast-Event-ID: 20\r\n\r\n");
  const std::string got = again.read_until(has("\nid: 50\n"), 5000);
  EXPECT_EQ(event_ids(got), (std::vector<std::string>{"30", "30.1", "40", "50"})) << got;
  EXPECT_NE(got.find("event: log\ndata: {\"type\":\"log\",\"event\":\"opened\",\"detail\":\"T300-012.ROW\"}"),
            std::string::npos)
      << got;
}

// A client that stops reading never holds up the others: it falls out of
// the buffer and is dropped, while a reading client gets every event.
TEST_F(HttpServer, ASlowClientIsDroppedNotWaitedFor) {
  events_reset({64 * 1024, 16384});
  start(64, 1);
  HTTP_CLIENT slow(port_), reader(port_);
  slow.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  reader.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  slow.read_until(has("\r\n\r\n"), 5000);
  reader.read_until(has("\r\n\r\n"), 5000);
  // Far more than the buffer and the sockets' buffers hold.
  constexpr int kEvents = 40000;
  for (int i = 1; i <= kEvents; ++i) {
    events_note_report(health(0, 0).get(), i * 10 - 9, i * 10);
    if (i % 10 == 0) events_flush();
    // The reading client keeps up: it has each hundred before the next.
    if (i % 100 == 0) reader.read_until(has("\nid: " + std::to_string(i * 10) + "\n"), 5000);
  }
  const std::string last = "\nid: " + std::to_string(kEvents * 10) + "\n";
  const std::string seen = reader.read_until(has(last), 10000);
  EXPECT_NE(seen.find(last), std::string::npos) << "the reading client missed the end";
  EXPECT_EQ(seen.find("event: gap"), std::string::npos) << "the reading client fell behind";
  slow.read_until([](const std::string&) { return false; }, 8000);
  EXPECT_TRUE(slow.closed()) << "the slow client is still served";
}

// The frames of an event stream, each without its blank line: the body
// after the head, taken out of its chunks.
std::vector<std::string> frames_of(const std::string& text) {
  std::string body;
  size_t at = text.find("\r\n\r\n");
  if (at == std::string::npos) return {};
  for (at += 4; at < text.size();) {
    const size_t line_end = text.find("\r\n", at);
    if (line_end == std::string::npos) break;
    const size_t n = std::stoul(text.substr(at, line_end - at), nullptr, 16);
    if (n == 0 || line_end + 2 + n > text.size()) break;
    body.append(text, line_end + 2, n);
    at = line_end + 2 + n + 2;
  }
  std::vector<std::string> v;
  for (size_t from = 0, end = body.find("\n\n"); end != std::string::npos; end = body.find("\n\n", from)) {
    v.push_back(body.substr(from, end + 1 - from));
    from = end + 2;
  }
  return v;
}

// The pages follow the station's own events and are handed its state on
// that stream, so none asks for it: a frame with no id, the same document
// /api/state gives, to station-only streams alone, and with none open
// nothing is built at all.
TEST_F(HttpServer, StationStreamsAreHandedTheStateWithoutAnId) {
  start();
  EXPECT_FALSE(http_push_state()) << "a state built for nobody";
  auto page = std::make_unique<HTTP_CLIENT>(port_);
  HTTP_CLIENT all(port_);
  page->send("GET /events?only=station HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  all.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  page->read_until(has("\r\n\r\n"), 5000);
  all.read_until(has("\r\n\r\n"), 5000);

  // Each state is the station's as it is when pushed.
  mon_note_name("roof");
  EXPECT_TRUE(http_push_state());
  page->read_until(has("\"roof\""), 5000);
  events_note_station("log", "opened", "T300-012.ROW", 30);
  events_flush();
  page->read_until(has("\nid: 30.1\n"), 5000);
  mon_note_name("mast");
  EXPECT_TRUE(http_push_state());
  const std::string text = page->read_until([](const std::string& s) { return frames_of(s).size() >= 3; }, 5000);
  const std::vector<std::string> got = frames_of(page->read_all(300));
  ASSERT_EQ(got.size(), 3u) << text;
  // The stream's place among the events is the event's alone.
  EXPECT_EQ(event_ids(text), (std::vector<std::string>{"30.1"})) << text;
  EXPECT_EQ(got[1].rfind("id: 30.1\nevent: log\n", 0), 0u) << got[1];
  const nlohmann::json asked = nlohmann::json::parse(http_get(port_, "/api/state").body);
  const struct {
    size_t frame;
    const char* name;
  } states[] = {{0, "roof"}, {2, "mast"}};
  for (const auto& c : states) {
    const std::string& f = got[c.frame];
    ASSERT_EQ(f.rfind("event: state\ndata: ", 0), 0u) << f;
    const nlohmann::json state = nlohmann::json::parse(f.substr(19));
    EXPECT_EQ(state["name"], c.name) << f;
    EXPECT_EQ(state["device"], asked["device"]) << f;
    EXPECT_EQ(state["link"], asked["link"]) << f;
  }
  // A stream of every event is not handed the state.
  const std::string every = all.read_until(has("\nid: 30.1\n"), 5000);
  EXPECT_NE(every.find("\nid: 30.1\n"), std::string::npos) << every;
  EXPECT_EQ(every.find("event: state"), std::string::npos) << every;

  // Once the page has gone, the state is built no more. A stream waiting
  // for news learns of its client's end when next woken, so one more
  // state may be built.
  page.reset();
  bool built = true;
  for (int i = 0; i < 50 && built; ++i) {
    built = http_push_state();
    if (built) usleep(100 * 1000);
  }
  EXPECT_FALSE(built) << "the state is still built for a stream that has gone";
}

}  // namespace
