#pragma once
// A fresh command window on the headless console for the dialog tests, and
// its rows read back as text.

#include <cstring>
#include <string>
#include <vector>

#include "console/windows.h"
#include "control/main_loop.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"

// Installs the headless front end and the program's wait loop with window
// state as at program start, sets up the screen and opens a command window,
// cursor on its header row.
inline void open_command_window() {
  headless_open();
  main_loop_install();
  windows_reset();
  initialize_screen();
  new_cmd_window();
}

// Appends `keys` to the headless key script.
inline void type(const std::string& keys) { headless_keys(keys.data(), static_cast<int>(keys.size())); }

// The screen rows below the command window's header line, trailing blanks
// cut, up to the last row with text.
inline std::vector<std::string> command_rows() {
  std::vector<std::string> rows;
  for (int r = 2; r <= kScreenRows; ++r) rows.push_back(row_trim(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
