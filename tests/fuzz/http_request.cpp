// The station's HTTP routes against any request: the input is the method,
// the path, a Range header and a Last-Event-ID header, one a line. Whatever
// they hold, the answer is one of the routes' statuses, a file is served
// only when it is a log the listing holds, and a range stays inside it.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "monitor/event_buffer.h"
#include "monitor/http_routes.h"
#include "monitor/log_listing.h"
#include "monitor/station_state.h"
#include "monitor/wander.h"

namespace {

char dir[64];

// A log directory of two logs and a file beside them that is never served.
void make_dir() {
  std::strcpy(dir, "/tmp/rowa-fuzz-http-XXXXXX");
  fuzz_check(mkdtemp(dir) != nullptr, "scratch directory");
  const char* files[] = {"T300-012.ROW", "T300-013.ROW.zst", "secret"};
  for (const char* f : files) {
    const std::string path = std::string(dir) + "/" + f;
    FILE* out = std::fopen(path.c_str(), "w");
    fuzz_check(out != nullptr, "scratch file");
    std::fputs("0123456789", out);
    std::fclose(out);
  }
  http_routes_setup(10, dir);
  mon_reset("fuzz");
  events_reset(kEventLimits);
  wander_reset();
}

void remove_dir() {
  const char* files[] = {"T300-012.ROW", "T300-013.ROW.zst", "secret"};
  for (const char* f : files) unlink((std::string(dir) + "/" + f).c_str());
  rmdir(dir);
}

// The next line of the input, or null past its end.
const char* next_line(std::string* line, const uint8_t** p, const uint8_t* end) {
  if (*p > end) return nullptr;
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(*p, '\n', static_cast<size_t>(end - *p)));
  if (!nl) nl = end;
  line->assign(reinterpret_cast<const char*>(*p), static_cast<size_t>(nl - *p));
  *p = nl + 1;
  return line->c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!dir[0]) {
    make_dir();
    atexit(remove_dir);
  }
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  std::string method, path, range, last_id, window;
  HTTP_REQUEST req = {};
  req.method = next_line(&method, &p, end);
  if (!req.method) return 0;
  req.path = next_line(&path, &p, end);
  if (!req.path) req.path = "/";
  req.range = next_line(&range, &p, end);
  req.last_event_id = next_line(&last_id, &p, end);
  req.window = next_line(&window, &p, end);

  HTTP_REPLY r;
  http_route(req, &r);
  const bool read_only = std::strcmp(req.method, "GET") == 0 || std::strcmp(req.method, "HEAD") == 0;
  fuzz_check(read_only || r.status == 405, "a method that changes things is refused");
  fuzz_check(r.status == 200 || r.status == 206 || r.status == 400 || r.status == 404 || r.status == 405 ||
                 r.status == 416 || r.status == 503,
             "a status of the routes");
  if (r.body == kBodyFile) {
    fuzz_check(std::strncmp(req.path, "/logs/", 6) == 0 && log_name_ok(req.path + 6), "only a log's name is served");
    struct stat st;
    fuzz_check(fstat(r.fd, &st) == 0 && S_ISREG(st.st_mode), "a regular file");
    fuzz_check(r.offset >= 0 && r.length >= 0 && r.offset + r.length <= st.st_size, "the range is inside the file");
    char name[kLogNameMax + 8];
    std::snprintf(name, sizeof name, "%s", req.path + 6);
    const std::string expected = std::string(dir) + "/" + name;
    struct stat want;
    fuzz_check(stat(expected.c_str(), &want) == 0 && want.st_ino == st.st_ino, "the file named, in the log directory");
    close(r.fd);
  } else {
    fuzz_check(r.fd == -1, "no descriptor without a file");
  }
  if (r.body == kBodyText) fuzz_check(r.text != nullptr && std::strlen(r.text) == r.text_len, "whole text");

  // The range reader alone, against a size from the input.
  if (req.range) {
    const off_t sizes[] = {0, 1, 10, static_cast<off_t>(size) * 1000};
    for (off_t s : sizes) {
      off_t first, length;
      bool unsatisfiable;
      if (http_range(req.range, s, &first, &length, &unsatisfiable)) {
        fuzz_check(first >= 0 && length > 0 && first + length <= s, "a range inside the body");
      }
    }
  }
  if (req.last_event_id) {
    EVENT_KEY key;
    event_key_parse(req.last_event_id, &key);
  }
  return 0;
}
