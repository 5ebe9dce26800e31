// The receiver's stream in the station: a port change that a console sends
// and the receiver confirms is followed by the station's own line; each
// packet is handed over with the place of its opening DLE, as rowadump
// gives a report's offset, whatever came before it in the same read.

#include "station/receiver_stream.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <ostream>
#include <string>
#include <vector>

#include "station/station_fixture.h"

namespace {

struct FRAMED {
  uint8_t code;
  uint64_t start, end;
  bool operator==(const FRAMED&) const = default;
};
std::ostream& operator<<(std::ostream& o, const FRAMED& f) {
  return o << "0x" << std::hex << int{f.code} << std::dec << " [" << f.start << ", " << f.end << ")";
}
std::vector<FRAMED> framed;
void note_framed(const ROWAPKT* pkt, uint64_t start, uint64_t end) { framed.push_back({pkt->code, start, end}); }
const STREAM_OBSERVER recorder = {nullptr, note_framed, nullptr};

TEST(StreamFraming, APacketBeginsAtItsOpeningDle) {
  using namespace std::string_literals;
  const std::string report = "\x10\x46\x00\x00\x10\x03"s;
  struct {
    const char* name;
    std::vector<std::string> reads;  // one after the other from place 1000
    std::vector<FRAMED> want;
  } cases[] = {
      {"alone", {report}, {{0x46, 1000, 1006}}},
      {"after NMEA text in the same read", {"$GPGGA,1\r\n" + report}, {{0x46, 1010, 1016}}},
      {"after a stray DLE ETX", {"\x10\x03" + report}, {{0x46, 1002, 1008}}},
      {"after a run of DLEs, at the last before the id", {"\x10\x10" + report}, {{0x46, 1002, 1008}}},
      {"a DLE and an id inside an unfinished packet", {"\x10\x46\x00\x10\x47\x01\x10\x03"s}, {{0x47, 1003, 1008}}},
      {"with a stuffed DLE in its data", {"\x10\x46\x10\x10\x10\x03"}, {{0x46, 1000, 1006}}},
      {"cut between two reads", {"$GP\x10\x46\x00"s, "\x00\x10\x03\x10\x46"s}, {{0x46, 1003, 1009}}},
      {"begun at the end of a read", {"xyz\x10"s, "\x46\x00\x00\x10\x03"s}, {{0x46, 1003, 1009}}},
  };
  for (const auto& c : cases) {
    framed.clear();
    uint64_t pos = 1000;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      const std::string& r = c.reads[i];
      stream_replay(&recorder, reinterpret_cast<const uint8_t*>(r.data()), r.size(), pos, i == 0);
      pos += r.size();
    }
    EXPECT_EQ(framed, c.want) << c.name;
  }
}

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
