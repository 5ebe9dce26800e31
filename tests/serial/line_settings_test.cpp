// Line settings as a user writes them: each part read into its code, and a
// wrong part named with the values it may take.

#include "serial/line_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text puts parity before stop bits, while PORT_DEF holds the stop bits code before the parity
// code: "4800,7,e,2" becomes speed 6, data bits 2 (7 - 5), stop bits 1 (2 - 1), parity 24. Parity
// letters count in either case.
TEST(LineSettings, PartsBecomeTheDriversCodes) {
  const struct {
    const char* text;
    PORT_DEF want;
  } cases[] = {
      {"9600,8,O,1", {2, 7, 3, 0, 8}},  {"4800,7,e,2", {2, 6, 2, 1, 24}}, {"38400,8,N,1", {2, 9, 3, 0, 0}},
      {"57600,8,N,1", {2, 10, 3, 0, 0}}, {"115200,8,N,1", {2, 11, 3, 0, 0}}, {"230400,7,O,2", {2, 12, 2, 1, 8}},
      {"75,5,n,1", {2, 0, 0, 0, 0}},    {"19200,6,E,2", {2, 8, 1, 1, 24}},
  };
  for (const auto& c : cases) {
    // Starts at -1, a code no row expects, so a field the parser leaves unwritten shows up. Zeros
    // would hide that for "75,5,n,1", whose codes are all 0.
    PORT_DEF got = {2, -1, -1, -1, -1};
    char why[128] = "";
    ASSERT_TRUE(parse_line_settings(c.text, &got, why, sizeof why)) << c.text << ": " << why;
    EXPECT_EQ(got.port, 2) << c.text << ": the port stays";
    EXPECT_EQ(got.baud_code, c.want.baud_code) << c.text;
    EXPECT_EQ(got.databits, c.want.databits) << c.text;
    EXPECT_EQ(got.stopbits, c.want.stopbits) << c.text;
    EXPECT_EQ(got.parity_code, c.want.parity_code) << c.text;
  }
}

// An empty part still counts as a part, so "9600,,N,1" is refused for its data bits and not for
// the number of parts.
TEST(LineSettings, AWrongPartIsNamed) {
  const struct {
    const char* name;
    const char* text;
    const char* why;
  } cases[] = {
      {"a speed the port has no code for", "460800,8,N,1", "speed '460800': give 75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 or 230400"},
      {"a speed between two codes", "76800,8,N,1", "speed '76800': give 75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 or 230400"},
      {"a speed with a leading zero", "09600,8,N,1", "speed '09600': give 75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 or 230400"},
      {"nine data bits", "9600,9,N,1", "data bits '9': give 5, 6, 7 or 8"},
      {"no data bits", "9600,,N,1", "data bits '': give 5, 6, 7 or 8"},
      {"parity X", "9600,8,X,1", "parity 'X': give N, O or E"},
      {"parity a blank", "9600,8, ,1", "parity ' ': give N, O or E"},
      {"parity a word", "9600,8,NO,1", "parity 'NO': give N, O or E"},
      {"three stop bits", "9600,8,N,3", "stop bits '3': give 1 or 2"},
      {"text after the stop bits", "9600,8,N,1x", "stop bits '1x': give 1 or 2"},
      {"three parts", "9600,8,N", "give four parts, BAUD,DATA,PARITY,STOP, e.g. 9600,8,N,1"},
      {"five parts", "9600,8,N,1,1", "give four parts, BAUD,DATA,PARITY,STOP, e.g. 9600,8,N,1"},
      {"empty", "", "give four parts, BAUD,DATA,PARITY,STOP, e.g. 9600,8,N,1"},
  };
  for (const auto& c : cases) {
    // Valid settings whose odd parity, 8, differs from the N in most rows: "9600,8,N,3" fails only
    // at its last part, and a parity stored before that would turn 8 into 0.
    PORT_DEF got = {1, 7, 3, 0, 8};
    // The longest reason here, for speed '460800', takes 101 characters and its terminator, so
    // none is cut short.
    char why[128] = "";
    EXPECT_FALSE(parse_line_settings(c.text, &got, why, sizeof why)) << c.name;
    EXPECT_EQ(std::string(why), c.why) << c.name;
    EXPECT_EQ(got.baud_code, 7) << c.name << ": unchanged";
    EXPECT_EQ(got.databits, 3) << c.name;
    EXPECT_EQ(got.parity_code, 8) << c.name;
    EXPECT_EQ(got.stopbits, 0) << c.name;
    EXPECT_FALSE(parse_line_settings(c.text, &got)) << c.name << ": without a reason";
  }
}

}  // namespace
