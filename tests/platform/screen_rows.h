#pragma once
// Reading the screen model back as text, for tests of anything that writes
// to the console.

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

// The 80 bytes of screen row `row`.
inline std::string row_text(int row) {
  char buf[kScreenCols + 1];
  scr_row_text(row, buf);
  return buf;
}

// Screen row `row` without its trailing blanks.
inline std::string row_trim(int row) {
  std::string s = row_text(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Every screen row without its trailing blanks, row 1 at index 0.
inline std::vector<std::string> screen_trimmed() {
  std::vector<std::string> s;
  for (int r = 1; r <= scr_rows(); ++r) s.push_back(row_trim(r));
  return s;
}

// True when every cell of screen row `row` has attribute `attr`.
inline bool row_attr_is(int row, uint8_t attr) {
  for (int c = 1; c <= kScreenCols; ++c)
    if (scr_attr(c, row) != attr) return false;
  return true;
}

// Screen row `row` from column `first` on, in the glyphs a terminal shows,
// as UTF-8, without its trailing blanks; for screens drawn with the line and
// block characters.
inline std::string row_glyphs(int row, int first = 1) {
  std::string s;
  for (int c = first; c <= kScreenCols; ++c) s += cp437_utf8(scr_char(c, row));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Every screen row as row_glyphs gives it, row 1 at index 0.
inline std::vector<std::string> screen_glyphs() {
  std::vector<std::string> s;
  for (int r = 1; r <= scr_rows(); ++r) s.push_back(row_glyphs(r));
  return s;
}
