/*
 * Checks that shortest_text writes floats and doubles exactly as std::to_chars does. A table of
 * known values pins the expected text by hand, then generated families of values go through
 * mismatches, which compares our_text with library_text and must return zero. The generators start
 * from fixed seeds, so a failing value turns up again on the next run.
 */
#include "display/shortest_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// What the JSON lines have always carried: std::to_chars' shortest text,
// plain for zero and from 1e-6 below 1e15, the shorter form otherwise.
template <class T>
std::string library_text(T v) {
  char d[64];
  // Negative zero is not below zero, so it stays as it is, still compares equal to 0 and takes the
  // plain form; v keeps the sign, giving "-0".
  const T mag = v < 0 ? -v : v;
  // The bounds are rounded to T first, so 1e-6f meets its own limit and is written plain.
  const bool plain = mag == 0 || (mag >= static_cast<T>(1e-6) && mag < static_cast<T>(1e15));
  const auto r = plain ? std::to_chars(d, d + sizeof d, v, std::chars_format::fixed) : std::to_chars(d, d + sizeof d, v);
  return std::string(d, r.ptr);
}

template <class T>
std::string our_text(T v) {
  char d[kShortestTextSize];
  return std::string(d, shortest_text(v, d));
}

// Counts the values of `next` (finite ones only) whose text differs from
// the library's, naming the first few.
template <class T, class NEXT>
int mismatches(const char* family, int n, NEXT next) {
  int bad = 0;
  for (int i = 0; i < n; ++i) {
    const T v = next(i);
    // Random bits can form infinities or NaN; these are skipped but still use up one of the n
    // turns.
    if (!std::isfinite(v)) continue;
    const std::string ours = our_text(v), theirs = library_text(v);
    // Every difference raises bad, but only the first five are printed; hexfloat shows the exact
    // value.
    if (ours != theirs && ++bad <= 5) ADD_FAILURE() << family << ": " << std::hexfloat << v << " gives " << ours << ", not " << theirs;
  }
  return bad;
}

TEST(ShortestText, TextsOfTheReportsValues) {
  const struct {
    const char* name;
    float v;
    const char* text;
  } cases[] = {
      {"zero", 0.0f, "0"},
      {"negative zero", -0.0f, "-0"},
      {"a time of week", 100000.0f, "100000"},
      {"half a second", 99999.5f, "99999.5"},
      {"one decimal", 0.6f, "0.6"},
      {"the float nearest 3.6 is not it", 3.6000001f, "3.6000001"},
      {"negative velocity", -0.02f, "-0.02"},
      {"below a thousandth", 0.0001f, "0.0001"},
      {"the smallest plain magnitude", 1e-6f, "0.000001"},
      {"below it, an exponent", 1e-7f, "1e-07"},
      {"the last integer of the mantissa", 16777215.0f, "16777215"},
      {"past the mantissa's integers", 16777218.0f, "16777218"},
      {"the largest float", std::numeric_limits<float>::max(), "3.4028235e+38"},
      {"the smallest subnormal", std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(our_text(c.v), c.text) << c.name;
    EXPECT_EQ(our_text(c.v), library_text(c.v)) << c.name;
  }
}

TEST(ShortestText, FloatsAsTheLibraryWritesThem) {
  std::mt19937 rng(20261230);
  struct FAMILY {
    const char* name;
    int n;
    float (*make)(std::mt19937&, int);
  };
  // Around powers of two, i = 892 is 7 * 127 + 3 and gives 127 << 23, the bits of 1.0f; 889 to 895
  // cover three floats either side. Indices 0 to 2 wrap to NaN patterns, which mismatches skips.
  const FAMILY families[] = {
      {"random bits, both signs, subnormals among them", 60000,
       [](std::mt19937& r, int) { return std::bit_cast<float>(static_cast<uint32_t>(r())); }},
      {"few decimals", 30000,
       [](std::mt19937& r, int i) {
         const float v = static_cast<float>(r() % 10000000) / static_cast<float>(std::pow(10.0, i % 10));
         return i & 1 ? -v : v;
       }},
      // The bottom of every binade, where the float below is half as far,
      // and its neighbours.
      {"around powers of two", 256 * 7,
       [](std::mt19937&, int i) { return std::bit_cast<float>(static_cast<uint32_t>(((i / 7) << 23) + (i % 7) - 3)); }},
      // Floats with three bits of fraction, whose candidates can lie
      // exactly halfway between two floats.
      {"eighths near 2^20", 16384,
       [](std::mt19937&, int i) { return std::bit_cast<float>(0x49800000u + static_cast<uint32_t>(i)); }},
      {"integers", 10000, [](std::mt19937& r, int) { return static_cast<float>(r() % (1u << 25)); }},
  };
  for (const FAMILY& f : families) {
    // All families draw on one rng, so reordering them or changing a count changes the later
    // random values.
    EXPECT_EQ(mismatches<float>(f.name, f.n, [&](int i) { return f.make(rng, i); }), 0) << f.name;
  }
}

TEST(ShortestText, DoublesAsTheLibraryWritesThem) {
  std::mt19937_64 rng(20261230);
  EXPECT_EQ(mismatches<double>("random bits", 10000, [&](int) { return std::bit_cast<double>(rng()); }), 0);
  // The radians, 0 to 0.9999, are rounded as floats before the product widens to double.
  EXPECT_EQ(mismatches<double>("degrees from radians", 10000,
                               [&](int i) { return static_cast<float>(i) * 1e-4f * (180.0 / M_PI); }),
            0);
}

}  // namespace
