// The keystroke tables as the help screen lists them: rows, order, texts,
// command codes, and the local commands in high intensity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_console.h"
#include "commands/keystrokes.h"

namespace {

constexpr uint8_t kNormal = 0x17;  // light grey on blue
constexpr uint8_t kBright = 0x1F;  // the same in high intensity
constexpr char kTitle[] = "Keystroke Command List (Key Pkt-ID Description):";

TEST(GetMenu, ThreeCodesGiveThreeTablesAnyOtherLeavesTheListAlone) {
  const KB_CMD* all = nullptr;
  const KB_CMD* rep = nullptr;
  const KB_CMD* sp = nullptr;
  EXPECT_EQ(get_menu(kMenuAll, &all), 0);
  EXPECT_EQ(get_menu(kMenuRepeat, &rep), 0);
  EXPECT_EQ(get_menu(kMenu8E, &sp), 0);
  ASSERT_TRUE(all && rep && sp);
  EXPECT_EQ(all[0].kbch, 'V');
  EXPECT_EQ(rep[5].cmdcode, 0x120);
  EXPECT_EQ(sp[3].replycode, 0x126);

  const KB_CMD* untouched = all;
  for (int16_t code : {0, 1, -3, 0x8F}) {
    EXPECT_EQ(get_menu(code, &untouched), 1) << code;
    EXPECT_EQ(untouched, all) << code;
  }
}

// Each table's records before its end record, with their 17-character
// texts and the end record itself.
TEST(GetMenu, EveryTableEndsWithTheEndRecordAfterItsCommands) {
  struct CASE {
    const char* name;
    int16_t code;
    int records;
  };
  const CASE cases[] = {{"main", kMenuAll, 34}, {"repeat", kMenuRepeat, 6}, {"0x8E", kMenu8E, 4}};
  for (const auto& c : cases) {
    const KB_CMD* t = nullptr;
    ASSERT_EQ(get_menu(c.code, &t), 0) << c.name;
    int n = 0;
    while (t[n].cmdcode != 0) {
      EXPECT_EQ(std::string(t[n].cmdtext).size(), 17u) << c.name << " record " << n;
      ++n;
    }
    EXPECT_EQ(n, c.records) << c.name;
    EXPECT_STREQ(t[n].cmdtext, "end record       ") << c.name;
    EXPECT_EQ(t[n].kbch, 0) << c.name;
    EXPECT_EQ(t[n].replycode, 0) << c.name;
    EXPECT_EQ(t[n].cmdfn, nullptr) << c.name;
    if (c.code == kMenuRepeat) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(t[i].cmdfn, nullptr) << "repeat record " << i;
    }
  }
}

class HelpScreen : public CommandConsole {};

TEST_F(HelpScreen, MainTableInTwelveRowsOfThreeColumnMajor) {
  display_cmds(kMenuAll);
  const std::vector<std::string> expected = {
      kTitle,
      "  V  --  show rowaterm ver  t 0x21 show time          O 0x35 set  I/O options",
      " ^W  --  repeat command     i 0x23 input XYZ pos      w 0x37 show last fix",
      " ^F  --  log ROWA to file   M 0x24 show 2D/3D mode    $ 0x38 receive SV data",
      " ^G  --  log ROWA hourly   ^R 0x25 reset receiver     > 0x3C show track status",
      "  %  --  ROWA cmd string    h 0x26 receiver health    D 0x62 *set DGPS mode",
      "  !  --  download almanac   s 0x27 show sig levels    / 0x65 show DGPS info",
      "  @  --  upload almanac    ^A 0x2A altitude for 2-D   l 0x70 filter control",
      " ^I  --  set PC serial prt  I 0x2B input LLA pos      q 0x7A NMEA output cntrl",
      "  =  --  Superpkt 8Eh menu  o 0x2D show osc offset    p 0xBB rcvr configure",
      "  S  --  show sky view      T 0x2E set time from PC   U 0xBC port configure",
      " ^K 0x1E clear battery RAM  b 0x31 set acc ECEF pos",
      "  v 0x1F show S/W version   B 0x32 set acc LLA pos",
      "",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), expected[i]) << screen();
  // The list ends with a line break: the cursor waits at the start of the next row.
  int col, r;
  scr_cursor(&col, &r);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(r, 14);
}

TEST_F(HelpScreen, TitleAndLocalCommandsBrightEverythingElseNormal) {
  display_cmds(kMenuAll);
  const int title_len = static_cast<int>(sizeof kTitle) - 1;
  for (int c = 1; c <= title_len; ++c) EXPECT_EQ(scr_attr(c, 1), kBright) << "title column " << c;
  EXPECT_EQ(scr_attr(title_len + 1, 1), kNormal) << "the rest of the title row";
  // Rows 2 to 11 begin with a local command, rows 12 and 13 with a packet.
  for (int r = 2; r <= 13; ++r) {
    const uint8_t first = r <= 11 ? kBright : kNormal;
    for (int c = 1; c <= 26; ++c) EXPECT_EQ(scr_attr(c, r), first) << "row " << r << " column " << c;
    for (int c = 27; c <= kScreenCols; ++c) EXPECT_EQ(scr_attr(c, r), kNormal) << "row " << r << " column " << c;
  }
  // Text written after the list is in the normal attribute again.
  scr_puts("x");
  EXPECT_EQ(scr_attr(1, 14), kNormal);
}

TEST_F(HelpScreen, SuperpacketAndRepeatTablesInTwoRows) {
  struct CASE {
    const char* name;
    int16_t code;
    const char* row2;
    const char* row3;
  };
  const CASE cases[] = {
      {"0x8E", kMenu8E, "  d 0x15 Datum Index        p 0x20 Std PosVel spkt",
       "  f 0x19 UTM Control        s 0x26 Save to NV Memory"},
      // 0x120 takes three digits, so the last cell is 27 characters wide.
      {"repeat", kMenuRepeat, "  t 0x21 show time          s 0x27 show sig levels    / 0x65 show DGPS info",
       "  o 0x2D show osc offset    > 0x3C show track status  = 0x120 Pos/Vel fixes"},
  };
  for (const auto& c : cases) {
    fresh();
    display_cmds(c.code);
    EXPECT_EQ(row(1), kTitle) << c.name;
    EXPECT_EQ(row(2), c.row2) << c.name;
    EXPECT_EQ(row(3), c.row3) << c.name;
    EXPECT_EQ(row(4), "") << c.name;
    for (int col = 1; col <= kScreenCols; ++col) EXPECT_EQ(scr_attr(col, 3), kNormal) << c.name << " column " << col;
  }
}

}  // namespace
