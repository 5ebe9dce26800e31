// The filter, NMEA, receiver configuration, port, datum, UTM and 0x8F-20
// output dialogs: typed answers in, the packet, the reply count, the PC port
// change and the screen out.

#include <string>
#include <vector>

#include "commands/dialog_fixture.h"

namespace {

using FilterDialog = DialogTest;

TEST_F(FilterDialog, QueryOrSwitches) {
  const std::string set = pick(1), dis = pick(0), en = pick(1);
  check_packets({
      {"Request", set_pos_filter_operation, pick(0), 0x70, {}, 1},
      // dynamic, static, altitude, extra; the static filter is not asked
      // without the dynamic filter and goes out disabled
      {"dynamic off, altitude on", set_pos_filter_operation, set + dis + en, 0x70, {0x00, 0x00, 0x01, 0x00}, 1},
      {"dynamic off, altitude off", set_pos_filter_operation, set + dis + dis, 0x70, {0x00, 0x00, 0x00, 0x00}, 1},
      {"all three asked", set_pos_filter_operation, set + en + en + dis, 0x70, {0x01, 0x01, 0x00, 0x00}, 1},
      {"static off", set_pos_filter_operation, set + en + dis + en, 0x70, {0x01, 0x00, 0x01, 0x00}, 1},
  });
  check_aborts({
      {"Esc at the operation", set_pos_filter_operation, "\x1b", nullptr},
      {"Esc at the dynamic filter", set_pos_filter_operation, set + "\x1b", nullptr},
      {"Esc at the static filter", set_pos_filter_operation, set + en + "\x1b", nullptr},
      {"Ctrl-Z at the altitude filter", set_pos_filter_operation, set + dis + "\x1a", nullptr},
  });
}

TEST_F(FilterDialog, SummaryLines) {
  run(set_pos_filter_operation, pick(1) + pick(0) + pick(1));
  expect_rows({
      "Position filter operation:  Set (1)",
      "PV dynamic filter:  DISABLE (0)",
      "Altitude filter:  ENABLE  (1)",
      "",
      "PV filter DISABLE, Altitude filter ENABLE",
      "",
  });

  stop();
  start();
  run(set_pos_filter_operation, pick(1) + pick(1) + pick(1) + pick(0));
  expect_rows({
      "Position filter operation:  Set (1)",
      "PV dynamic filter:  ENABLE  (1)",
      "PV static filter:  ENABLE  (1)",
      "Altitude filter:  DISABLE (0)",
      "",
      "PV dynamic filter ENABLE , PV static filter ENABLE , Altitude filter DISABLE",
  });
}

using NmeaDialog = DialogTest;

TEST_F(NmeaDialog, IntervalAndMessageMask) {
  const std::string set = pick(1), on = pick(1), off = pick(0);
  std::string all_on;
  for (int i = 0; i < 7; ++i) all_on += on;
  check_packets({
      {"Request", set_NMEA_parameters, pick(0), 0x7A, {0x00}, 1},
      // subcode 0, interval, mask (big-endian): GGA GLL VTG GSV GSA ZDA = bits 0-5, RMC = bit 8
      {"all seven on", set_NMEA_parameters, set + line("5") + all_on, 0x7A, {0x00, 0x05, 0x00, 0x00, 0x01, 0x3F}, 1},
      {"GGA, GLL, GSV", set_NMEA_parameters, set + line("1") + on + on + off + on + off + off + off, 0x7A,
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x0B}, 1},
      {"RMC alone", set_NMEA_parameters, set + line("20") + off + off + off + off + off + off + on, 0x7A,
       {0x00, 0x14, 0x00, 0x00, 0x01, 0x00}, 1},
      // The interval is not tested against 1 to 20: 300 goes out as its low byte.
      {"interval 300", set_NMEA_parameters, set + line("300") + off + off + off + off + off + off + off, 0x7A,
       {0x00, 0x2C, 0x00, 0x00, 0x00, 0x00}, 1},
  });
  check_aborts({
      {"Esc at the operation", set_NMEA_parameters, "\x1b", nullptr},
      {"empty interval", set_NMEA_parameters, set + "\r", nullptr},
      {"Esc at ZDA", set_NMEA_parameters, set + line("5") + on + on + on + on + on + "\x1b", nullptr},
  });
}

TEST_F(NmeaDialog, MessagePrompts) {
  run(set_NMEA_parameters, pick(1) + line("5") + "1\r0\r1\r0\r1\r0\r1\r");
  expect_rows({
      "Operation:  Set (1)", "NMEA interval ( 1 - 20 seconds ): 5", "GGA msg:  on (1)", "GLL msg:  off (0)",
      "VTG msg:  on (1)",    "GSV msg:  off (0)",                   "GSA msg:  on (1)", "ZDA msg:  off (0)",
      "RMC msg:  on (1)",
  });
}

using RcvrConfigDialog = DialogTest;

TEST_F(RcvrConfigDialog, QueryAndSetForBothSubcodes) {
  const std::string masks = line("10") + line("2.5") + line("12") + line("5");
  check_packets({
      {"subcode 3, Request", set_vorlank_rcvr_config, pick(3) + pick(0), 0xBB, {0x03}, 1},
      {"subcode 0, Request", set_vorlank_rcvr_config, pick(0) + pick(0), 0xBB, {0x00}, 1},
      {"subcode 0, Set", set_vorlank_rcvr_config, pick(0) + pick(1) + pick(4) + pick(2) + pick(1) + masks + line("30"),
       0xBB,
       {
           0x00, 0x04, 0x02, 0x01,  // subcode, 3-D, auto DGPS/GPS, land
           0x00,                    // not used by subcode 0
           0x3E, 0x32, 0xB8, 0xC2,  // elevation mask 10 degrees in radians
           0x40, 0x20, 0x00, 0x00,  // signal mask 2.5
           0x41, 0x40, 0x00, 0x00,  // DOP mask 12
           0x40, 0xA0, 0x00, 0x00,  // DOP switch 5
           0x1E,                    // DGPS age limit 30 s
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       },
       1},
      // The dialog asks for no track mode: the subcode 3 form carries 0.
      {"subcode 3, Set, no-change masks", set_vorlank_rcvr_config,
       pick(3) + pick(1) + pick(3) + pick(0) + pick(4) + line("-1") + line("-1") + line("-1") + line("-1") +
           line("300"),
       0xBB,
       {
           0x03, 0x03, 0x00, 0x04,  // subcode, 2-D, manual GPS, static
           0x00, 0x00,              // unused
           0x00,                    // track mode
           0, 0, 0, 0, 0, 0, 0, 0,  // unused
           0xBC, 0x8E, 0xFA, 0x35,  // elevation mask -1 converted to radians
           0xBF, 0x80, 0x00, 0x00,  // signal mask -1
           0xBF, 0x80, 0x00, 0x00,  // DOP mask -1
           0xBF, 0x80, 0x00, 0x00,  // DOP switch -1
           0, 0, 0, 0,              // unused
           0x2C,                    // DGPS age limit 300, low byte
           0, 0, 0, 0,              // unused
       },
       1},
  });
}

TEST_F(RcvrConfigDialog, Aborts) {
  const std::string head = pick(0) + pick(1) + pick(0) + pick(0) + pick(0);
  check_aborts({
      {"Esc at the subcode", set_vorlank_rcvr_config, "\x1b", nullptr},
      {"Esc at Command", set_vorlank_rcvr_config, pick(0) + "\x1b", nullptr},
      {"Esc at the dynamics code", set_vorlank_rcvr_config, pick(0) + pick(1) + pick(0) + pick(0) + "\x1b", nullptr},
      {"empty elevation mask", set_vorlank_rcvr_config, head + "\r", nullptr},
      {"unreadable DOP mask", set_vorlank_rcvr_config, head + line("1") + line("1") + line("x"), nullptr},
      {"empty age limit", set_vorlank_rcvr_config, head + line("1") + line("1") + line("1") + line("1") + "\r",
       nullptr},
  });
}

TEST_F(RcvrConfigDialog, PromptTexts) {
  run(set_vorlank_rcvr_config,
      pick(3) + pick(1) + pick(4) + pick(1) + pick(2) + line("5") + line("3") + line("6") + line("4") + line("20"));
  expect_rows({
      "Subcode:  3 (3)",
      "Command:  Set (1)",
      "Operating mode:  3-D (4)",
      "DGPS mode:  Manual DGPS (DGPS Req'd) (1)",
      "Dynamics code:   Sea (2)",
      "Enter elev angle mask (deg, -1 = no change): 5",
      "Enter SNR mask (AMUs, -1 = no change):   3",
      "Enter DOP mask (-1 = no change):       6",
      "Enter DOP switch (-1 = no change):     4",
      "Enter DGPS age limit (sec):     20",
  });
}

using PortDialog = DialogTest;

// One run of the receiver port dialog that sets the port.
struct PORT_CASE {
  const char* name;
  std::string keys;
  std::vector<uint8_t> data;
  int pc_change;  // pc_change_com afterwards
  int pc[4];      // pc_baud_rate, pc_data_bits, pc_parity, pc_stop_bits when recorded
};

TEST_F(PortDialog, SetsTheReceiverPortAndRecordsThePcChange) {
  const std::string set = pick(1);
  const PORT_CASE cases[] = {
      // port, in and out speed, data bits, parity, stop bits, flow control, protocols in and out, reserved
      {"9600 8 ODD 1, ROWA out, PC follows", set + pick(7) + pick(3) + pick(1) + pick(0) + "\r" + pick(1) + "yy",
       {0x00, 0x07, 0x07, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00},
       1,
       {7, 3, 8, 0}},
      {"38400 8 EVEN 2, NMEA out, PC follows", set + pick(9) + pick(3) + pick(2) + pick(1) + "\r" + pick(2) + "Yy",
       {0x00, 0x09, 0x09, 0x03, 0x02, 0x01, 0x00, 0x02, 0x04, 0x00},
       1,
       {9, 3, 24, 1}},
      {"4800 8 NONE 1, PC follows", set + pick(6) + pick(3) + pick(0) + pick(0) + "\r" + pick(1) + "yy",
       {0x00, 0x06, 0x06, 0x03, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00},
       1,
       {6, 3, 0, 0}},
      {"19200, PC stays", set + pick(8) + pick(3) + pick(1) + pick(0) + "\r" + pick(1) + "yn",
       {0x00, 0x08, 0x08, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00},
       0,
       {-1, -1, -1, -1}},
      // Any key continues after the input protocol notice, Esc included.
      {"Esc at the notice is no abort", set + pick(7) + pick(3) + pick(1) + pick(0) + "\x1b" + pick(1) + "yn",
       {0x00, 0x07, 0x07, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00},
       0,
       {-1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    stop();
    start();
    const ROWAPKT pkt = run(set_rcvr_serial_port_config, c.keys);
    EXPECT_EQ(cmd_esc(), 0) << c.name << "\n" << screen();
    EXPECT_EQ(pkt.code, 0xBC) << c.name;
    EXPECT_EQ(data(pkt), c.data) << c.name;
    EXPECT_TRUE(all_keys_used()) << c.name << "\n" << screen();
    EXPECT_EQ(pc_change_com, c.pc_change) << c.name;
    EXPECT_EQ(pc_baud_rate, c.pc[0]) << c.name;
    EXPECT_EQ(pc_data_bits, c.pc[1]) << c.name;
    EXPECT_EQ(pc_parity, c.pc[2]) << c.name;
    EXPECT_EQ(pc_stop_bits, c.pc[3]) << c.name;
    // Only the dispatcher applies the change, after the command was sent.
    EXPECT_EQ(pdef.baud_code, 7) << c.name;
    EXPECT_EQ(pdef.parity_code, 8) << c.name;
  }
}

TEST_F(PortDialog, RequestAndAborts) {
  const std::string head = pick(1) + pick(7) + pick(3) + pick(1) + pick(0);
  check_packets({{"Request, port 1", set_rcvr_serial_port_config, pick(0), 0xBC, {0x00}, 1}});
  check_aborts({
      {"Esc at Command", set_rcvr_serial_port_config, "\x1b", nullptr},
      {"Esc at the speed", set_rcvr_serial_port_config, pick(1) + "\x1b", nullptr},
      {"Esc at the stop bits", set_rcvr_serial_port_config, pick(1) + pick(7) + pick(3) + pick(1) + "\x1b", nullptr},
      {"Esc at the output protocol", set_rcvr_serial_port_config, head + "\r\x1b", nullptr},
      {"no to setting the port", set_rcvr_serial_port_config, head + "\r" + pick(1) + "n",
       "Set receiver serial port? (Y/N) NO"},
      {"Esc at setting the port", set_rcvr_serial_port_config, head + "\r" + pick(1) + "\x1b", nullptr},
      // The PC question aborted: nothing is sent and the PC port is not
      // asked to follow.
      {"Esc at the PC question", set_rcvr_serial_port_config, head + "\r" + pick(1) + "y\x1b", nullptr},
  });
  EXPECT_EQ(pc_baud_rate, -1);
}

TEST_F(PortDialog, Texts) {
  run(set_rcvr_serial_port_config, pick(1) + pick(7) + pick(3) + pick(1) + pick(0) + "\r" + pick(1) + "yy");
  expect_rows({
      "Command:  Set (1)",
      "Set RECEIVER Port Configuration",
      "Baud rate: 9600 (7)",
      "Data bits: 8 (3)",
      "Parity: ODD (1)",
      "Stop bits: 1 (0)",
      "Protocol in: Corvel KX supports only ROWA for input. Press RETURN to continue.",
      "Protocol out:  ROWA  (1)",
      "",
      "Set receiver serial port? (Y/N) YES",
      "Change PC serial configuration to match? (Y/N) YES",
  });
}

// Over a TCP connection the line settings belong to the server: the answer
// that would make the PC follow says so, records nothing, and the receiver
// is still sent its new settings.
TEST_F(PortDialog, OnATcpConnectionThePcPortIsLeftToTheServer) {
  ASSERT_EQ(serial_set_device("tcp:127.0.0.1:4001"), 0);
  const ROWAPKT pkt =
      run(set_rcvr_serial_port_config, pick(1) + pick(7) + pick(3) + pick(1) + pick(0) + "\r" + pick(1) + "yy");
  serial_set_device("loop0");
  EXPECT_EQ(cmd_esc(), 0);
  EXPECT_EQ(pkt.code, 0xBC);
  EXPECT_EQ(data(pkt), (std::vector<uint8_t>{0x00, 0x07, 0x07, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00}));
  EXPECT_EQ(pc_change_com, 0);
  EXPECT_EQ(pc_baud_rate, -1);
  // Below "Change PC serial configuration to match? (Y/N) YES", the last
  // question, and nothing after it.
  const auto r = rows();
  ASSERT_GE(r.size(), 13u);
  EXPECT_EQ(r[10], "Change PC serial configuration to match? (Y/N) YES") << screen();
  EXPECT_EQ(r[11], "The line settings of tcp:127.0.0.1:4001 are set on the server.") << screen();
  EXPECT_EQ(r[12], "") << screen();
}

using SuperpacketDialogs = DialogTest;

TEST_F(SuperpacketDialogs, DatumUtmAndPositionOutput) {
  check_packets({
      {"datum Request", set_datum, pick(0), 0x8E, {0x15}, 1},
      // subcode, datum index high byte 0, low byte
      {"datum 16", set_datum, pick(1) + line("16"), 0x8E, {0x15, 0x00, 0x10}, 1},
      {"datum 300, low byte", set_datum, pick(1) + line("300"), 0x8E, {0x15, 0x00, 0x2C}, 1},
      {"UTM Enable", set_UTM_status, pick(0), 0x8E, {0x19, 0x45}, 1},
      {"UTM Disable", set_UTM_status, pick(1), 0x8E, {0x19, 0x44}, 1},
      {"UTM Query", set_UTM_status, pick(2), 0x8E, {0x19}, 1},
      // Switching the output awaits no reply.
      {"0x8F-20 off", superpacket_20_control, pick(0), 0x8E, {0x20, 0x00}, 0},
      {"0x8F-20 on", superpacket_20_control, pick(1), 0x8E, {0x20, 0x01}, 0},
      {"0x8F-20 query", superpacket_20_control, pick(2), 0x8E, {0x20}, 1},
  });
  check_aborts({
      {"datum, Esc at Command", set_datum, "\x1b", nullptr},
      {"datum, empty index", set_datum, pick(1) + "\r", nullptr},
      {"UTM, Esc", set_UTM_status, "\x1b", nullptr},
      {"0x8F-20, Esc", superpacket_20_control, "\x1b", nullptr},
  });
}

TEST_F(SuperpacketDialogs, PromptTexts) {
  run(set_UTM_status, pick(2));
  expect_rows({"Before enabling UTM, set double/single precision with 0x35 command",
               "Select UTM position state: Query   (2)"});
  stop();
  start();
  run(set_datum, pick(1) + line("7"));
  expect_rows({"Command: Set (1)", "Enter Desired Datum index:  7"});
  stop();
  start();
  run(superpacket_20_control, pick(2));
  expect_rows({"Superpacket output:  query (2)"});
}

}  // namespace
