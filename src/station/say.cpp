#include "station/say.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

constexpr size_t kLineMax = 1024;
static bool journal = false;
static std::atomic<void (*)(SAY_LEVEL, const char*)> listener{nullptr};

void say_init() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  journal = stream && *stream;
}

void say_set_listener(void (*l)(SAY_LEVEL, const char*)) { listener.store(l); }

void say(SAY_LEVEL level, const char* fmt, ...) {
  char line[kLineMax];
  const int head = journal ? std::snprintf(line, sizeof line, "<%d>", static_cast<int>(level))
                           : std::snprintf(line, sizeof line, "rowastation: ");
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(line + head, sizeof line - head - 1, fmt, ap);
  va_end(ap);
  size_t len = head + (n < 0 ? 0 : static_cast<size_t>(n));
  if (len > sizeof line - 2) len = sizeof line - 2;
  // A name or a reason from outside never splits the message in two.
  for (size_t i = head; i < len; ++i)
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  line[len] = '\n';
  // One write per line: lines of the compressing thread never cut into it.
  if (write(STDERR_FILENO, line, len + 1) < 0) {
    // Nothing is left to tell a failure to.
  }
  line[len] = '\0';
  if (auto* l = listener.load()) l(level, line + head);
}
