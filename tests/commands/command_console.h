#pragma once
// The keystroke commands on the headless console: a fresh command window,
// scripted keys, a transmit record and reply counters, and the screen read
// back as text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/rowa_cmd.h"
#include "console/prompts.h"
#include "console/rowa_utl.h"
#include "control/rowaterm.h"
#include "platform/headless.h"
#include "platform/screen.h"

class CommandConsole : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A clean start for one row of a cases[] table.
  void fresh() {
    headless_open();
    initialize_screen();
    new_cmd_window();
    set_cmd_esc(0);
    num_replies = 1;
    std::memset(&cmd, 0, sizeof cmd);
    std::memset(counters, 0, sizeof counters);
  }

  static void type(const std::string& keys) { headless_keys(keys.data(), static_cast<int>(keys.size())); }

  // Screen row `row` without its trailing blanks.
  static std::string row(int r) {
    char buf[kScreenCols + 1];
    scr_row_text(r, buf);
    std::string s(buf);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // Every row of the screen, one per line, for failure messages.
  static std::string screen() {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += row(r) + "\n";
    return all;
  }

  // The first row that begins with `prefix`, or "" when none does.
  static std::string row_starting(const std::string& prefix) {
    for (int r = 1; r <= kScreenRows; ++r)
      if (row(r).rfind(prefix, 0) == 0) return row(r);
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
