// The I/O options, system data, tracking status and DGPS dialogs: typed
// answers in, the packet, the reply count and the screen out.

#include "commands/io_dialogs.h"

#include "commands/dialog_fixture.h"

namespace {

// Scripted keystrokes drive each dialog on the headless console, and the checks cover the packet
// bytes, the number of replies awaited and the rows left on screen. Table tests go through
// check_packets and check_aborts, which restart the console before each row, so no case sees state
// from the one before. The PromptTexts tests compare the screen instead and call stop and start
// themselves between runs. The last test calls the satellite range check directly, without opening
// the port. The message text below is shared by the abort tables and the screen checks, and is
// compared with whole rows.
const char kSvMessage[] = "SV number must be between 1 and 32 inclusive";

using IoOptions = DialogTest;

TEST_F(IoOptions, BuildsTheQueryOrTheFourOptionBytes) {
  // The full menu question lists yes as 0 and no as 1, the reverse of the off/on lists, so
  // answering 1 leads to the short form.
  const std::string set = pick(1), full = pick(0), short_form = pick(1);
  const std::string on = pick(1), off = pick(0);
  // In the first full menu case the first byte gathers six answers from bit 0 up: 0x01 ECEF, 0x02
  // LLA, 0x04 MSL output, 0x10 double and 0x20 superpacket make 0x37, with bit 3 clear for WGS-84
  // input. In the last byte 0x01, 0x02 and 0x08 make 0x0B. The skipping case keeps ECEF (0x01) and
  // MSL input (0x08), giving 0x09.
  check_packets({
      {"Request", set_IO_options, pick(0), 0x35, {}, 1},
      {"short form 2 2 0 0", set_IO_options, set + short_form + line("2 2 0 0"), 0x35, {0x02, 0x02, 0x00, 0x00}, 1},
      {"short form cuts a fifth byte", set_IO_options, set + short_form + line("12 02 00 00 07"), 0x35,
       {0x12, 0x02, 0x00, 0x00}, 1},
      {"short form without blanks", set_IO_options, set + short_form + line("ff01a5c3"), 0x35,
       {0xFF, 0x01, 0xA5, 0xC3}, 1},
      // ECEF on, LLA on, MSL out, WGS-84 in, double, superpacket on;
      // ECEF velocity off, ENU on; UTC; pseudoranges on, Doppler-smoothed, dBHz.
      {"full menu, every question", set_IO_options,
       set + full + on + on + pick(1) + pick(0) + pick(1) + on + off + on + pick(1) + on + pick(1) + pick(1), 0x35,
       {0x37, 0x02, 0x01, 0x0B}, 1},
      // LLA off skips the altitude output question, pseudoranges off the
      // quality question: ten answers for twelve rows.
      {"full menu, dependent questions skipped", set_IO_options,
       set + full + on + off + pick(1) + pick(0) + off + off + off + pick(0) + off + pick(0), 0x35,
       {0x09, 0x00, 0x00, 0x00}, 1},
  });
}

TEST_F(IoOptions, Aborts) {
  const std::string set = pick(1), short_form = pick(1);
  // Fewer than four bytes abort the dialog rather than being filled up with zeros, while a fifth
  // is merely dropped. Esc partway through the full menu discards the answers already given.
  check_aborts({
      {"Esc at Command", set_IO_options, "\x1b", nullptr},
      {"Ctrl-Z at Enter full menu", set_IO_options, set + "\x1a", nullptr},
      {"two hex bytes", set_IO_options, set + short_form + line("02 02"), nullptr},
      {"three hex bytes", set_IO_options, set + short_form + line("02 02 00"), nullptr},
      {"empty hex line", set_IO_options, set + short_form + "\r", nullptr},
      {"no hex digits", set_IO_options, set + short_form + line("zz"), nullptr},
      {"Esc in the full menu", set_IO_options, set + pick(0) + pick(1) + pick(1) + "\x1b", nullptr},
  });
}

TEST_F(IoOptions, PromptTexts) {
  run(set_IO_options, pick(1) + pick(1) + line("2 2 0 0"));
  expect_rows({"Command:  Set (1)", "Enter full menu?no (1)", "Default is 2 2 0 0:", "2 2 0 0"});

  stop();
  start();
  run(set_IO_options, pick(1) + pick(0) + pick(1) + pick(1) + pick(0) + "\x1b");
  // Esc as the first key leaves the hint of the prompt it aborted.
  expect_rows({
      "Command:  Set (1)",
      "Enter full menu?yes (0)",
      "ECEF position output: on (1)",
      "LLA position output: on (1)",
      "altitude output: WGS-84 (0)",
      "altitude input: (<Space> cycle, <CR> select, ^Z abort)",
  });
}

using SystemData = DialogTest;

TEST_F(SystemData, TypeAndSatellite) {
  // The digit typed is the data type's own code, not its place in the list, which starts at 2.
  // Types 3 to 5 send satellite 0 without asking. The number is cut to its low byte before the
  // range test: 257 becomes 1 and passes.
  check_packets({
      // operation 1 (request), data type, satellite
      {"almanac of SV 5", request_SV_system_data, pick(2) + line("5"), 0x38, {0x01, 0x02, 0x05}, 1},
      {"ephemeris of SV 32", request_SV_system_data, pick(6) + line("32"), 0x38, {0x01, 0x06, 0x20}, 1},
      {"SV 257 is SV 1", request_SV_system_data, pick(2) + line("257"), 0x38, {0x01, 0x02, 0x01}, 1},
      {"health page, no SV asked", request_SV_system_data, pick(3), 0x38, {0x01, 0x03, 0x00}, 1},
      {"ionosphere, no SV asked", request_SV_system_data, pick(4), 0x38, {0x01, 0x04, 0x00}, 1},
      {"UTC, no SV asked", request_SV_system_data, pick(5), 0x38, {0x01, 0x05, 0x00}, 1},
      // A key that is no index starts at the first offered type.
      {"first offered type is almanac", request_SV_system_data, std::string(" \r") + line("7"), 0x38,
       {0x01, 0x02, 0x07}, 1},
  });
}

TEST_F(SystemData, Aborts) {
  // 289 is cut to 33 and refused just like a typed 33. An unreadable number aborts too, but no
  // message is expected for it.
  check_aborts({
      {"Esc at the type", request_SV_system_data, "\x1b", nullptr},
      {"Esc at the SV", request_SV_system_data, pick(2) + "\x1b", nullptr},
      {"unreadable SV", request_SV_system_data, pick(6) + line("abc"), nullptr},
      {"SV 33", request_SV_system_data, pick(2) + line("33"), kSvMessage},
      {"SV 289 (low byte 33)", request_SV_system_data, pick(2) + line("289"), kSvMessage},
      {"SV 0 for an almanac", request_SV_system_data, pick(2) + line("0"), kSvMessage},
  });
}

TEST_F(SystemData, MessageFollowsTheAnswer) {
  run(request_SV_system_data, pick(2) + line("33"));
  expect_rows({"Type of data: almanac (2)", "Enter SV number: 33", kSvMessage});
}

using SatelliteQueries = DialogTest;

TEST_F(SatelliteQueries, AllOrOneSatellite) {
  // Satellite 0 stands for all and raises the awaited replies from 1 to 12; 256 has a low byte of
  // 0 and so does the same.
  check_packets({
      {"track status of all", request_track_info, line("0"), 0x3C, {0x00}, 12},
      {"track status of SV 5", request_track_info, line("5"), 0x3C, {0x05}, 1},
      {"track status of SV 32", request_track_info, line("32"), 0x3C, {0x20}, 1},
      {"track status, SV 256 is all", request_track_info, line("256"), 0x3C, {0x00}, 12},
      {"DGPS corrections of all", request_DGPS_corrections, line("0"), 0x65, {0x00}, 12},
      {"DGPS corrections of SV 1", request_DGPS_corrections, line("1"), 0x65, {0x01}, 1},
  });
}

TEST_F(SatelliteQueries, Aborts) {
  // An empty answer aborts; it is not taken as 0, which would ask for all satellites.
  check_aborts({
      {"track status, SV 33", request_track_info, line("33"), kSvMessage},
      {"track status, SV -1 (low byte 255)", request_track_info, line("-1"), kSvMessage},
      {"track status, empty answer", request_track_info, "\r", nullptr},
      {"track status, Esc", request_track_info, "\x1b", nullptr},
      {"DGPS corrections, SV 40", request_DGPS_corrections, line("40"), kSvMessage},
      {"DGPS corrections, Ctrl-Z", request_DGPS_corrections, "\x1a", nullptr},
  });
}

TEST_F(SatelliteQueries, PromptTexts) {
  run(request_track_info, line("0"));
  expect_rows({"Enter SV PRN number or 0 for all: 0"});
  // The restart gives a fresh command window, so the second prompt is again found on row 1.
  stop();
  start();
  run(request_DGPS_corrections, line("0"));
  expect_rows({"Enter SV PRN number (0 for all): 0"});
}

using DgpsMode = DialogTest;

TEST_F(DgpsMode, QueryOrMode) {
  // A request carries 0xFF in the byte that otherwise holds the mode. In the wrapping case 2
  // preselects the last mode, the space moves on to 0 and carriage return takes it.
  check_packets({
      {"Request", set_dgps_mode, pick(0), 0x62, {0xFF}, 1},
      {"manual GPS", set_dgps_mode, pick(1) + pick(0), 0x62, {0x00}, 1},
      {"manual DGPS", set_dgps_mode, pick(1) + pick(1), 0x62, {0x01}, 1},
      {"auto DGPS/GPS", set_dgps_mode, pick(1) + pick(2), 0x62, {0x02}, 1},
      // Space cycles past the last mode back to the first.
      {"cycling wraps", set_dgps_mode, pick(1) + "2 \r", 0x62, {0x00}, 1},
  });
  check_aborts({
      {"Esc at Command", set_dgps_mode, "\x1b", nullptr},
      {"Esc at the mode", set_dgps_mode, pick(1) + "\x1b", nullptr},
  });
}

TEST_F(DgpsMode, PromptTexts) {
  run(set_dgps_mode, pick(1) + pick(1));
  expect_rows({"Command: Set (1)", "Enter DGPS mode: Manual DGPS (DGPS Req'd) (1)"});
}

TEST(PrnValid, RangeAndMessage) {
  headless_open();
  initialize_screen();
  new_cmd_window();
  scr_clreol();
  EXPECT_EQ(prn_valid(1), 1);
  EXPECT_EQ(prn_valid(32), 1);
  // This has to come before the first refused number, whose message would stay on row 1.
  EXPECT_EQ(row_trim(1), "");
  // Zero is refused here, although the track status and DGPS correction dialogs accept it as all
  // satellites.
  EXPECT_EQ(prn_valid(0), 0);
  EXPECT_EQ(row_trim(1), kSvMessage);
  // No line end: the cursor stays after the message.
  int col, row;
  scr_cursor(&col, &row);
  EXPECT_EQ(row, 1);
  // Columns count from 1 and sizeof includes the terminating null: 44 characters fill columns 1 to
  // 44, and the cursor stands at 45.
  EXPECT_EQ(col, static_cast<int>(sizeof kSvMessage));
  EXPECT_EQ(prn_valid(33), 0);
  EXPECT_EQ(prn_valid(255), 0);
}

}  // namespace
