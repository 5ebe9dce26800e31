/*
 * Checks the mapping from code page 437 bytes to Unicode and back, and its UTF-8 encoding. A table
 * of known glyphs fixes some code points, and loops over the byte range check rules that hold for
 * the whole table. The UTF-8 output is read back by a small decoder here, then compared with fixed
 * bytes so that the result does not rest on that decoder alone.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Decodes one UTF-8 sequence of 1 to 3 bytes; 0xFFFFFFFF when malformed.
uint32_t decode_utf8(const char* s, int n) {
  // The cast matters where char is signed: 0xC2 would otherwise be negative and pass the test for
  // a single byte below 0x80.
  const auto b = [s](int i) { return static_cast<uint8_t>(s[i]); };
  if (n == 1 && b(0) < 0x80) return b(0);
  if (n == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
    return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  if (n == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
    return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  // Cannot be mistaken for a decoded value, as three bytes carry 16 bits and give at most 0xFFFF.
  return 0xFFFFFFFF;
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    const char* name;
    uint8_t byte;
    uint32_t code_point;
  } cases[] = {
      {"smiley", 0x01, 0x263A},     {"bullet", 0x07, 0x2022},        {"inverse circle", 0x0A, 0x25D9},
      {"note", 0x0D, 0x266A},       {"left arrow", 0x1B, 0x2190},    {"down triangle", 0x1F, 0x25BC},
      {"space", 0x20, 0x0020},      {"letter A", 0x41, 0x0041},      {"tilde", 0x7E, 0x007E},
      {"house", 0x7F, 0x2302},      {"C cedilla", 0x80, 0x00C7},     {"e acute", 0x82, 0x00E9},
      {"peseta", 0x9E, 0x20A7},     {"light shade", 0xB0, 0x2591},   {"box vertical", 0xB3, 0x2502},
      {"box double corner", 0xC9, 0x2554}, {"full block", 0xDB, 0x2588}, {"sharp s", 0xE1, 0x00DF},
      {"mu", 0xE6, 0x00B5},         {"degree", 0xF8, 0x00B0},        {"square", 0xFE, 0x25A0},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_unicode(c.byte), c.code_point) << c.name;
}

TEST(Cp437, NoByteShowsAsAControlCode) {
  for (int b = 0; b < 256; ++b) {
    const uint32_t cp = cp437_unicode(static_cast<uint8_t>(b));
    EXPECT_GE(cp, 0x20u) << "byte " << b;
    EXPECT_NE(cp, 0x7Fu) << "byte " << b;
    EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "byte " << b << " maps to a C1 control";
  }
}

TEST(Cp437, DistinctGlyphsApartFromTheBlanks) {
  std::set<uint32_t> seen;
  // Byte 0 is left out, so it may share its glyph with another byte; insert() reports false for a
  // code point already seen.
  for (int b = 1; b < 256; ++b)
    EXPECT_TRUE(seen.insert(cp437_unicode(static_cast<uint8_t>(b))).second) << "byte " << b;
}

TEST(Cp437, Utf8EncodingMatchesTheCodePoint) {
  for (int b = 0; b < 256; ++b) {
    char out[4] = {};
    const int n = cp437_to_utf8(static_cast<uint8_t>(b), out);
    // The length is asserted first because it decides how many bytes of the buffer are read below.
    ASSERT_GE(n, 1) << "byte " << b;
    ASSERT_LE(n, 3) << "byte " << b;
    EXPECT_EQ(decode_utf8(out, n), cp437_unicode(static_cast<uint8_t>(b))) << "byte " << b;
    // The left string is built up to its first zero byte, so cp437_utf8 must end its text right
    // after the same n bytes.
    EXPECT_EQ(std::string(cp437_utf8(static_cast<uint8_t>(b))), std::string(out, n)) << "byte " << b;
  }
}

TEST(Cp437, Utf8GoldenBytes) {
  char out[4] = {};
  ASSERT_EQ(cp437_to_utf8(0xF8, out), 2);
  EXPECT_EQ(std::string(out, 2), "\xC2\xB0");  // U+00B0 degree sign
  ASSERT_EQ(cp437_to_utf8(0x01, out), 3);
  EXPECT_EQ(std::string(out, 3), "\xE2\x98\xBA");  // U+263A smiley
  ASSERT_EQ(cp437_to_utf8('A', out), 1);
  EXPECT_EQ(out[0], 'A');
}

TEST(Cp437, FromUnicodeRoundTripsPrintableBytes) {
  for (int b = 0x20; b < 256; ++b) {
    // 0x7F has a glyph but is not accepted back; the table below expects -1 for it.
    if (b == 0x7F) continue;
    EXPECT_EQ(cp437_from_unicode(cp437_unicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  struct Case {
    const char* name;
    uint32_t cp;
  } refused[] = {{"NUL", 0x00}, {"line feed", 0x0A}, {"DEL", 0x7F}, {"smiley glyph of 0x01", 0x263A},
                 {"house glyph of 0x7F", 0x2302}, {"CJK", 0x4E00}, {"C1 control", 0x85}};
  for (const auto& c : refused) EXPECT_EQ(cp437_from_unicode(c.cp), -1) << c.name;
}

}  // namespace
