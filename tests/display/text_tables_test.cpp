#include <gtest/gtest.h>

#include "display/text_tables.h"

namespace {

// The lookup gives the entry inside the table and the fallback from the
// first code past its end on, whatever the table's size.
TEST(TextTables, LookupStopsAtTheTableEnd) {
  struct {
    const char* name;
    const char* got;
    const char* want;
  } cases[] = {
      {"first entry", table_text(dyn_text, 0, "?"), "Unchanged"},
      {"last entry", table_text(dyn_text, 4, "?"), "Static"},
      {"one past", table_text(dyn_text, 5, "?"), "?"},
      {"far past", table_text(dyn_text, 0xFFFFFFFFu, "?"), "?"},
      {"empty entry", table_text(pos_fix_text, 1, "?"), ""},
      {"last of ten", table_text(st_baud_text_app, 9, "?"), "38400"},
      {"past ten", table_text(st_baud_text_app, 10, "?"), "?"},
      {"last of two", table_text(stopbit_text, 1, "?"), "2"},
      {"past two", table_text(stopbit_text, 2, "?"), "?"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.got, c.want) << c.name;
}

}  // namespace
