/*
 * Checks how panel_text and raw_text break text into lines. Both write to a TEXT_SINK whose
 * functions record into the shared `lines`, which the helpers panel and raw reset before each run
 * and return afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/panel_text.h"

namespace {

// Records the text as lines, as a console would show them from a fresh one.
std::vector<std::string> lines;

void brk() { lines.emplace_back(); }
// Opens the first line on demand, so text without a leading feed needs no break and empty text
// leaves no lines at all.
void put(uint8_t c) {
  if (lines.empty()) lines.emplace_back();
  lines.back() += static_cast<char>(c);
}
void text(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) put(static_cast<uint8_t>(s[i]));
}
const TEXT_SINK sink = {brk, put, text};

// Works on a NUL-terminated copy, since panel_text is given a writable buffer.
std::vector<std::string> panel(const std::string& text) {
  lines.clear();
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  panel_text(buf.data(), &sink);
  return lines;
}

TEST(PanelText, LineRules) {
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> out;
  } cases[] = {
      {"leading feed makes no empty line", "\nA\nB", {"A", "B"}},
      {"no leading feed", "A\nB", {"A", "B"}},
      {"double feed makes an empty line", "\nA\n\nB", {"A", "", "B"}},
      {"trailing feed makes nothing", "\nA\n", {"A"}},
      {"empty text prints nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(panel(c.text), c.out) << c.name;
}

// Bytes copied from a packet come as marked pairs and reach the sink as the
// byte they stand for, without a line break.
TEST(PanelText, MarkedBytesAreGlyphsOnTheLine) {
  // Pairs are read from the left: in mark, mark, n the first two give one mark and the n stays a
  // letter. In the expected text a "\n" inside a line is a byte that went through put, as a break
  // would start a new element.
  const std::string mark(1, static_cast<char>(kGlyphMark));
  const std::string lf = mark + static_cast<char>(kMarkedLineFeed);
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> out;
  } cases[] = {
      {"marked line feed", "\nA" + lf + "B", {"A\nB"}},
      {"marked line feeds in a row", "\n" + lf + lf + lf, {"\n\n\n"}},
      {"marked mark", "\nA" + mark + mark + "n", {"A" + mark + "n"}},
      {"marked line feed beside real line ends", "\nA" + lf + "\n" + lf + "B\nC", {"A\n", "\nB", "C"}},
      {"mark cut at the end of the text", "\nA" + mark, {"A" + mark}},
      {"mark cut at the end of a line", "\nA" + mark + "\nB", {"A" + mark, "B"}},
      {"mark before another byte", "\n" + mark + "[2J", {mark + "[2J"}},
  };
  for (const auto& c : cases) EXPECT_EQ(panel(c.text), c.out) << c.name;
}

std::vector<std::string> raw(const std::string& in, int16_t start_count = 0) {
  lines.assign(1, "");  // the cursor sits on an empty line
  int16_t count = start_count;
  // The count must live across the calls, as raw_text sees one byte at a time.
  for (unsigned char b : in) raw_text(b, &count, &sink);
  return lines;
}

// Control bytes show as the byte plus 0x40: 01, 1B and 00 become A, [ and @. The explicit length 3
// keeps the NUL in the string.
TEST(RawText, LineRules) {
  struct {
    const char* name;
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"CR LF breaks once", "AB\r\nCD", {"AB", "CD"}},
      {"control bytes as letters", std::string("\x01\x1b\x00", 3), {"A[@"}},
      {"dollar breaks even an empty line", "$GPGGA", {"", "$GPGGA"}},
      {"NMEA sentences get an empty line between", "$A\r\n$B\r\n", {"", "$A", "", "$B", ""}},
      {"greater-than starts a line", "x>y", {"x", ">y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(raw(c.in), c.out) << c.name;
}

TEST(RawText, LongRunsBreakAt76) {
  // From a count of 0 the first line takes 75 characters and the next 76, which leaves 49 of the
  // 200.
  const std::vector<std::string> out = raw(std::string(200, 'x'));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].size(), 75u);
  EXPECT_EQ(out[1].size(), 76u);
  EXPECT_EQ(out[2].size(), 49u);
}

}  // namespace
