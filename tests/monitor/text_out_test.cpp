// The text writer of the network views: numbers that read back as they
// were, ages as the fixed three decimals the documents always had, strings
// escaped, and a document that does not fit marked rather than cut quietly.

#include "monitor/text_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// A double in seventeen digits takes at most 24 characters, with sign, point and exponent, so 64
// bytes leave room and an overflow here is a failure.
std::string written(void (*write)(TEXT_OUT*, double), double v) {
  char buf[64];
  TEXT_OUT out = text_out(buf, sizeof buf);
  write(&out, v);
  EXPECT_FALSE(out.overflow);
  return std::string(buf, out.len);
}

void number(TEXT_OUT* out, double v) { out_number(out, v); }

TEST(TextOut, NumbersReadBackAsTheSameDouble) {
  const struct {
    const char* name;
    double v;
  } cases[] = {
      {"zero", 0.0},
      {"negative zero", -0.0},
      {"a whole number", 2399},
      {"a large whole number", 300000},
      {"a float's exact value", static_cast<double>(1.7f)},
      {"a latitude", 46.948005354472571},
      {"a negative longitude", -122.41941550000001},
      {"tiny", 9.9999997473787516e-06},
      {"subnormal", 4.9406564584124654e-324},
      {"largest", std::numeric_limits<double>::max()},
      {"a third", 1.0 / 3.0},
  };
  for (const auto& c : cases) {
    const std::string text = written(number, c.v);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end check proves that the whole
    // text is one number.
    EXPECT_EQ(*end, '\0') << c.name << ": " << text;
    EXPECT_EQ(back, c.v) << c.name << ": " << text;
    // 0.0 == -0.0 is true, so the comparison above cannot see a lost minus sign on zero.
    EXPECT_EQ(std::signbit(back), std::signbit(c.v)) << c.name << ": " << text;
    // No longer than the seventeen digits that always suffice.
    char longest[64];
    std::snprintf(longest, sizeof longest, "%.17g", c.v);
    EXPECT_LE(text.size(), std::string(longest).size()) << c.name << ": " << text;
  }
}

TEST(TextOut, NumbersJsonCannotCarryAreNull) {
  const double cases[] = {NAN, -NAN, INFINITY, -INFINITY};
  for (double v : cases) EXPECT_EQ(written(number, v), "null") << v;
}

TEST(TextOut, MillisecondsAsPrintfGivesTheirSeconds) {
  // The values lie around the changes in digit count, where padding matters: 9 must give 0.009 and
  // 10 must give 0.010. The last is the largest uint32_t, 4294967.295 s.
  const uint32_t cases[] = {0, 1, 9, 10, 99, 100, 999, 1000, 1001, 12345, 59999, 86400000, 4294967295u};
  for (uint32_t ms : cases) {
    char want[32];
    std::snprintf(want, sizeof want, "%.3f", ms / 1000.0);
    char buf[32];
    TEXT_OUT out = text_out(buf, sizeof buf);
    out_millis(&out, ms);
    EXPECT_EQ(std::string(buf, out.len), want) << ms;
  }
}

TEST(TextOut, CountsInDecimal) {
  // 4294967296 is the first value that needs more than 32 bits, and the last is the largest of 64
  // bits, with 20 digits.
  const unsigned long long cases[] = {0, 7, 10, 4294967296ULL, 18446744073709551615ULL};
  for (unsigned long long v : cases) {
    char buf[32];
    TEXT_OUT out = text_out(buf, sizeof buf);
    out_uint(&out, v);
    EXPECT_EQ(std::string(buf, out.len), std::to_string(v));
  }
}

TEST(TextOut, JsonCharsEscapedWhereverTheyStand) {
  const struct {
    const char* name;
    const char* in;
    const char* want;
  } cases[] = {
      {"plain", "roof", "roof"},
      {"empty", "", ""},
      {"quote first", "\"a", "\\\"a"},
      {"backslash last", "a\\", "a\\\\"},
      {"control between", "a\x01z", "a\\u0001z"},
      {"line feed and tab", "\n\t", "\\u000a\\u0009"},
      {"high bytes kept", "S\xc3\xbcr", "S\xc3\xbcr"},
      {"every kind", "x\"y\\z\x1f", "x\\\"y\\\\z\\u001f"},
  };
  for (const auto& c : cases) {
    char buf[64];
    TEXT_OUT out = text_out(buf, sizeof buf);
    out_json_chars(&out, c.in);
    EXPECT_EQ(std::string(buf, out.len), c.want) << c.name;
  }
}

TEST(TextOut, WhatDoesNotFitMarksTheWriter) {
  // The capacity includes the closing zero byte: 0.125 has five characters, so it fits in 6 and
  // not in 5. 1500 ms is written as 1.500, also five characters.
  const struct {
    const char* name;
    void (*write)(TEXT_OUT*);
    size_t cap;
    bool overflow;
  } cases[] = {
      {"a number that fits", [](TEXT_OUT* o) { out_number(o, 0.125); }, 6, false},
      {"a number one byte over", [](TEXT_OUT* o) { out_number(o, 0.125); }, 5, true},
      {"an age that fits", [](TEXT_OUT* o) { out_millis(o, 1500); }, 6, false},
      {"an age cut", [](TEXT_OUT* o) { out_millis(o, 1500); }, 4, true},
      {"a count cut", [](TEXT_OUT* o) { out_uint(o, 123456); }, 3, true},
      {"a constant cut", [](TEXT_OUT* o) { out_lit(o, "false"); }, 5, true},
  };
  for (const auto& c : cases) {
    char buf[16];
    TEXT_OUT out = text_out(buf, c.cap);
    c.write(&out);
    EXPECT_EQ(out.overflow, c.overflow) << c.name;
    // Even after an overflow the buffer holds a terminated string within the capacity, so reading
    // buf[out.len] stays in bounds.
    EXPECT_LT(out.len, c.cap) << c.name;
    EXPECT_EQ(buf[out.len], '\0') << c.name;
  }
}

}  // namespace
