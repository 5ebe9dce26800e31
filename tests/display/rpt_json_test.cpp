/*
 * Checks the JSON form of receiver reports against expected objects, and the clock that supplies
 * their week and UTC. Each test builds a report, turns it into JSON with json_of, and compares
 * members. Golden cases go through a tolerant recursive compare, while refused reports must match
 * exactly. The registration tables are walked too, so a kind without a golden case fails. Clock
 * state is passed in by pointer, so a report converted without one has no UTC.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "display/report_table.h"
#include "json_cases.h"

using json_cases::json_of;
using nlohmann::json;

namespace {

// Equal JSON values, numbers to 8 significant digits: the expected
// conversions (degrees, scaled integers) are written rounded.
bool near(const json& got, const json& want, std::string* where, const std::string& path) {
  // The tolerance is relative above 1 and absolute below it: a wanted 1000 may be off by 1e-5, a
  // wanted 0.001 by 1e-8. A failed number leaves the chain and reaches the message at the end.
  if (want.is_number() && got.is_number()) {
    const double g = got.get<double>(), w = want.get<double>();
    if (std::fabs(g - w) <= 1e-8 * std::fmax(1.0, std::fabs(w))) return true;
  } else if (want.is_object() && got.is_object()) {
    // With equal sizes, finding every wanted key below proves the key sets are the same, so an
    // unexpected extra member fails here.
    if (got.size() != want.size()) {
      *where = path + " has members " + got.dump();
      return false;
    }
    for (auto it = want.begin(); it != want.end(); ++it) {
      if (!got.contains(it.key())) {
        *where = path + "." + it.key() + " missing";
        return false;
      }
      // The innermost mismatch fills in where, and the outer calls return without overwriting it,
      // so the path reads like fields.svs[1].snr.
      if (!near(got[it.key()], it.value(), where, path + "." + it.key())) return false;
    }
    return true;
  } else if (want.is_array() && got.is_array() && got.size() == want.size()) {
    for (size_t i = 0; i < want.size(); ++i) {
      if (!near(got[i], want[i], where, path + "[" + std::to_string(i) + "]")) return false;
    }
    return true;
  } else if (got == want) {
    // Strings, booleans and null must match exactly, and so a null where a number is wanted is a
    // mismatch.
    return true;
  }
  *where = path + " is " + got.dump() + ", expected " + want.dump();
  return false;
}

TEST(ReportJson, GoldenFieldsOfEveryReportKind) {
  for (const json_cases::JSON_CASE& c : json_cases::all_cases()) {
    const json j = json_of(c.report);
    // value() falls back to an empty string, so a missing name shows as a failed comparison with
    // the dump instead of an exception.
    EXPECT_EQ(j.value("name", ""), c.kind) << c.name << ": " << j.dump();
    char id[8];
    snprintf(id, sizeof id, "0x%02X", c.report.packet().code);
    EXPECT_EQ(j.value("id", ""), id) << c.name;
    std::string where;
    EXPECT_TRUE(near(j["fields"], json::parse(c.fields), &where, "fields")) << c.name << ": " << where;
    EXPECT_FALSE(j.contains("bad_fields")) << c.name;
  }
}

TEST(ReportJson, EveryRegisteredKindHasAGoldenCase) {
  std::set<std::string> covered;
  for (const json_cases::JSON_CASE& c : json_cases::all_cases()) covered.insert(c.kind);
  int kinds = 0;
  for (const RPT_ENTRY* table : {rpt_table, rpt_8f_table, rpt_4a_table}) {
    // An entry with a null kind ends each table.
    for (const RPT_ENTRY* e = table; e->kind; ++e, ++kinds) {
      EXPECT_TRUE(covered.count(e->kind->name)) << e->kind->name;
    }
  }
  // This counts table entries, not distinct names, and must be changed whenever an entry is added
  // or removed.
  EXPECT_EQ(kinds, 52);
}

TEST(ReportJson, ReportsTheWindowShowsAsNotices) {
  struct {
    const char* name;
    REPORT report;
    const char* object;
  } cases[] = {
      {"no formatter", REPORT(0x44).u8(0x01).u8(0x02).u8(0xFF),
       R"({"id":"0x44","error":"not supported","len":3,"hex":"01 02 FF"})"},
      {"no data", REPORT(0x44), R"({"id":"0x44","error":"not supported","len":0,"hex":""})"},
      {"bad length", REPORT(0x41).fill(9, 0x41),
       R"({"id":"0x41","error":"bad length","len":9,"hex":"41 41 41 41 41 41 41 41 41"})"},
      {"0x4A of neither length", REPORT(0x4A).fill(12, 0),
       R"({"id":"0x4A","error":"bad length","len":12,"hex":"00 00 00 00 00 00 00 00 00 00 00 00"})"},
      {"unknown subcode", REPORT(0x8F).u8(0x99).u8(0x10),
       R"({"id":"0x8F","sub":"0x99","error":"not supported","len":2,"hex":"99 10"})"},
      {"superpacket without data", REPORT(0x8F), R"({"id":"0x8F","error":"not supported","len":0,"hex":""})"},
      {"superpacket of a bad length", REPORT(0x8F).u8(0x20).fill(3, 0),
       R"({"id":"0x8F","sub":"0x20","error":"bad length","len":4,"hex":"20 00 00 00"})"},
  };
  // The comparison is exact, so a refused report may carry no name or fields member. The subcode
  // byte counts as data: 0x8F with 99 10 has len 2, and sub is absent when there is no data at
  // all.
  for (const auto& c : cases) EXPECT_EQ(json_of(c.report), json::parse(c.object)) << c.name;
}

TEST(ReportJson, NumbersJsonCannotCarryAreNullWithTheirRawBits) {
  const json lla = json_of(REPORT(0x4A).f32(std::bit_cast<float>(0x7FC00001)).f32(0.0f).f32(0.0f).f32(0.0f).f32(-1.0f));
  EXPECT_TRUE(lla["fields"]["lat_rad"].is_null());
  EXPECT_TRUE(lla["fields"]["lat_deg"].is_null());
  EXPECT_EQ(lla["fields"]["lon_rad"], 0);
  // Both members come from the same raw float, so the degrees list the bits received in radians,
  // not those of a converted value.
  EXPECT_EQ(lla["bad_fields"], json::parse(R"({"lat_rad":"7FC00001","lat_deg":"7FC00001"})"));

  const json ecef = json_of(
      REPORT(0x83).f64(std::numeric_limits<double>::infinity()).f64(-2.0).f64(3.0).f64(0.0).f32(std::bit_cast<float>(0xFF800000)));
  EXPECT_TRUE(ecef["fields"]["x_m"].is_null());
  EXPECT_TRUE(ecef["fields"]["tow_s"].is_null());
  // Raw bits keep the width of the wire type: 16 hex digits for a double, 8 for a float.
  EXPECT_EQ(ecef["bad_fields"], json::parse(R"({"x_m":"7FF0000000000000","tow_s":"FF800000"})"));

  // Inside a list the name carries the element's index.
  const json snr = json_of(REPORT(0x47).u8(2).u8(5).f32(43.5f).u8(17).f32(std::bit_cast<float>(0x7F800000)));
  EXPECT_EQ(snr["fields"]["svs"][0]["snr"], 43.5);
  EXPECT_TRUE(snr["fields"]["svs"][1]["snr"].is_null());
  EXPECT_EQ(snr["bad_fields"], json::parse(R"({"svs[1].snr":"7F800000"})"));
}

TEST(ReportJson, TimesTakeTheWeekAndUtcOffsetOfTheLastTimeReport) {
  // The time report was sent 10 s before the end of week 2000.
  const GPS_CLOCK clock = {true, 2000, 604790.0f, 18.0f};
  struct {
    const char* name;
    float tow;
    json week;
    json utc;
  } cases[] = {
      {"same week", 604700.0f, 2000, "2018-05-12T23:58:02.000Z"},
      {"just after the rollover", 5.0f, 2001, "2018-05-12T23:59:47.000Z"},
      {"no time yet", -1.0f, nullptr, nullptr},
      {"past the week", 604800.0f, nullptr, nullptr},
  };
  // 604700 s is Saturday 23:58:20 GPS, less 18 s gives 23:58:02. 5 s lies far behind the clock's
  // 604790, so it belongs to week 2001, and taking off 18 s puts its UTC back on Saturday.
  for (const auto& c : cases) {
    const json f = json_of(REPORT(0x54).f32(0.0f).f32(0.0f).f32(c.tow), &clock)["fields"];
    EXPECT_EQ(f["gps_week"], c.week) << c.name;
    EXPECT_EQ(f["utc"], c.utc) << c.name;
  }
  // Without a time report there is no week and no UTC.
  EXPECT_TRUE(json_of(REPORT(0x54).f32(0.0f).f32(0.0f).f32(5.0f))["fields"]["utc"].is_null());
}

TEST(ReportJson, TheClockFollowsTimeReportsWithAValidTime) {
  // One clock runs through all the steps, so their order matters: the last check relies on week
  // 2000 set by the valid report before it.
  GPS_CLOCK clock = {};
  gps_clock_update(&clock, &REPORT(0x41).f32(-1.0f).i16(0).f32(0.0f).packet());
  EXPECT_FALSE(clock.known) << "no time yet";
  gps_clock_update(&clock, &REPORT(0x42).fill(16, 0).packet());
  EXPECT_FALSE(clock.known) << "not a time report";
  gps_clock_update(&clock, &REPORT(0x41).f32(100.0f).i16(2000).f32(18.0f).packet());
  EXPECT_TRUE(clock.known);
  EXPECT_EQ(clock.week, 2000);
  EXPECT_EQ(clock.utc_offset, 18.0f);
  // The time and week here are valid, yet the NaN offset keeps week 2001 out as well.
  gps_clock_update(&clock, &REPORT(0x41).f32(200.0f).i16(2001).f32(std::bit_cast<float>(0x7FC00000)).packet());
  EXPECT_EQ(clock.week, 2000) << "an offset that is not a number is not taken";
}

}  // namespace
