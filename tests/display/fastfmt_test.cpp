/*
 * Checks fast_vsnprintf against the C library's vsnprintf by giving both the same format,
 * arguments and room. The variadic wrappers fast and libc each start a va_list and pass it to
 * formatted, which joins the returned length and the stored text into one string. Comparing these
 * strings checks both at once, and also works for NaN and -0.0, where comparing numbers would
 * mislead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "display/fastfmt.h"

namespace {

// The length and the stored text of one formatted write, as one string.
std::string formatted(int (*fn)(char*, size_t, const char*, va_list), size_t room, const char* fmt, va_list ap) {
  // Every room passed in must be at most 600. The longest text, 1e300 with "%.3f", takes 305
  // characters.
  char buf[600];
  const int n = fn(buf, room, fmt, ap);
  // With room 0 nothing is stored, so buf is still uninitialised and strlen must not read it.
  return std::to_string(n) + ":" + std::string(buf, room ? std::strlen(buf) : 0);
}

std::string fast(size_t room, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = formatted(fast_vsnprintf, room, fmt, ap);
  va_end(ap);
  return s;
}

std::string libc(size_t room, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = formatted(vsnprintf, room, fmt, ap);
  va_end(ap);
  return s;
}

TEST(FastFormat, FloatingPointMatchesTheCLibrary) {
  const char* formats[] = {"%f", "%.0f", "%.1f", "%10.3f", "%-10.3f|", "%+8.2f", "% .4f", "%08.2f", "%012.5f",
                           "%.9f", "%e", "%.3e", "%12.4E", "%g", "%.3g", "%10g", "%G", "%.0g", "%F", "%5.1f%%",
                           "% -12g|", "%15g", "%16.14f", "%09.6f", "%08.5f", "%15.0f", "%05.2f"};
  const double inf = std::numeric_limits<double>::infinity();
  // 0.5, 1.5 and 2.5 are exact ties under "%.0f" and round to even: 0, 2, 2. 59.996 carries into
  // 60.00 with two decimals.
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 0.125, 59.996, 57.29578, 47.3721998, -122.0839,
                           6378137.0, 1e-7, 123456789.987654, 1e15, -1e-300, 9.9999995, 0.0005, inf, -inf,
                           std::nan("")};
  for (const char* f : formats) {
    for (double v : values) {
      EXPECT_EQ(fast(600, f, v), libc(600, f, v)) << f << " with " << v;
    }
  }
}

TEST(FastFormat, RandomFloatsMatchTheCLibrary) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-12, 12), prec(0, 9);
  for (int i = 0; i < 20000; ++i) {
    const double v = mant(rng) * std::pow(10.0, expo(rng));
    const float fv = static_cast<float>(v);  // floats are what most reports carry
    char f[16];
    // The doubled percent sign leaves one in the result: precision 3 builds "%12.3f".
    snprintf(f, sizeof f, "%%12.%df", prec(rng));
    ASSERT_EQ(fast(600, f, v), libc(600, f, v)) << f << " with " << v;
    ASSERT_EQ(fast(600, f, static_cast<double>(fv)), libc(600, f, static_cast<double>(fv))) << f << " with " << fv;
  }
}

// Values at and next to halfway between two results of each precision, where
// the digits must come out as the exact conversion rounds them.
TEST(FastFormat, FixedPointRoundingNearHalfwayMatchesTheCLibrary) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<long long> whole(0, 99999999);
  for (int prec = 0; prec <= 10; ++prec) {
    char f[16];
    snprintf(f, sizeof f, "%%.%df", prec);
    for (int i = 0; i < 2000; ++i) {
      // With whole 12 and precision 2 this is 0.125, an exact tie that prints as 0.12. Most other
      // quotients have no exact double, so the stored value lies slightly to one side and decides
      // the rounding.
      const double half = (static_cast<double>(whole(rng)) + 0.5) / std::pow(10.0, prec);
      for (double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), -half,
                       static_cast<double>(static_cast<float>(half))}) {
        ASSERT_EQ(fast(600, f, v), libc(600, f, v)) << f << " with " << v;
      }
    }
  }
  for (double v : {0.125, 2.675, 1.005, 4503599627370495.5, 4503599627370497.0, 1e-300, 999999.9999999995}) {
    EXPECT_EQ(fast(600, "%.2f|%.0f|%.9f", v, v, v), libc(600, "%.2f|%.0f|%.9f", v, v, v)) << v;
  }
}

TEST(FastFormat, IntegersStringsAndCharsMatchTheCLibrary) {
  const char* formats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%6.3d", "%.0d", "%u", "%x",
                           "%X", "%02X", "%2X", "%o", "%8.4x", "%hd", "%hhd", "%hu", "%hhu", "% -12d|", "%15d"};
  // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
  const int values[] = {0, 1, -1, 7, 42, -42, 255, 256, 32767, -32768, 65535, 2147483647, -2147483647 - 1};
  for (const char* f : formats) {
    for (int v : values) EXPECT_EQ(fast(600, f, v), libc(600, f, v)) << f << " with " << v;
  }
  EXPECT_EQ(fast(600, "%ld|%lu|%lld|%lx|%08lX|%6lu", -5L, 5UL, -1LL << 40, 0xABCDEFUL, 0xBEEFUL, 77UL),
            libc(600, "%ld|%lu|%lld|%lx|%08lX|%6lu", -5L, 5UL, -1LL << 40, 0xABCDEFUL, 0xBEEFUL, 77UL));
  EXPECT_EQ(fast(600, "[%s|%8s|%-8s|%.2s|%c|%3c]", "abc", "abc", "abc", "abc", 'x', 'y'),
            libc(600, "[%s|%8s|%-8s|%.2s|%c|%3c]", "abc", "abc", "abc", "abc", 'x', 'y'));
  // Each star takes an int argument ahead of the value, so 6, 12 prints 12 in a field of six.
  EXPECT_EQ(fast(600, "%*d|%-*d|%.*f", 6, 12, 6, 12, 2, 3.14159), libc(600, "%*d|%-*d|%.*f", 6, 12, 6, 12, 2, 3.14159));
  EXPECT_EQ(fast(600, "\n%2Xh deg\xF8 100%%", 0x8F), libc(600, "\n%2Xh deg\xF8 100%%", 0x8F));
}

TEST(FastFormat, OtherConversionsFallBackToTheCLibrary) {
  EXPECT_EQ(fast(600, "%#x %p", 255, nullptr), libc(600, "%#x %p", 255, nullptr));
  // A long double has to be fetched from the va_list as its own type, not as a double.
  EXPECT_EQ(fast(600, "%Lf", 1.25L), libc(600, "%Lf", 1.25L));
  EXPECT_EQ(fast(600, "%.3f", 1e300), libc(600, "%.3f", 1e300));
}

TEST(FastFormat, CutsLikeSnprintf) {
  // The whole text, "ab123cd4.50", has 11 characters and needs room 12, so each room here cuts it.
  // Room 5 gives "11:ab12".
  for (size_t room : {0, 1, 2, 5, 9, 10, 11}) {
    EXPECT_EQ(fast(room, "ab%dcd%.2f", 123, 4.5), libc(room, "ab%dcd%.2f", 123, 4.5)) << room;
  }
}

}  // namespace
