// Keystroke confirmation, the menu prompt and the keystroke processing: keys
// in, the echoed line, the packet built and the reply counters armed.

#include <gtest/gtest.h>

#include <string>

#include "commands/command_console.h"
#include "commands/keystrokes.h"

namespace {

// Feeds single keys to the keystroke confirmation, the menu prompt and the keystroke processing,
// and compares the screen rows, the command packet and the armed reply counters with literal
// expectations. The first key of a sequence is passed straight to proc_kbd, while the keys that a
// submenu or dialog reads must be queued with type() before that call. Table-driven tests call
// fresh() for each row, so screen text, queued keys and counters of one row do not leak into the
// next.
class Confirm : public CommandConsole {};

TEST_F(Confirm, EchoesAHitAndReportsOnlyPrintableOrControlMisses) {
  struct CASE {
    const char* name;
    // Unsigned here, but the record's key is int8_t: 0xE4 is stored as -28 and still has to count
    // as a miss without a message.
    uint8_t key;
    const char* line;
    int8_t kbch;  // the key in the record afterwards
    uint16_t cmdcode;
    uint16_t replycode;
  };
  const CASE cases[] = {
      {"local command", 'V', " ' V' 0x10 show rowaterm ver", 'V', 0x10, 0},
      {"Ctrl-K", 0x0B, " '^K' 0x1E clear battery RAM", 0x0B, 0x1E, 0x45},
      {"Ctrl-R", 0x12, " '^R' 0x25 reset receiver", 0x12, 0x25, 0x45},
      {"Tab is Ctrl-I", 0x09, " '^I' 0x10 set PC serial prt", 0x09, 0x10, 0},
      {"keys are case-sensitive", 'I', " ' I' 0x2B input LLA pos", 'I', 0x2B, 0},
      {"old form", 'D', " ' D' 0x62 *set DGPS mode     (old form; newer command preferred)", 'D', 0x62, 0x82},
      {"printable miss", 'x', "Keystroke Unknown", 27, 0, 0},
      {"blank is printable", ' ', "Keystroke Unknown", 27, 0, 0},
      {"tilde is printable", '~', "Keystroke Unknown", 27, 0, 0},
      {"Ctrl-A is listed, Ctrl-Z is not", 0x1A, "Keystroke Unknown", 27, 0, 0},
      {"extended key prefix", 0, "", 27, 0, 0},
      {"Esc", 27, "", 27, 0, 0},
      {"code 31", 31, "", 27, 0, 0},
      {"DEL", 127, "", 27, 0, 0},
      {"high code", 0xE4, "", 27, 0, 0},
  };
  for (const auto& c : cases) {
    fresh();
    // The codes start at 0x99 and the text is filled in, so the checks can tell a field that a
    // miss sets to 0 from one it leaves alone.
    KB_CMD kb = {static_cast<int8_t>(c.key), 0x99, 0x99, "previous text    ", nullptr};
    confirm_keystroke(kMenuAll, &kb);
    EXPECT_EQ(row(1), c.line) << c.name;
    EXPECT_EQ(kb.kbch, c.kbch) << c.name;
    EXPECT_EQ(kb.cmdcode, c.cmdcode) << c.name;
    EXPECT_EQ(kb.replycode, c.replycode) << c.name;
    // A hit ends the line; a miss leaves the cursor after its message.
    int col, r;
    scr_cursor(&col, &r);
    EXPECT_EQ(r, c.cmdcode ? 2 : 1) << c.name;
    if (c.cmdcode == 0) {
      EXPECT_STREQ(kb.cmdtext, "previous text    ") << c.name;
    }
  }
}

TEST_F(Confirm, AHitCopiesTheWholeRecord) {
  // Text and handler start empty, so both can only have come from the menu entry that was hit.
  KB_CMD kb = {'v', 0, 0, "", nullptr};
  confirm_keystroke(kMenuAll, &kb);
  EXPECT_STREQ(kb.cmdtext, "show S/W version ");
  EXPECT_NE(kb.cmdfn, nullptr);
}

class MenuPrompt : public CommandConsole {};

TEST_F(MenuPrompt, RepeatMenuChoiceAndEsc) {
  type("=");
  KB_CMD kb = {};
  // 0 reports a choice and 1 an Esc; the chosen entry itself comes back through kb.
  EXPECT_EQ(menu_cmd_prompt(kMenuRepeat, &kb), 0);
  EXPECT_EQ(kb.replycode, 0x120);
  // The confirmation follows the prompt on its line.
  EXPECT_EQ(row(4), "Enter Keystroke:  ' =' 0x120 Pos/Vel fixes") << screen();
  // "Enter Keystroke:" and one blank fill columns 1 to 17; column 18 is the leading blank of the
  // confirmation, which has its own attribute.
  for (int c = 1; c <= 17; ++c) EXPECT_EQ(scr_attr(c, 4), 0x1F) << "prompt column " << c;
  EXPECT_EQ(scr_attr(18, 4), 0x17);

  fresh();
  // kb still holds the '=' record from above, so the 27 checked below must have been written by
  // this call.
  type("\x1b");
  EXPECT_EQ(menu_cmd_prompt(kMenuRepeat, &kb), 1);
  EXPECT_EQ(kb.kbch, 27);
  EXPECT_EQ(row(4), "Enter Keystroke:") << screen();
}

class ProcKbd : public CommandConsole {
 protected:
  void press(uint8_t key) { proc_kbd(&cmd, key, counters); }
};

// Bare builders: no prompt, a packet without data unless noted, the reply
// and its companions armed with 1.
TEST_F(ProcKbd, BareBuildersArmTheirReplyAndCompanions) {
  struct CASE {
    const char* name;
    std::string keys;
    uint8_t code;
    int len;
    // The complete list of armed counters as code=count, so a counter armed in excess fails the
    // row as well.
    const char* armed;
    // Names the one reply waited for, which need not be the first one armed: M arms 0x44 and 0x6D
    // but waits for 0x6D. Counter 0x126 is shown as 0x8F-26.
    const char* waiting;
  };
  const CASE cases[] = {
      {"v", "v", 0x1F, 0, "0x45=1", "...waiting for reply (0x45)"},
      {"t", "t", 0x21, 0, "0x41=1", "...waiting for reply (0x41)"},
      {"M", "M", 0x24, 0, "0x44=1 0x6D=1", "...waiting for reply (0x6D)"},
      {"Ctrl-R", "\x12", 0x25, 0, "0x45=1", "...waiting for reply (0x45)"},
      {"h", "h", 0x26, 0, "0x46=1 0x4B=1", "...waiting for reply (0x46)"},
      {"s", "s", 0x27, 0, "0x47=1", "...waiting for reply (0x47)"},
      {"o", "o", 0x2D, 0, "0x4D=1", "...waiting for reply (0x4D)"},
      {"w: every report that may carry the last fix", "w", 0x37, 0,
       "0x42=1 0x43=1 0x4A=1 0x56=1 0x57=1 0x83=1 0x84=1 0x117=1 0x118=1 0x120=1", "...waiting for reply (0x57)"},
      {"= then s", "=s", 0x8E, 1, "0x126=1", "...waiting for reply (0x8F-26)"},
  };
  for (const auto& c : cases) {
    fresh();
    // For "=s" the 's' is queued for the submenu and '=' is pressed; a single key queues an empty
    // string.
    type(c.keys.substr(1));
    press(static_cast<uint8_t>(c.keys[0]));
    EXPECT_EQ(cmd.code, c.code) << c.name;
    EXPECT_EQ(cmd.len, c.len) << c.name;
    EXPECT_EQ(armed(), c.armed) << c.name;
    EXPECT_EQ(cmd_esc(), 0) << c.name;
    // The waiting message ends with a carriage return only, so the next
    // output writes over it.
    const std::string line = row_starting("...waiting");
    EXPECT_EQ(line, c.waiting) << c.name << "\n" << screen();
    int col, r;
    scr_cursor(&col, &r);
    EXPECT_EQ(col, 1) << c.name;
    // The cursor is still on the message's own row, which shows that no line feed followed the
    // carriage return.
    EXPECT_EQ(row(r), c.waiting) << c.name;
  }
}

TEST_F(ProcKbd, SuperpacketMenuShowsItsListThenTheChoice) {
  type("s");
  press('=');
  EXPECT_EQ(row(2), "  d 0x15 Datum Index        p 0x20 Std PosVel spkt") << screen();
  EXPECT_EQ(row(3), "  f 0x19 UTM Control        s 0x26 Save to NV Memory") << screen();
  EXPECT_EQ(row(4), "Enter Keystroke:  ' s' 0x26 Save to NV Memory") << screen();
  EXPECT_EQ(cmd.code, 0x8E);
  // The choice travels as the first data byte, 0x26, behind the shared packet code 0x8E.
  EXPECT_EQ(cmd.buf[0], 0x26);
}

TEST_F(ProcKbd, KeysThatSendNothing) {
  struct CASE {
    const char* name;
    // A std::string can hold the key 0 as a string of length 1; from a plain "" literal it would
    // be empty, and substr(1) would throw.
    std::string keys;
    const char* shown;  // the first line, or the prompt line of the 0x8E menu
  };
  const CASE cases[] = {
      {"unlisted printable key", "x", "Keystroke Unknown"},
      {"extended key", std::string(1, '\0'), ""},
      {"Esc in the 0x8E menu", "=\x1b", "Enter Keystroke:"},
      {"a key the 0x8E menu lacks", "=t", "Enter Keystroke: Keystroke Unknown"},
      // A local command has no handler; it is the dispatcher's to carry out.
      {"local command", "V", " ' V' 0x10 show rowaterm ver"},
  };
  for (const auto& c : cases) {
    fresh();
    // Without a nonzero start value, the check for 0 would also pass if the code were never
    // cleared.
    cmd.code = 0x55;  // left over from an earlier command
    type(c.keys.substr(1));
    press(static_cast<uint8_t>(c.keys[0]));
    EXPECT_EQ(cmd.code, 0) << c.name;
    EXPECT_EQ(armed(), "") << c.name;
    EXPECT_EQ(row_starting("...waiting"), "") << c.name;
    // After '=' the list rows come before the prompt, so the prompt line is searched for by its
    // text instead of being read from row 1.
    EXPECT_EQ(c.keys[0] == '=' ? row_starting("Enter Keystroke:") : row(1), c.shown) << c.name;
  }
}

TEST_F(ProcKbd, NoReplyCodeBuildsButArmsNothing) {
  // Three answers, each ended by a carriage return, become three 4-byte values, hence the length
  // of 12.
  type("1\r2\r3\r");
  press('i');
  EXPECT_EQ(cmd.code, 0x23);
  EXPECT_EQ(cmd.len, 12);
  EXPECT_EQ(armed(), "");
  EXPECT_EQ(row_starting("...waiting"), "") << screen();
}

TEST_F(ProcKbd, AbortedDialogSendsAndArmsNothing) {
  struct CASE {
    const char* name;
    std::string keys;
  };
  // The set alt keys are split into two literals because a hex escape takes in every hex digit
  // that follows: "\x011" would be one character, not Ctrl-A and '1'.
  const CASE cases[] = {
      {"Esc at the first number", "i\x1b"},
      {"Ctrl-Z at the third number", "i1\r2\r\x1a"},
      {"empty number", "b\r"},
      {"Esc at the altitude of set alt", "\x01" "1\r\x1b"},
      {"Esc at a choice", "\x0b\x1b"},
      {"Esc in a dialog of the 0x8E menu", "=p\x1b"},
  };
  for (const auto& c : cases) {
    fresh();
    type(c.keys.substr(1));
    press(static_cast<uint8_t>(c.keys[0]));
    EXPECT_EQ(cmd.code, 0) << c.name;
    EXPECT_EQ(armed(), "") << c.name;
    // The dialogs stop at different depths, so the abort message is looked up by its text and not
    // at a fixed row.
    EXPECT_NE(row_starting("-- aborted --"), "") << c.name << "\n" << screen();
    EXPECT_EQ(row_starting("...waiting"), "") << c.name;
  }
}

// Dialogs that announce another number of replies than 1.
TEST_F(ProcKbd, TheDialogsCountOfRepliesIsArmed) {
  struct CASE {
    const char* name;
    std::string keys;
    const char* armed;
    bool waiting;
  };
  const CASE cases[] = {
      {"track status of all satellites", ">0\r", "0x5C=12", true},
      {"track status of one satellite", ">5\r", "0x5C=1", true},
      // Switching the 0x8F-20 output on expects no answer: no companions,
      // no waiting message.
      {"0x8F-20 output switched", "=p1\r", "", false},
  };
  for (const auto& c : cases) {
    fresh();
    type(c.keys.substr(1));
    press(static_cast<uint8_t>(c.keys[0]));
    // The packet is built in each of these rows, so an empty armed list means that no answer is
    // expected, not that the dialog was aborted.
    EXPECT_NE(cmd.code, 0) << c.name;
    EXPECT_EQ(armed(), c.armed) << c.name;
    EXPECT_EQ(row_starting("...waiting") != "", c.waiting) << c.name << "\n" << screen();
  }
}

TEST_F(ProcKbd, EachKeystrokeStartsWithOneReplyAndAClearFlag) {
  // Leftovers of an earlier command: 't' asks no questions, so no dialog resets them. The count
  // must come out as 1, not 8, and the old abort flag must not keep the reply from being armed.
  num_replies = 8;
  set_cmd_esc(1);
  press('t');
  EXPECT_EQ(armed(), "0x41=1");
}

}  // namespace
