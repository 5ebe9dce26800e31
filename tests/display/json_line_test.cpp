/*
 * Checks the writer of one-line JSON objects and the conversion of GPS times to ISO UTC text. Each
 * writer test starts a line with json_begin, adds members and ends it through line_text, then
 * compares either the text itself or what the nlohmann parser reads back. The time tests hold
 * gps_to_iso_utc against fixed strings and against gmtime_r.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "display/json_line.h"

using nlohmann::json;

namespace {

// Call it once per json_begin, after the last member. `offset` appears only in the error object
// that replaces a line grown too long.
std::string line_text(JSON_LINE* line, long long offset = 0) {
  json_end(line, offset);
  return std::string(line->buf, line->len);
}

TEST(JsonLine, EveryByteOfReceivedTextGivesValidJson) {
  static JSON_LINE line;
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  json_begin(&line);
  json_cp437(&line, "raw", all, sizeof all);
  const std::string text = line_text(&line);
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one object, one line";
  // Parsing undoes the escapes, so position i holds byte i for the control bytes. Later glyphs can
  // take several UTF-8 bytes and are searched for instead.
  const std::string raw = json::parse(text)["raw"];
  // Control bytes are escapes of themselves; the rest are their glyphs.
  for (int i = 0; i < 0x20; ++i) EXPECT_EQ(static_cast<uint8_t>(raw[i]), i);
  EXPECT_EQ(raw.substr(0x20, 3), " !\"");
  EXPECT_NE(raw.find("\\"), std::string::npos);
  EXPECT_NE(raw.find("\u00B0"), std::string::npos) << "0xF8, the degree sign";
}

TEST(JsonLine, FileNamesKeepValidUtf8AndReplaceTheRest) {
  static JSON_LINE line;
  struct {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"ascii", "log/T123-045.ROW", "log/T123-045.ROW"},
      {"utf-8", "Z\xC3\xBCrich.row", "Z\u00FCrich.row"},
      {"latin-1 byte", "Z\xFCrich.row", "Z\uFFFDrich.row"},
      {"cut sequence", "a\xE2\x82", "a\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"quote and tab", "a\"b\tc", "a\"b\tc"},
  };
  // Bad input gives one U+FFFD per byte: the cut E2 82 becomes two, the surrogate ED A0 80 three.
  for (const auto& c : cases) {
    json_begin(&line);
    json_utf8(&line, "file", c.in);
    EXPECT_EQ(json::parse(line_text(&line))["file"], c.out) << c.name;
  }
}

TEST(JsonLine, ArraysObjectsAndNumbers) {
  static JSON_LINE line;
  json_begin(&line);
  json_int(&line, "offset", -5);
  json_uint(&line, "big", 18446744073709551615ull);
  json_array(&line, "list");
  // List elements have no name, hence nullptr. The two json_close calls below end the object
  // first, then the list.
  json_float(&line, nullptr, 0.1f);
  json_double(&line, nullptr, 1e300);
  json_object(&line, nullptr);
  json_bool(&line, "ok", true);
  json_close(&line);
  json_close(&line);
  json_str(&line, "text", "a\\b");
  EXPECT_EQ(line_text(&line),
            "{\"offset\":-5,\"big\":18446744073709551615,\"list\":[0.1,1e+300,{\"ok\":true}],\"text\":\"a\\\\b\"}\n");
}

// Names are escaped like any text and bytes above 0x7F are left out of
// them, first member or not.
TEST(JsonLine, MemberNamesAreEscaped) {
  struct {
    const char* name;
    const char* key;
    const char* out;  // the object with members 1 and 2 both named `key`
  } cases[] = {
      {"plain", "sv_prn", R"({"sv_prn":1,"sv_prn":2})"},
      {"empty", "", R"({"":1,"":2})"},
      {"quote and backslash", "a\"b\\c", R"({"a\"b\\c":1,"a\"b\\c":2})"},
      {"control bytes", "t\tn\n\x01\x7f", R"({"t\tn\n\u0001\u007f":1,"t\tn\n\u0001\u007f":2})"},
      {"high bytes left out", "d\xc3\xa9g", R"({"dg":1,"dg":2})"},
  };
  static JSON_LINE line;
  for (const auto& c : cases) {
    json_begin(&line);
    json_uint(&line, c.key, 1);
    json_uint(&line, c.key, 2);
    // Compared as text, because a parser would merge two members of the same name.
    EXPECT_EQ(line_text(&line), std::string(c.out) + "\n") << c.name;
  }
}

TEST(JsonLine, AnObjectThatDoesNotFitBecomesAnErrorObject) {
  static JSON_LINE line;
  static uint8_t big[kJsonLineSize];
  for (uint8_t& b : big) b = 0x01;  // six bytes each once escaped
  json_begin(&line);
  json_cp437(&line, "raw", big, sizeof big);
  // The line has already overflowed and this list is never closed; json_end still has to give one
  // complete object.
  json_array(&line, "left open");
  EXPECT_EQ(line_text(&line, 1234), "{\"offset\":1234,\"error\":\"too long\"}\n");
}

TEST(JsonLine, UtcOfGpsTimes) {
  struct {
    int week;
    double tow, offset;
    const char* utc;  // nullptr: not a valid time
  } cases[] = {
      {0, 0.0, 0.0, "1980-01-06T00:00:00.000Z"},
      {2000, 90061.5, 18.0, "2018-05-07T01:00:43.500Z"},
      // Rounded to the millisecond, carrying into the seconds.
      {2000, 17.9994, 18.0, "2018-05-05T23:59:59.999Z"},
      {2000, 17.9996, 18.0, "2018-05-06T00:00:00.000Z"},
      // Every field padded with its zeros, and the last week a report can give.
      {2300, 345600.05, 18.0, "2024-02-07T23:59:42.050Z"},
      {32767, 604799.0, 0.0, "2608-01-09T23:59:59.000Z"},
      {-1, 0.0, 0.0, nullptr},
      {2000, 604800.0, 0.0, nullptr},
      {2000, -0.5, 0.0, nullptr},
      {2000, 0.0, 1e9, nullptr},
  };
  for (const auto& c : cases) {
    char iso[40] = "";
    // Time of week 90061.5 is one day and 01:01:01.5; less 18 s that reads 01:00:43.500. A time of
    // 17.9994 lands 0.6 ms before midnight and rounds to 23:59:59.999, while 17.9996 lands 0.4 ms
    // before and rounds to midnight.
    const bool ok = gps_to_iso_utc(c.week, c.tow, c.offset, iso, sizeof iso);
    EXPECT_EQ(ok, c.utc != nullptr) << c.week << " " << c.tow;
    if (c.utc) {
      EXPECT_STREQ(iso, c.utc);
    }
  }
}

// The C library's calendar, for the times of every day from 1980 past
// 2100 (the leap day of 2000 and the day 2100 has not among them) and for
// random ones.
TEST(JsonLine, UtcOfGpsTimesIsTheCLibrarysCalendar) {
  const auto library_utc = [](int week, double tow, double offset) {
    // 315964800 is the Unix time of 1980-01-06, where week 0 starts. Rounding comes before the
    // split into seconds and milliseconds, so a carry reaches the seconds.
    const long long ms = std::llround((315964800.0 + week * 604800.0 + tow - offset) * 1000.0);
    const time_t secs = static_cast<time_t>(ms / 1000);
    tm t;
    gmtime_r(&secs, &t);
    char s[64];
    snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
    return std::string(s);
  };
  std::mt19937 rng(7);
  int bad = 0;
  const auto check = [&](int week, double tow, double offset) {
    char iso[40] = "";
    const bool ok = gps_to_iso_utc(week, tow, offset, iso, sizeof iso);
    const std::string want = library_utc(week, tow, offset);
    // Counts every mismatch but prints only the first five.
    if ((!ok || iso != want) && ++bad <= 5) ADD_FAILURE() << week << " " << tow << " " << offset << ": " << iso << ", not " << want;
  };
  // A day's first millisecond and, on the next, the last.
  for (int day = 0; day < 6600 * 7; ++day) {
    // Even days give 18 s less an offset of 18 s, which is midnight. The 6600 weeks reach into
    // 2106.
    check(day / 7, day % 7 * 86400.0 + (day & 1 ? 86399.999 : 18.0), day & 1 ? 0.0 : 18.0);
  }
  for (int i = 0; i < 5000; ++i) {
    // One week in ten comes from the whole non-negative int range, which gives years of more than
    // four digits.
    const int week = i % 10 ? static_cast<int>(rng() % 5000) : static_cast<int>(rng() >> 1);
    check(week, std::uniform_real_distribution<double>(0.0, 604800.0)(rng), static_cast<int>(rng() % 7199) - 3599.0);
  }
  EXPECT_EQ(bad, 0);
}

}  // namespace
