#pragma once
// The keystroke processing on the dialog tests' console: also a transmit
// record and the reply counters it arms.

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/dialog_fixture.h"

class CommandConsole : public DialogTest {
 protected:
  void start() override {
    DialogTest::start();
    std::memset(&cmd, 0, sizeof cmd);
    std::memset(counters, 0, sizeof counters);
  }

  // A clean start for one row of a cases[] table.
  void fresh() {
    stop();
    start();
  }

  static void type(const std::string& keys) { headless_keys(keys.data(), static_cast<int>(keys.size())); }

  // Screen row `r` without its trailing blanks.
  static std::string row(int r) { return row_trim(r); }

  // The first row that begins with `prefix`, or "" when none does.
  static std::string row_starting(const std::string& prefix) {
    for (const auto& r : rows())
      if (r.rfind(prefix, 0) == 0) return r;
    return "";
  }

  // The reply indexes whose counter is not 0, as "0x46=1 0x4B=1".
  std::string armed() const {
    std::string s;
    char item[24];
    for (int i = 0; i < kReplyCount; ++i) {
      if (counters[i] == 0) continue;
      snprintf(item, sizeof item, "%s0x%X=%d", s.empty() ? "" : " ", i, counters[i]);
      s += item;
    }
    return s;
  }

  ROWAPKT cmd;
  int16_t counters[kReplyCount];
};
