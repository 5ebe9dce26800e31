// The status line on row 25: its text in every state of the link, the log
// and the repeat query, how it is cut to 80 columns, and when it is drawn.

#include "control/status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/windows.h"
#include "console/pc_port.h"
#include "control/routing.h"
#include "control/serial_io.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "rawlog/rawlog.h"
#include "serial/loopback.h"
#include "serial/serial.h"

namespace {

constexpr uint32_t kStart = 1000;  // the fake clock when the line starts counting
constexpr time_t kSilenceBegan = 1767229323;  // 2026-01-01 01:02:03 UTC

// The items as the line joins them.
std::string line(const std::vector<std::string>& items) {
  // The row opens with one blank, and the separator stands only between items: {"a", "b"} gives "
  // a \xB3 b". \xB3 is the vertical bar of code page 437.
  std::string s = " ";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? " \xB3 " : "") + items[i];
  return s;
}

std::string row25() { return row_trim(kScreenRows); }

// A device that describes itself, as a network or replay device does.
int describe_tcp(char* buf, size_t n) {
  snprintf(buf, n, "tcp 127.0.0.1:4001");
  return 0;
}
// A loopback device in all but its description. In the text cases that description replaces both
// the device name and the port settings.
SERIAL_DEVICE described_device() {
  SERIAL_DEVICE d = *loopback_device();
  d.describe = describe_tcp;
  return d;
}

class StatusLine : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }
  // A fresh start, for the test and for each row of a cases[] table.
  void start() {
    headless_open();
    text_color[0] = 0x07;
    pdef = PORT_DEF{1, 7, 3, 0, 8};
    packet_counts = PACKET_COUNTS{};
    routing_reset();
    log_reset();
    loopback_clear();
    serial_use_device(loopback_device());
    serial_set_device("/dev/ttyUSB0");
    initsio(&pdef);
    clock_set_fake(true, kStart, 0);
    status_line_reset();
  }
  void stop() {
    if (rowastream) fclose(rowastream);
    log_reset();
    routing_reset();
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    clock_set_fake(false, 0, 0);
  }
  static void at(uint32_t ms) { clock_set_fake(true, ms, 0); }
  static void receive_byte() {
    const uint8_t b = 0x10;
    serial_receive(&b, 1);
  }
};

struct TextCase {
  const char* name;
  std::function<void()> setup;
  std::string expect;
};

TEST_F(StatusLine, TextForEachState) {
  static SERIAL_DEVICE tcp = described_device();
  const std::string kDev = "/dev/ttyS0", kSet = "9600 8-O-1", kNone = "rx 0 tx 0 bad 0", kIdle = "S: sky view";
  // Where the line would pass 80 columns the hint is left out.
  const TextCase cases[] = {
      {"connected", [] {}, line({kDev, kSet, "connected", kNone, "no log", kIdle})},
      {"silent just under 5 s", [] { at(kStart + 4999); }, line({kDev, kSet, "connected", kNone, "no log", kIdle})},
      {"silent for 5 s", [] { at(kStart + 5000); }, line({kDev, kSet, "no data for 5 s", kNone, "no log"})},
      {"silent for 12.9 s", [] { at(kStart + 12900); }, line({kDev, kSet, "no data for 12 s", kNone, "no log"})},
      {"silent just under a minute", [] { at(kStart + 59999); },
       line({kDev, kSet, "no data for 59 s", kNone, "no log"})},
      // The time of the last byte, not of now, and in UTC.
      {"silent for a minute: the time the silence began",
       [] {
         clock_set_fake(true, kStart + 2000, kSilenceBegan);
         receive_byte();
         status_line_update();
         clock_set_fake(true, kStart + 62000, kSilenceBegan + 60);
       },
       line({kDev, kSet, "no data since 01:02:03", kNone, "no log"})},
      {"silent for hours", [] { clock_set_fake(true, kStart + 7200000, kSilenceBegan + 7200); },
       line({kDev, kSet, "no data since 00:00:00", kNone, "no log"})},
      {"a byte ends the silence",
       [] {
         at(kStart + 9000);
         status_line_update();
         receive_byte();
         at(kStart + 13000);
       },
       line({kDev, kSet, "connected", kNone, "no log", kIdle})},
      {"lost", [] { serial_device_gone(); }, line({kDev, kSet, "lost, waiting", kNone, "no log"})},
      {"back: the silence counts from the reopen",
       [] {
         serial_device_gone();
         at(kStart + 20000);
         status_line_update();
         initsio(&pdef);
         at(kStart + 24000);
       },
       line({kDev, kSet, "connected", kNone, "no log", kIdle})},
      {"counts", [] { packet_counts = PACKET_COUNTS{1234, 12, 3}; },
       line({kDev, kSet, "connected", "rx 1234 tx 12 bad 3", "no log"})},
      {"other settings", [] { pdef = PORT_DEF{1, 6, 3, 1, 24}; },
       line({kDev, "4800 8-E-2", "connected", kNone, "no log", kIdle})},
      {"no parity", [] { pdef = PORT_DEF{1, 9, 3, 0, 0}; },
       line({kDev, "38400 8-N-1", "connected", kNone, "no log", kIdle})},
      {"a speed past 38400", [] { pdef = PORT_DEF{1, 11, 3, 0, 0}; },
       line({kDev, "115200 8-N-1", "connected", kNone, "no log", kIdle})},
      {"a code that names no speed", [] { pdef = PORT_DEF{1, 13, 3, 0, 8}; },
       line({kDev, "0 8-O-1", "connected", kNone, "no log", kIdle})},
      {"the device's own description",
       [] {
         closeserial();
         serial_use_device(&tcp);
         initsio(&pdef);
       },
       line({"tcp 127.0.0.1:4001", "connected", kNone, "no log", kIdle})},
      {"simulated receiver", [] { serial_set_device_label("simulated receiver"); },
       line({"simulated receiver", kSet, "connected", kNone, "no log"})},
      {"logging: the settings make room",
       [] {
         rowastream = tmpfile();
         std::snprintf(rowafilename, sizeof rowafilename, "T450-116.ROW");
         std::vector<char> bytes(12345, 'x');
         fwrite(bytes.data(), 1, bytes.size(), rowastream);
       },
       line({kDev, "connected", kNone, "log T450-116.ROW 12.3 kB"})},
      {"a small log",
       [] {
         rowastream = tmpfile();
         std::snprintf(rowafilename, sizeof rowafilename, "run.bin");
         fwrite("abc", 1, 3, rowastream);
       },
       line({kDev, kSet, "connected", kNone, "log run.bin 3 B"})},
      {"repeat", [] { repeat_report_code = 0x41; }, line({kDev, kSet, "connected", kNone, "no log", "repeat 0x21"})},
      {"repeat of the fixes", [] { repeat_report_code = 0x120; },
       line({kDev, kSet, "connected", kNone, "no log", "repeat 0x8F-20"})},
  };
  for (const TextCase& c : cases) {
    start();
    serial_set_device(kDev.c_str());
    c.setup();
    char text[kScreenCols + 1];
    status_line_text(text);
    EXPECT_EQ(text, c.expect) << c.name;
    status_line_update();
    EXPECT_EQ(row25(), c.expect) << c.name;
    stop();
  }
}

TEST_F(StatusLine, LongLinesLoseTheLeastImportantItemsFirst) {
  const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const struct {
    const char* name;
    std::string device;
    bool log;
    int16_t repeat;
    std::string expect;
  } cases[] = {
      {"the hint goes first", "/dev/ttyUSB0", false, 0,
       line({"/dev/ttyUSB0", "9600 8-O-1", "connected", "rx 1234 tx 0 bad 0", "no log"})},
      {"a long device name is cut to 24 columns next", kById, false, 0,
       line({"...T_A50285BI-if00-port0", "9600 8-O-1", "connected", "rx 1234 tx 0 bad 0", "no log"})},
      {"then the settings", "/dev/ttyUSB0", true, 0,
       line({"/dev/ttyUSB0", "connected", "rx 1234 tx 0 bad 0", "log T450-116.ROW 12.3 kB"})},
      {"then the repeat", "/dev/ttyUSB0", true, 0x41,
       line({"/dev/ttyUSB0", "connected", "rx 1234 tx 0 bad 0", "log T450-116.ROW 12.3 kB"})},
      {"then the counts", kById, true, 0x41,
       line({"...T_A50285BI-if00-port0", "connected", "log T450-116.ROW 12.3 kB"})},
  };
  for (const auto& c : cases) {
    start();
    serial_set_device(c.device.c_str());
    packet_counts.received = 1234;
    if (c.log) {
      rowastream = tmpfile();
      std::snprintf(rowafilename, sizeof rowafilename, "T450-116.ROW");
      std::vector<char> bytes(12345, 'x');
      fwrite(bytes.data(), 1, bytes.size(), rowastream);
    }
    repeat_report_code = c.repeat;
    status_line_update();
    EXPECT_EQ(row25(), c.expect) << c.name;
    stop();
  }
}

TEST_F(StatusLine, DrawnInTheReportColoursReversedAndOnlyOnRow25) {
  // Window, cursor and colour get values of their own, and the window leaves out row 25, so
  // drawing that does not restore them is noticed below.
  scr_window(1, 1, kScreenCols, 24);
  scr_gotoxy(5, 7);
  scr_textattr(0x17);
  status_line_update();
  // The report colour 0x07 from SetUp with foreground and background exchanged.
  EXPECT_TRUE(row_attr_is(kScreenRows, 0x70));
  TEXT_INFO ti;
  scr_gettextinfo(&ti);
  EXPECT_EQ(ti.wintop, 1);
  EXPECT_EQ(ti.winbottom, 24);
  EXPECT_EQ(ti.curx, 5);
  EXPECT_EQ(ti.cury, 7);
  EXPECT_EQ(ti.attribute, 0x17);
  for (int r = 1; r < kScreenRows; ++r) EXPECT_EQ(row_trim(r), "") << "row " << r;
}

TEST_F(StatusLine, StateChangesShowAtOnceCountsAtMostOnceASecond) {
  status_line_update();
  const std::string first = row25();
  ASSERT_NE(first.find("rx 0 tx 0"), std::string::npos);

  // A count alone waits until a second has passed since the last drawing.
  at(kStart + 300);
  packet_counts.received = 1;
  status_line_update();
  EXPECT_EQ(row25(), first);
  // The last drawing was at kStart, so 700 of the 1000 ms remain at 300.
  EXPECT_EQ(status_line_wait_ms(), 700);
  at(kStart + 1000);
  status_line_update();
  EXPECT_NE(row25().find("rx 1 tx 0"), std::string::npos) << row25();

  // A change of state is drawn at once, with the counts as they are.
  at(kStart + 1100);
  // Only 100 ms after the last drawing, so this count alone would be held back; the repeat set
  // with it brings it out.
  packet_counts.received = 2;
  // The code set is that of the report, while the line names the query that asks for it: 0x47
  // shows as 0x27.
  repeat_report_code = 0x47;
  status_line_update();
  EXPECT_NE(row25().find("rx 2 tx 0"), std::string::npos) << row25();
  EXPECT_NE(row25().find("repeat 0x27"), std::string::npos) << row25();
  serial_device_gone();
  status_line_update();
  EXPECT_NE(row25().find("lost, waiting"), std::string::npos) << row25();
  // Lost, nothing changes by itself: no wake-up is asked for.
  EXPECT_EQ(status_line_wait_ms(), -1);
}

TEST_F(StatusLine, SilenceWakesOnceASecondOnlyWhileShown) {
  status_line_update();
  EXPECT_EQ(status_line_wait_ms(), static_cast<int>(kSilenceMs));
  at(kStart + 7250);
  status_line_update();
  EXPECT_NE(row25().find("no data for 7 s"), std::string::npos) << row25();
  EXPECT_EQ(status_line_wait_ms(), 750);

  // A full-screen view covers row 25: nothing drawn, no wake-ups.
  status_line_suspend(true);
  scr_put_row(kScreenRows, "the view's own row", 0x07);
  at(kStart + 9000);
  status_line_update();
  EXPECT_EQ(row25(), "the view's own row");
  EXPECT_EQ(status_line_wait_ms(), -1);
  // Back: drawn at once with the seconds that have passed meanwhile.
  status_line_suspend(false);
  status_line_update();
  EXPECT_NE(row25().find("no data for 9 s"), std::string::npos) << row25();

  // After a minute the line shows when the silence began, which needs no
  // more redraws: the wait loop is not woken for it again.
  status_line_suspend(false);
  at(kStart + 59500);
  status_line_update();
  EXPECT_NE(row25().find("no data for 59 s"), std::string::npos) << row25();
  EXPECT_EQ(status_line_wait_ms(), 500);
  at(kStart + 60500);
  status_line_update();
  EXPECT_NE(row25().find("no data since 00:00:00"), std::string::npos) << row25();
  EXPECT_EQ(status_line_wait_ms(), -1);
  at(kStart + 3600000);
  status_line_update();
  EXPECT_NE(row25().find("no data since 00:00:00"), std::string::npos) << row25();
  EXPECT_EQ(status_line_wait_ms(), -1);

  // Turned off, as with --no-status: row 25 is left alone.
  status_line_enable(false);
  scr_put_row(kScreenRows, "", 0x07);
  at(kStart + 15000);
  status_line_update();
  EXPECT_EQ(row25(), "");
  EXPECT_EQ(status_line_wait_ms(), -1);
}

// The line stands on the screen's last row; a screen of 24 rows has none,
// so nothing is drawn there and no wake-up is asked for; after a resize the
// line is drawn at once on its new row.
TEST_F(StatusLine, OnTheLastRowOfTheScreen) {
  scr_set_rows(40);
  status_line_update();
  EXPECT_NE(row_trim(40).find("connected"), std::string::npos) << row_trim(40);
  EXPECT_EQ(row_trim(kScreenRows), "");

  scr_set_rows(24);
  scr_put_row(24, "report text", 0x07);
  status_line_moved();
  at(kStart + 7000);
  status_line_update();
  EXPECT_EQ(row_trim(24), "report text") << "row 24 belongs to the windows";
  EXPECT_EQ(status_line_wait_ms(), -1);

  scr_set_rows(25);
  scr_put_row(25, "", 0x07);
  status_line_moved();
  status_line_update();
  EXPECT_NE(row25().find("no data for 7 s"), std::string::npos) << row25();
}

}  // namespace
