/*
 * Calls the range parser, the log-name check and the router directly, without a server or socket,
 * and compares what they return with tables of cases. The route tests share a fixture that fills a
 * scratch directory with two log files and several entries that must stay hidden, then points the
 * router at it. A reply is plain data: a status with text, or an open descriptor with an offset
 * and length. The fixture keeps each descriptor it is handed and closes them all once the test
 * ends.
 */
#include "monitor/http_routes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "monitor/log_listing.h"
#include "scratch_dir.h"

namespace {

// The end of a range is inclusive and clipped to the size: of 1000 bytes, "900-5000" gives first
// 900 and length 100. A suffix counts from the end, so "-100" also starts at 900, while "-5000" is
// cut to the whole file.
TEST(HttpRange, OneSatisfiableRangeOrTheWholeBody) {
  struct Case {
    const char* value;
    off_t size;
    bool ok;
    off_t first, length;
    // Separates two kinds of refusal: true for a well-formed range that selects no byte of the
    // file, false for one that is malformed or not supported, such as a list of ranges.
    bool unsatisfiable;
  };
  const Case cases[] = {
      {"bytes=0-99", 1000, true, 0, 100, false},
      {"bytes=100-", 1000, true, 100, 900, false},
      {"bytes=-100", 1000, true, 900, 100, false},
      {"bytes=-5000", 1000, true, 0, 1000, false},
      {"bytes=900-5000", 1000, true, 900, 100, false},
      {"bytes=999-999", 1000, true, 999, 1, false},
      {"bytes=1000-", 1000, false, 0, 0, true},
      {"bytes=0-", 0, false, 0, 0, true},
      {"bytes=-0", 1000, false, 0, 0, true},
      {"bytes=5-4", 1000, false, 0, 0, false},
      {"bytes=0-1,5-6", 1000, false, 0, 0, false},
      {"bytes=a-b", 1000, false, 0, 0, false},
      {"bytes=--1", 1000, false, 0, 0, false},
      {"bytes=1", 1000, false, 0, 0, false},
      {"items=0-1", 1000, false, 0, 0, false},
      {"bytes=99999999999999999999999-", 1000, false, 0, 0, false},
      {"bytes= 0-1", 1000, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    off_t first = -1, length = -1;
    bool unsatisfiable = false;
    EXPECT_EQ(http_range(c.value, c.size, &first, &length, &unsatisfiable), c.ok) << c.value;
    EXPECT_EQ(unsatisfiable, c.unsatisfiable) << c.value;
    // The outputs are compared only on success; their values after a refusal are left open.
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.value;
      EXPECT_EQ(length, c.length) << c.value;
    }
  }
}

// The check sees only the string, so no file need exist. Case matters, both numbers need digits,
// and one ".zst" may follow ".ROW" but not two.
TEST(LogNames, OnlyTheNamesTheStationWrites) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"T300-012.ROW", true},   {"T300-012.ROW.zst", true}, {"T2300-167.ROW", true},
      {"T300-012.row", false},  {"T300-012.ROW.gz", false}, {"../T300-012.ROW", false},
      {"T300/012.ROW", false},  {"T-012.ROW", false},       {"T300-.ROW", false},
      {"..", false},            {"", false},                {"T300-012.ROW/", false},
      {"X300-012.ROW", false},  {"T300-012.ROWx", false},   {"T300-012.ROW.zst.zst", false},
  };
  for (const Case& c : cases) EXPECT_EQ(log_name_ok(c.name), c.ok) << c.name;
}

class LogRoutes : public ::testing::Test {
 protected:
  // The later tests rely on these contents: 10 bytes in the plain log and 2 in the compressed one.
  void SetUp() override {
    write("T300-012.ROW", "0123456789");
    write("T300-011.ROW.zst", "zz");
    write("notes.txt", "not a log");
    // The directory and the link bear valid log names, so the name check alone would let them
    // through; the file type has to rule them out.
    mkdir("T300-013.ROW", 0755);
    ASSERT_EQ(symlink("/etc/passwd", "T300-014.ROW"), 0);
    http_routes_setup(10, dir_.path().c_str());
  }
  void write(const char* name, const char* text) { std::ofstream(dir_.file(name)) << text; }
  // Any descriptor in the reply is recorded for TearDown, so a test must not close it itself.
  HTTP_REPLY get(const char* path, const char* range = nullptr, const char* method = "GET") {
    HTTP_REPLY r;
    http_route({method, path, range, nullptr, nullptr, nullptr}, &r);
    if (r.fd >= 0) fds_.push_back(r.fd);
    return r;
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  ScratchDir dir_;
  std::vector<int> fds_;
};

TEST_F(LogRoutes, ListsOnlyLogFiles) {
  const HTTP_REPLY r = get("/logs");
  ASSERT_EQ(r.status, 200);
  const std::string body(r.text, r.text_len);
  EXPECT_NE(body.find("{\"name\":\"T300-011.ROW.zst\",\"size\":2,"), std::string::npos) << body;
  EXPECT_NE(body.find("\"compressed\":true"), std::string::npos) << body;
  EXPECT_NE(body.find("{\"name\":\"T300-012.ROW\",\"size\":10,"), std::string::npos) << body;
  EXPECT_EQ(body.find("notes.txt"), std::string::npos) << body;
  EXPECT_EQ(body.find("T300-013"), std::string::npos) << "a directory: " << body;
  EXPECT_EQ(body.find("T300-014"), std::string::npos) << "a link: " << body;
  // Means something only because both names were found above: a missing T300-012 would give npos
  // and pass as greater.
  EXPECT_LT(body.find("T300-011"), body.find("T300-012")) << "sorted by name";
}

TEST_F(LogRoutes, ServesListedFilesWithRanges) {
  struct Case {
    const char* name;
    const char* path;
    const char* range;
    int status;
    off_t offset, length;
    const char* content_range;
  };
  // With 10 bytes, "bytes=4-" leaves 6, and the header names the last byte, 9, not the length. A
  // range not understood is ignored and the whole file sent with 200.
  const Case cases[] = {
      {"whole file", "/logs/T300-012.ROW", nullptr, 200, 0, 10, ""},
      {"resumed", "/logs/T300-012.ROW", "bytes=4-", 206, 4, 6, "bytes 4-9/10"},
      {"past the end", "/logs/T300-012.ROW", "bytes=10-", 416, 0, 0, "bytes */10"},
      {"range not understood", "/logs/T300-012.ROW", "bytes=x", 200, 0, 10, ""},
      {"compressed", "/logs/T300-011.ROW.zst", nullptr, 200, 0, 2, ""},
  };
  for (const Case& c : cases) {
    const HTTP_REPLY r = get(c.path, c.range);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, kBodyFile) << c.name;
    // Holds for the 416 case too: its reply still carries an open file, with length 0.
    EXPECT_GE(r.fd, 0) << c.name;
    EXPECT_EQ(r.offset, c.offset) << c.name;
    EXPECT_EQ(r.length, c.length) << c.name;
    EXPECT_STREQ(r.content_range, c.content_range) << c.name;
  }
}

TEST_F(LogRoutes, AnythingElseIsNotFound) {
  const char* paths[] = {
      "/logs/notes.txt",        "/logs/../../etc/passwd", "/logs/..%2f..%2fetc%2fpasswd", "/logs/T300-013.ROW",
      "/logs/T300-014.ROW",     "/logs/T300-015.ROW",     "/logs//T300-012.ROW",           "/logs/T300-012.ROW/",
      "/logs/./T300-012.ROW",   "/logs/",                 "//",                            "/metricsx",
      "/logs/T300-012.ROW\n",   "/api/state/",             "/station.js/",                  "/index.html",
      "/web/station.js",
  };
  for (const char* p : paths) {
    const HTTP_REPLY r = get(p);
    EXPECT_EQ(r.status, 404) << p;
    // A refused path must not leave a descriptor behind in the reply.
    EXPECT_EQ(r.fd, -1) << p;
  }
}

TEST_F(LogRoutes, OnlyGetAndHead) {
  // Methods are matched by exact case, so "get" is refused like the empty string.
  const char* methods[] = {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "get", ""};
  for (const char* m : methods) EXPECT_EQ(get("/metrics", nullptr, m).status, 405) << m;
  EXPECT_EQ(get("/metrics", nullptr, "HEAD").status, 200);
  EXPECT_EQ(get("/api/state").status, 200);
  EXPECT_EQ(get("/events").body, kBodyEvents);
}

}  // namespace
