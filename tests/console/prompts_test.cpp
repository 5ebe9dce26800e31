// The parameter prompts on the headless console: keys in, returned value,
// abort flag and screen text out.

#include "console/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/main_loop.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"

namespace {

// start() gives each test and table row a new console with the abort flag down. Tests queue all
// keys first, call one prompt, then check the returned value, the flag, the screen and often the
// number of unread keys.
class Prompts : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // A fresh start, for the test and for each row of a cases[] table.
  void start() {
    headless_open();
    main_loop_install();
    set_cmd_esc(0);
  }
  // The length is passed along because keys may contain a zero byte: "ab\0H" is four keys, not
  // two.
  static void type(const std::string& keys) { headless_keys(keys.data(), static_cast<int>(keys.size())); }
};

struct LINE_CASE {
  const char* name;
  std::string keys;
  // Counts characters without the terminating zero, so a limit of 3 needs a buffer of at least 4
  // bytes.
  int maxi;
  int result;
  const char* text;  // what was stored
  // The expected cmd_esc() afterwards. An empty line raises it just as an abort key does.
  int flag;
  int keys_left;  // keys not read by the prompt
};

TEST_F(Prompts, GetPromptString) {
  // Reading stops at the key that ends the prompt. After the zero byte the H is still queued, and
  // with a limit of 3 the d of "abcd" is, hence one key left in both rows.
  const LINE_CASE cases[] = {
      {"a line", "abc\r", 10, 3, "abc", 0, 0},
      {"carriage return at once", "\r", 10, 0, "", 1, 0},
      {"an abort key drops the line", "ab\x1a", 10, 0, "", 1, 0},
      {"Esc aborts too", "ab\x1b", 10, 0, "", 1, 0},
      {"the 0 before an extended key aborts", std::string("ab\0H", 4), 10, 0, "", 1, 1},
      {"DEL is an abort key", "ab\x7f", 10, 0, "", 1, 0},
      {"a high code aborts", "ab\xe4", 10, 0, "", 1, 0},
      {"full line ends without carriage return", "abcd", 3, 3, "abc", 0, 1},
      {"backspace removes the last character", "ab\bc\r", 10, 2, "ac", 0, 0},
      {"backspace at an empty line removes nothing", "\b\bx\r", 10, 1, "x", 0, 0},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    char buf[16];
    // The filler exposes a missing terminator: without the zero, "abc" would be followed by #
    // characters. Aborted rows must also store an empty string.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(get_prompt_string(buf, c.maxi), c.result) << c.name;
    EXPECT_STREQ(buf, c.text) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    EXPECT_EQ(headless_keys_left(), c.keys_left) << c.name;
    headless_keys(nullptr, 0);
  }
}

TEST_F(Prompts, BackspaceMovesIntoThePromptAndLeavesItVisible) {
  scr_puts("Name: ");
  type("\b\bX\r");
  char buf[8];
  // Only X is stored and counted. A backspace at an empty line moves the cursor but changes
  // nothing in the buffer.
  EXPECT_EQ(get_prompt_string(buf, 7), 1);
  // Two steps back from column 7 land on the colon, which X overwrites.
  EXPECT_EQ(row_trim(1), "NameX");
  // The line is ended: the cursor is at the start of the next row.
  int col, row;
  scr_cursor(&col, &row);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 2);
}

// The a goes to column 3 and the b to column 4. Backspace returns to column 4, where c replaces
// the b.
TEST_F(Prompts, EchoesWhatIsTyped) {
  scr_puts("> ");
  type("ab\bc\r");
  char buf[8];
  get_prompt_string(buf, 7);
  // The backspaced character stays until typed over.
  EXPECT_EQ(row_trim(1), "> ac");
}

struct INT_CASE {
  const char* name;
  std::string keys;
  int16_t result;
  int flag;
};

TEST_F(Prompts, AskByte) {
  // A returned 0 may be a typed number or a failure, and only the flag tells them apart. Numbers
  // outside 16 bits are clamped and count as valid; the long negative one would overflow 64 bits
  // as well.
  const INT_CASE cases[] = {
      {"a number", "42\r", 42, 0},
      {"signed", "-17\r", -17, 0},
      {"blanks and a plus sign", "  +7\r", 7, 0},
      {"stops at the first non-digit", "12abc\r", 12, 0},
      {"nothing to convert", "abc\r", 0, 1},
      {"a bare sign", "-\r", 0, 1},
      {"empty line", "\r", 0, 1},
      {"aborted", "12\x1b", 0, 1},
      {"too large is clamped", "40000\r", 32767, 0},
      {"too small is clamped", "-99999999999999999999\r", -32768, 0},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    EXPECT_EQ(ask_byte("Enter SV number: "), c.result) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;
  }
}

// The thirtieth character ends the input by itself. Thirty ones are far beyond 16 bits, so the
// value is clamped to 32767.
TEST_F(Prompts, NumberPromptTakesThirtyCharactersWithoutCarriageReturn) {
  type(std::string(30, '1') + "Z");
  EXPECT_EQ(ask_byte("Value: "), 32767);
  EXPECT_EQ(cmd_esc(), 0);
  EXPECT_EQ(headless_keys_left(), 1);  // the Z is left for whoever reads next
  EXPECT_EQ(row_trim(1), "Value: " + std::string(30, '1'));
}

struct DBL_CASE {
  const char* name;
  std::string keys;
  double result;
  int flag;
};

TEST_F(Prompts, AskDbl) {
  // The accepted syntax is narrower than strtod's, which would read 0x10 as 16 and take inf and
  // nan. A number too large for a double is refused with the flag set, whereas ask_byte clamps.
  const DBL_CASE cases[] = {
      {"decimal", "-122.5\r", -122.5, 0},
      {"leading point", ".25\r", 0.25, 0},
      {"trailing point", "3.\r", 3.0, 0},
      {"exponent", "1.5e3\r", 1500.0, 0},
      {"signed exponent", "25E-2\r", 0.25, 0},
      {"an incomplete exponent is not part of it", "2e\r", 2.0, 0},
      {"stops at the first character that does not fit", "12.5m\r", 12.5, 0},
      {"hexadecimal is read as its leading zero", "0x10\r", 0.0, 0},
      {"inf is no number", "inf\r", 0.0, 1},
      {"nan is no number", "nan\r", 0.0, 1},
      {"beyond double range is no number", "1e999\r", 0.0, 1},
      {"letters", "abc\r", 0.0, 1},
      {"a lone point", ".\r", 0.0, 1},
      {"empty line", "\r", 0.0, 1},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    EXPECT_DOUBLE_EQ(ask_dbl("Enter ECEF x: "), c.result) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
  }
}

TEST_F(Prompts, NumberPromptClearsTheLineFirst) {
  scr_puts("old text here");
  // Carriage return moves the cursor to column 1 and erases nothing. If the prompt did not clear
  // the line, it would read "N: 5text here".
  scr_putch('\r');
  type("5\r");
  ask_byte("N: ");
  EXPECT_EQ(row_trim(1), "N: 5");
}

// The index is the value pick_one returns. The empty entry keeps number 2 out of the choice
// without renumbering EVEN, and the blank in "ODD " explains the two blanks in "ODD  (1)".
const char* const kParity[] = {"NONE", "ODD ", "", "EVEN"};

struct PICK_CASE {
  const char* name;
  std::string keys;
  int result;
  int flag;
  const char* shown;  // row 1 afterwards
};

TEST_F(Prompts, PickOne) {
  // The first key replaces the hint with a choice and does not step, unless it is a digit, which
  // selects its own option. Three spaces therefore show 0, then 1, then 3, passing over the empty
  // 2, and a fourth wraps to 0. An abort returns 0 but leaves the last shown choice on the screen.
  const PICK_CASE cases[] = {
      {"first key starts at option 0", " \r", 0, 0, "Parity: NONE (0)"},
      {"space skips the empty option", "   \r", 3, 0, "Parity: EVEN (3)"},
      {"space wraps around", "    \r", 0, 0, "Parity: NONE (0)"},
      {"a digit selects", " 3\r", 3, 0, "Parity: EVEN (3)"},
      {"the digit of an empty option is ignored", " 2\r", 0, 0, "Parity: NONE (0)"},
      {"a digit beyond the table is ignored", " 7\r", 0, 0, "Parity: NONE (0)"},
      {"a first digit preselects", "1\r", 1, 0, "Parity: ODD  (1)"},
      {"a first carriage return only starts", "\r\r", 0, 0, "Parity: NONE (0)"},
      {"other keys are ignored", " x\b\r", 0, 0, "Parity: NONE (0)"},
      {"abort while choosing", "  \x1b", 0, 1, "Parity: ODD  (1)"},
      {"abort as the first key", "\x1a", 0, 1, "Parity: (<Space> cycle, <CR> select, ^Z abort)"},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    EXPECT_EQ(pick_one("Parity: ", kParity, 4), c.result) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    EXPECT_EQ(row_trim(1), c.shown) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;
  }
}

TEST_F(Prompts, PickOneShowsTheChoiceBright) {
  type(" \r");
  pick_one("Parity: ", kParity, 4);
  EXPECT_EQ(scr_attr(1, 1), 0x07);   // the prompt
  // "Parity: " fills columns 1 to 8 and "NONE (0)" columns 9 to 16, so column 17 is the first one
  // after the choice.
  EXPECT_EQ(scr_attr(9, 1), 0x0F);   // "NONE (0)"
  EXPECT_EQ(scr_attr(17, 1), 0x07);  // cleared rest of the line
}

// With no option to stop at, a search for the next one that is not empty would never end. The flag
// must be set, since 0 alone would look like option 0.
TEST_F(Prompts, PickOneWithNothingToOfferGivesUp) {
  const char* const empty[] = {"", ""};
  type("  \r");
  EXPECT_EQ(pick_one("Speed: ", empty, 2), 0);
  EXPECT_EQ(cmd_esc(), 1);
}

struct HEX_CASE {
  const char* name;
  std::string keys;
  uint8_t maxchar;
  std::vector<uint8_t> bytes;
  int flag;
};

TEST_F(Prompts, AskHexString) {
  // Builds 25 fields, a0 to a9 over and over, five more than the prompt takes. The expected 20
  // bytes are therefore A0 to A9 twice.
  std::string many;
  for (int i = 0; i < 25; ++i) many += "a" + std::to_string(i % 10) + " ";
  std::vector<uint8_t> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<uint8_t>(0xA0 + i % 10));
  // A field is one or two hex digits, and blanks are optional: "abc" gives AB and 0C. In "12 3g
  // 45" the 3 still counts, but the g ends the parsing and 45 is dropped. The smaller of maxchar
  // and 20 limits the result.
  const HEX_CASE cases[] = {
      {"blank-separated", "1 2 ff\r", 21, {0x01, 0x02, 0xFF}, 0},
      {"two digits per field without blanks", "1234\r", 21, {0x12, 0x34}, 0},
      {"odd digit count", "abc\r", 21, {0xAB, 0x0C}, 0},
      {"upper case", "  8E 26\r", 21, {0x8E, 0x26}, 0},
      {"stops at the first other character", "12 3g 45\r", 21, {0x12, 0x03}, 0},
      {"nothing parsable", "zz\r", 21, {}, 1},
      {"empty line", "\r", 21, {}, 1},
      {"aborted", "12\x1b", 21, {}, 1},
      {"at most 20 fields", many + "\r", 21, twenty, 0},
      {"at most maxchar", "1 2 3 4\r", 2, {0x01, 0x02}, 0},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    uint8_t h[21] = {};
    const uint8_t n = ask_hex_string("Bytes: ", h, c.maxchar);
    // Only the first n bytes are compared; n is 0 when nothing could be parsed.
    EXPECT_EQ(std::vector<uint8_t>(h, h + n), c.bytes) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
  }
}

TEST_F(Prompts, HexBytesAreTypedOnTheNextLine) {
  type("21\r");
  uint8_t h[21];
  ask_hex_string("ROWA command: ", h, 21);
  EXPECT_EQ(row_trim(1), "ROWA command:");
  EXPECT_EQ(row_trim(2), "21");
}

struct VERIFY_CASE {
  const char* name;
  char key;
  int result;
  int flag;
  const char* shown;
};

TEST_F(Prompts, AskVerify) {
  const VERIFY_CASE cases[] = {
      {"Y", 'Y', 1, 0, "Close? (Y/N) YES"},
      {"y", 'y', 1, 0, "Close? (Y/N) YES"},
      {"n", 'n', 0, 0, "Close? (Y/N) NO"},
      {"space", ' ', 0, 0, "Close? (Y/N) NO"},
      {"carriage return", '\r', 0, 0, "Close? (Y/N) NO"},
      {"Esc", '\x1b', 0, 1, "Close? (Y/N)"},
  };
  for (const auto& c : cases) {
    // Both variants must agree on answer, flag and text, and differ only in where the cursor ends
    // up.
    for (const bool crlf : {true, false}) {
      start();
      // The caller writes the question; the function under test adds " (Y/N) " and the answer.
      scr_puts("Close?");
      type(std::string(1, c.key));
      EXPECT_EQ(crlf ? ask_verify() : ask_verify_nocmdcrlf(), c.result) << c.name;
      EXPECT_EQ(cmd_esc(), c.flag) << c.name;
      EXPECT_EQ(row_trim(1), c.shown) << c.name;
      int col, row;
      scr_cursor(&col, &row);
      // Only ask_verify ends the line, and only with an answer.
      const bool ended = crlf && !c.flag;
      EXPECT_EQ(row, ended ? 2 : 1) << c.name << (crlf ? " with" : " without") << " line end";
      if (!ended) {
        // After an answer the cursor is one past the text: "Close? (Y/N) NO" has 15 characters, so
        // column 16. After Esc the blank behind "(Y/N)" is on the screen but trimmed from the row,
        // so 12 characters put the cursor on column 14.
        EXPECT_EQ(col, static_cast<int>(std::string(c.shown).size() + (c.flag ? 2 : 1))) << c.name;
      }
    }
  }
}

TEST_F(Prompts, EscOutSetsTheFlagToItsResult) {
  const struct {
    int key;
    int abort_key;
  } cases[] = {{0x1B, 1}, {0x1A, 1}, {0x09, 1}, {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xFF, 1},
               {0x08, 0}, {0x0D, 0}, {0x20, 0}, {'a', 0},  {0x7E, 0}};
  for (const auto& c : cases) {
    // The flag starts at the opposite value, so the test fails if esc_out only sets it and never
    // clears it.
    set_cmd_esc(!c.abort_key);
    EXPECT_EQ(esc_out(c.key), c.abort_key) << c.key;
    EXPECT_EQ(cmd_esc(), c.abort_key) << c.key;
  }
}

}  // namespace
