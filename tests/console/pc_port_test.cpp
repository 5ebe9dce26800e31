// The PC serial port settings dialog on the headless console, with the port
// open on the loopback device and held as the keystroke dispatcher holds it:
// keys in, screen rows and the edited port definition out.

#include "console/pc_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/command_window.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "control/main_loop.h"
#include "platform/headless.h"
#include "platform/screen_rows.h"
#include "serial/loopback.h"

namespace {

// Runs set_buf_serial_port from a complete key script and compares what comes out: the return
// value, the edited PORT_DEF, the abort flag and the screen rows. Meanwhile another port
// definition is open on the loopback device with one received byte waiting, so a dialog that read
// or reopened the port would give itself away. The dialog only edits the definition; opening the
// port with it is the caller's part. The table loops run SetUp and TearDown around every case
// themselves.
struct SETTING {
  int16_t baud_code, databits, parity_code, stopbits;
};

const SETTING k9600odd = {7, 3, 8, 0};
const SETTING k4800none = {6, 3, 0, 0};
const SETTING k19200even2 = {8, 3, 24, 1};
const SETTING k38400even2 = {9, 3, 24, 1};
// Speeds only the command line sets; the dialog does not offer them.
const SETTING k115200none = {11, 3, 0, 0};
const SETTING k1200none = {4, 3, 0, 0};

// PORT_DEF takes stop bits before parity, the reverse of SETTING, hence the swapped arguments.
// Port 2 differs from the open port 1, so a dialog that changed the number would be noticed.
PORT_DEF port_def(const SETTING& s) { return PORT_DEF{2, s.baud_code, s.databits, s.stopbits, s.parity_code}; }

bool same_setting(const PORT_DEF& p, const SETTING& s) {
  return p.baud_code == s.baud_code && p.databits == s.databits && p.parity_code == s.parity_code &&
         p.stopbits == s.stopbits;
}

// Ends with a blank, after which the answer appears. Rows read back lose trailing blanks, so the
// case with Esc here spells the question out without it.
const char kChange[] = "Change port parameters? (Y/N) ";
// Stands behind a choice's prompt until a value is shown, so a row that still has it was left
// without a choice.
const char kHint[] = "(<Space> cycle, <CR> select, ^Z abort)";

class PcPort : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }
  // A fresh start, for the test and for each row of a cases[] table.
  void start() {
    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
    PORT_DEF open_def = port_def(k9600odd);
    open_def.port = 1;
    initsio(&open_def);
    // A received byte that must outlast the dialog: re-initialising the port
    // would empty the ring, and that is left to the caller.
    const uint8_t waiting = 'A';
    serial_receive(&waiting, 1);
    serial_port_hold = 1;

    open_command_window();
    // The dialog starts on a line of its own below the header.
    show_crlf();
    set_cmd_esc(0);
  }
  void stop() {
    serial_port_hold = 0;
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
  }

  // The port was neither read nor reopened during the dialog.
  static void expect_port_untouched(const char* name) {
    // Ends this helper on a null pointer, before the next line would dereference it.
    ASSERT_NE(loopback_settings(), nullptr) << name;
    EXPECT_EQ(loopback_settings()->baud_code, k9600odd.baud_code) << name;
    // Takes the byte out of the ring, so the check works once per SetUp.
    EXPECT_EQ(get_char(1), 'A') << name;
  }
};

struct DIALOG_CASE {
  const char* name;
  SETTING start;
  std::string keys;
  // 0 asks the caller to apply the definition, 1 to leave the port alone. With 1 the definition
  // stays as it was, even after values were chosen, so no choice may reach it before the final
  // confirmation.
  int result;
  SETTING end;
  // Tells apart the two ways to get result 1: answering no leaves 0, Esc sets 1.
  int flag;
  std::vector<std::string> rows;
};

TEST_F(PcPort, Dialog) {
  const std::string kFrom9600 = "Current serial I\\O setting: 9600, 8-ODD -1";
  const DIALOG_CASE cases[] = {
      {"no at the first question", k9600odd, "n", 1, k9600odd, 0, {std::string(kChange) + "NO"}},
      {"Esc at the first question", k9600odd, "\x1b", 1, k9600odd, 1, {"Change port parameters? (Y/N)"}},
      {"yes to 4800 8-none-1",
       k9600odd,
       "yy",
       0,
       k4800none,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) YES"}},
      {"from 4800 8-none-1 the first shortcut is 9600 8-odd-1",
       k4800none,
       "yy",
       0,
       k9600odd,
       0,
       {std::string(kChange) + "YES", "Set to 9600 8-odd-1? (Y/N) YES"}},
      {"another setting is offered both shortcuts",
       k19200even2,
       "yny",
       0,
       k9600odd,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "Set to 9600 8-odd-1? (Y/N) YES"}},
      {"Esc at a shortcut",
       k19200even2,
       "y\x1b",
       1,
       k19200even2,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N)"}},
      {"Esc at the second shortcut",
       k19200even2,
       "yn\x1b",
       1,
       k19200even2,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "Set to 9600 8-odd-1? (Y/N)"}},
      {"step by step from 9600 8-odd-1, its own shortcut skipped",
       k9600odd,
       "yn9\r \r3\r1\ry",
       0,
       k38400even2,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 38400 (9)",
        "Data bits: 8 (3)", "Parity: EVEN (3)", "Stop bits: 2 (1)", "Set port to 38400, 8-EVEN-2? (Y/N) YES"}},
      {"step by step from 19200 8-even-2",
       k19200even2,
       "ynn6\r3\r0\r0\ry",
       0,
       k4800none,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "Set to 9600 8-odd-1? (Y/N) NO", "",
        "Current serial I\\O setting: 19200, 8-EVEN-2", "Baud rate: 4800 (6)", "Data bits: 8 (3)",
        "Parity: NONE (0)", "Stop bits: 1 (0)", "Set port to 4800, 8-NONE-1? (Y/N) YES"}},
      {"Esc at the data bits",
       k9600odd,
       "yn9\r\x1b",
       1,
       k9600odd,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 38400 (9)",
        std::string("Data bits: ") + kHint, "-- aborted --"}},
      // The choice ends its line on the abort, and the dialog ends one more.
      {"Esc at the stop bits after a choice was shown",
       k9600odd,
       "yn9\r3\r3\r1\x1b",
       1,
       k9600odd,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 38400 (9)",
        "Data bits: 8 (3)", "Parity: EVEN (3)", "Stop bits: 2 (1)", "", "-- aborted --"}},
      {"no at the confirmation",
       k9600odd,
       "yn9\r3\r3\r1\rn",
       1,
       k9600odd,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 38400 (9)",
        "Data bits: 8 (3)", "Parity: EVEN (3)", "Stop bits: 2 (1)", "Set port to 38400, 8-EVEN-2? (Y/N) NO",
        "-- aborted --"}},
      {"Esc at the confirmation",
       k9600odd,
       "yn9\r3\r3\r1\r\x1b",
       1,
       k9600odd,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 38400 (9)",
        "Data bits: 8 (3)", "Parity: EVEN (3)", "Stop bits: 2 (1)", "Set port to 38400, 8-EVEN-2? (Y/N)",
        "-- aborted --"}},
      // A confirmed choice is applied even when it changes nothing: the
      // caller then opens the port afresh.
      {"the same setting chosen again is applied",
       k9600odd,
       "yn7\r3\r1\r0\ry",
       0,
       k9600odd,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "", kFrom9600, "Baud rate: 9600 (7)",
        "Data bits: 8 (3)", "Parity: ODD  (1)", "Stop bits: 1 (0)", "Set port to 9600, 8-ODD -1? (Y/N) YES"}},
      // A line set on the command line at a speed the dialog does not offer
      // is named as it is, and stays as it is unless another is chosen.
      {"115200 from the command line is shown and kept at an abort",
       k115200none,
       "ynn\x1b",
       1,
       k115200none,
       1,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "Set to 9600 8-odd-1? (Y/N) NO", "",
        "Current serial I\\O setting: 115200, 8-NONE-1", std::string("Baud rate: ") + kHint, "-- aborted --"}},
      {"115200 from the command line is kept at no to the first question", k115200none, "n", 1, k115200none, 0,
       {std::string(kChange) + "NO"}},
      {"1200 from the command line is shown by its figure",
       k1200none,
       "ynn9\r3\r0\r0\rn",
       1,
       k1200none,
       0,
       {std::string(kChange) + "YES", "Set to 4800 8-none-1? (Y/N) NO", "Set to 9600 8-odd-1? (Y/N) NO", "",
        "Current serial I\\O setting: 1200, 8-NONE-1", "Baud rate: 38400 (9)", "Data bits: 8 (3)",
        "Parity: NONE (0)", "Stop bits: 1 (0)", "Set port to 38400, 8-NONE-1? (Y/N) NO", "-- aborted --"}},
  };
  for (const auto& c : cases) {
    start();
    type(c.keys);
    PORT_DEF p = port_def(c.start);
    EXPECT_EQ(set_buf_serial_port(&p), c.result) << c.name;
    EXPECT_TRUE(same_setting(p, c.end)) << c.name << ": " << p.baud_code << ' ' << p.databits << ' '
                                        << p.parity_code << ' ' << p.stopbits;
    EXPECT_EQ(p.port, 2) << c.name;
    EXPECT_EQ(cmd_esc(), c.flag) << c.name;
    EXPECT_EQ(command_rows(), c.rows) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;
    EXPECT_EQ(headless_stats().escapes_supplied, 0) << c.name;
    expect_port_untouched(c.name);
    stop();
  }
}

TEST_F(PcPort, SpeedChoiceOffersOnlyTheFourSpeeds) {
  struct CASE {
    const char* name;
    const char* keys;  // typed at the speed choice, up to its carriage return
    int16_t baud_code;
  };
  const CASE cases[] = {
      {"space starts at 4800", " \r", 6},
      {"one space on", "  \r", 7},
      {"two spaces on", "   \r", 8},
      {"three spaces on", "    \r", 9},
      {"four spaces on wrap to 4800", "     \r", 6},
      {"9 selects 38400", "9\r", 9},
      {"9 then space wraps past the empty entries", "9 \r", 6},
      {"5 names an empty entry and only starts the choice", "5\r", 6},
      {"a later 5 is ignored", "8 5\r", 9},
  };
  for (const auto& c : cases) {
    start();
    type("yn");
    type(c.keys);
    type("3\r0\r0\ry");
    PORT_DEF p = port_def(k9600odd);
    set_buf_serial_port(&p);
    EXPECT_EQ(p.baud_code, c.baud_code) << c.name;
    EXPECT_EQ(headless_keys_left(), 0) << c.name;
    stop();
  }
}

TEST_F(PcPort, ASettingWithoutTextsIsShownWithoutReadingPastTheTables) {
  // Codes the dialog never produces: a speed past the table, parity code 16
  // (an empty entry) and a negative stop bits code.
  type("ynn\x1b");
  PORT_DEF p = PORT_DEF{1, 13, 3, -1, 16};
  EXPECT_EQ(set_buf_serial_port(&p), 1);
  EXPECT_EQ(row_trim(6), "Current serial I\\O setting: ?, 8--?");
  EXPECT_EQ(p.baud_code, 13);
  EXPECT_EQ(p.stopbits, -1);
  EXPECT_EQ(p.parity_code, 16);
}

}  // namespace
