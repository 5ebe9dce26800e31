// The receiver's stream in the station: a port change that a console sends
// and the receiver confirms is followed by the station's own line.

#include "station/receiver_stream.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "station/station_fixture.h"

namespace {

TEST_F(StationOnPty, APortChangeTheReceiverConfirmsIsFollowed) {
  start();
  CONSOLE_CLIENT console = attach(rw_port);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.master, &before), 0);
  EXPECT_EQ(cfgetospeed(&before), B9600);
  // Port 1 at 19200 baud, 8 data bits, no parity, 1 stop bit.
  const std::vector<uint8_t> setting = {0x00, 0x08, 0x08, 0x03, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00};
  const std::string command = packet(0xBC, setting);
  ASSERT_TRUE(write_all(console.fd, command));
  std::string got;
  ASSERT_TRUE(read_until(pty.master, &got, command.size()));
  EXPECT_EQ(got, command);
  // The receiver confirms with the report of the same settings.
  receiver_sends(packet(0xBC, setting));
  EXPECT_NE(
      station->wait_for("following the receiver's port change: 19200 baud, 8 data bits, parity code 0, 1 stop bits"),
      std::string::npos)
      << station->messages();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B19200);
  EXPECT_EQ(after.c_cflag & PARENB, 0u);
  // The line still serves the consoles.
  const std::string report = packet(0x46, {0x00, 0x00});
  receiver_sends(report);
  std::string seen;
  ASSERT_TRUE(read_until(console.fd, &seen, setting.size() + 2));
  ASSERT_TRUE(read_until(console.fd, &seen, packet(0xBC, setting).size() + report.size()));
  EXPECT_EQ(seen, packet(0xBC, setting) + report);
}

}  // namespace
