#pragma once
// Test helpers over REPORT: reports that start with a run of plain bytes, and
// streams of several reports, such as a run of table reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/report_text.h"
#include "report_stream.h"
#include "tools/decode_text.h"

namespace report_runs {

// A report of id `code` whose data begin with `bytes`.
inline REPORT report(uint8_t code, std::initializer_list<uint8_t> bytes) {
  REPORT r(code);
  for (uint8_t b : bytes) r.u8(b);
  return r;
}

// Ends any run of table reports, so the next table report gets its heading.
inline void end_heading_run() {
  char scratch[256];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
}

// The text shown for `reports` received one after another in one stream,
// after the end of any earlier run of table reports.
inline std::string run_text(std::initializer_list<REPORT> reports) {
  std::vector<uint8_t> stream;
  for (const REPORT& r : reports) {
    const std::vector<uint8_t> w = r.wire();
    stream.insert(stream.end(), w.begin(), w.end());
  }
  end_heading_run();
  return decode_text(stream);
}

inline std::string shown(const REPORT& r) { return run_text({r}); }

// One golden-text case: a report and the exact text it shows.
struct TEXT_CASE {
  const char* name;
  REPORT report;
  std::string text;
};

// Checks every case, naming the failing one.
inline void expect_texts(std::initializer_list<TEXT_CASE> cases) {
  for (const TEXT_CASE& c : cases) EXPECT_EQ(shown(c.report), c.text) << c.name;
}

}  // namespace report_runs
