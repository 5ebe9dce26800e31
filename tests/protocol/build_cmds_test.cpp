/*
 * Checks the command builders, which fill a caller's ROWAPKT with a packet code, a data length and
 * the data bytes, numbers high byte first. A table compares those fields for each builder listed,
 * starting from a record full of old bytes; further tests cover the receiver configuration layouts
 * and the size limit of a load block. The last test passes built records to send_cmd and compares
 * the bytes on the wire, where framing is added and data bytes equal to DLE are doubled. Those
 * wire bytes collect in one shared vector, which wire_of empties before each packet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/build.h"

namespace {

// A record that an earlier packet has left full of 0xEE, so any byte a
// builder writes past `len`, or any other field it touches, shows.
ROWAPKT used_record() {
  ROWAPKT r;
  std::memset(&r, 0xEE, sizeof r);
  // These two fields get recognisable values because a builder must leave them alone; the table
  // test checks both after each build.
  r.counter = 0x1234;
  r.status = PS_DATA;
  return r;
}

// One command to build and the packet it must give. The build member is a plain function pointer:
// builders that take only the record go in directly, and the others are wrapped in a lambda
// without captures that supplies their arguments.
struct BUILD_CASE {
  const char* name;
  void (*build)(ROWAPKT*);
  uint8_t code;
  std::vector<uint8_t> data;
};

// The inputs live at namespace scope, where lambdas without captures can reach them. The 0x10
// among the almanac bytes has the value of DLE and must appear once in the record, because
// doubling is left to send_cmd.
const float kEcef[3] = {1.0f, -1.0f, 100.0f};
const uint8_t kAlmanacBytes[] = {0x10, 0x00, 0xFF};
const uint8_t kRawBytes[] = {0x20, 0x01};

// Several builders share one code and differ only in their data. For 0x2A, no data, four bytes of
// altitude and the single byte 0xFF are three different commands, so the length matters as much as
// the code. Week 1000 is 3 * 256 + 232 and must be stored as 0x03, 0xE8.
TEST(Builders, CodeLengthAndDataOnly) {
  const BUILD_CASE cases[] = {
      {"0x1E", [](ROWAPKT* c) { cmd_0x1E(c, 'K'); }, 0x1E, {0x4B}},
      {"0x1F", cmd_0x1F, 0x1F, {}},
      {"0x21", cmd_0x21, 0x21, {}},
      {"0x23",
       [](ROWAPKT* c) { cmd_0x23(c, kEcef); },
       0x23,
       {0x3F, 0x80, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x42, 0xC8, 0x00, 0x00}},  // X 1, Y -1, Z 100
      {"0x24", cmd_0x24, 0x24, {}},
      {"0x25", cmd_0x25, 0x25, {}},
      {"0x26", cmd_0x26, 0x26, {}},
      {"0x27", cmd_0x27, 0x27, {}},
      {"0x2Aq", cmd_0x2Aq, 0x2A, {}},
      {"0x2As", [](ROWAPKT* c) { cmd_0x2As(c, 100.0f); }, 0x2A, {0x42, 0xC8, 0x00, 0x00}},  // 100 m
      {"0x2Ad", cmd_0x2Ad, 0x2A, {0xFF}},
      {"0x2B",
       [](ROWAPKT* c) { cmd_0x2B(c, 0.5f, -1.0f, 2.0f); },
       0x2B,
       {0x3F, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}},  // lat, lon, alt
      {"0x2D", cmd_0x2D, 0x2D, {}},
      {"0x2E",
       [](ROWAPKT* c) { cmd_0x2E(c, 86400.0f, 1000); },
       0x2E,
       {0x47, 0xA8, 0xC0, 0x00, 0x03, 0xE8}},  // 86400 s, week 1000
      {"0x31",
       [](ROWAPKT* c) { cmd_0x31(c, kEcef); },
       0x31,
       {0x3F, 0x80, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x42, 0xC8, 0x00, 0x00}},
      {"0x32",
       [](ROWAPKT* c) { cmd_0x32(c, 2.0f, 0.5f, -1.0f); },
       0x32,
       {0x40, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00}},
      {"0x35q", cmd_0x35q, 0x35, {}},
      {"0x35s", [](ROWAPKT* c) { cmd_0x35s(c, 0x20, 1, 2, 3); }, 0x35, {0x20, 0x01, 0x02, 0x03}},
      {"0x37", cmd_0x37, 0x37, {}},
      {"0x38q", [](ROWAPKT* c) { cmd_0x38q(c, 2, 16); }, 0x38, {0x01, 0x02, 0x10}},  // request, almanac, PRN 16
      {"0x38s",
       [](ROWAPKT* c) { cmd_0x38s(c, 2, 7, 3, kAlmanacBytes); },
       0x38,
       {0x02, 0x02, 0x07, 0x03, 0x10, 0x00, 0xFF}},  // load, almanac, PRN 7, 3 bytes, the bytes
      {"0x38s empty", [](ROWAPKT* c) { cmd_0x38s(c, 4, 0, 0, nullptr); }, 0x38, {0x02, 0x04, 0x00, 0x00}},
      {"0x3C", [](ROWAPKT* c) { cmd_0x3C(c, 0); }, 0x3C, {0x00}},
      {"0x62q", cmd_0x62q, 0x62, {0xFF}},
      {"0x62s", [](ROWAPKT* c) { cmd_0x62s(c, 2); }, 0x62, {0x02}},
      {"0x65", [](ROWAPKT* c) { cmd_0x65(c, 12); }, 0x65, {0x0C}},
      {"0x70q", cmd_0x70q, 0x70, {}},
      {"0x70s", [](ROWAPKT* c) { cmd_0x70s(c, 1, 0, 1, 0); }, 0x70, {0x01, 0x00, 0x01, 0x00}},
      {"0x7A_0q", cmd_0x7A_0q, 0x7A, {0x00}},
      {"0x7A_0s",
       [](ROWAPKT* c) { cmd_0x7A_0s(c, 5, 0x8000000Bu); },
       0x7A,
       {0x00, 0x05, 0x80, 0x00, 0x00, 0x0B}},  // subcode, 5 s, sentences 0, 1, 3, 31
      {"0xBBq", [](ROWAPKT* c) { cmd_0xBBq(c, 3); }, 0xBB, {0x03}},
      {"0xBCq", [](ROWAPKT* c) { cmd_0xBCq(c, 0); }, 0xBC, {0x00}},
      {"0xBCs",
       [](ROWAPKT* c) { cmd_0xBCs(c, 0, 7, 8, 3, 1, 0, 0, 2, 4, 9); },
       0xBC,
       {0x00, 0x07, 0x08, 0x03, 0x01, 0x00, 0x00, 0x02, 0x04, 0x09}},
      {"0x8E15q", cmd_0x8E15q, 0x8E, {0x15}},
      {"0x8E15s", [](ROWAPKT* c) { cmd_0x8E15s(c, 16); }, 0x8E, {0x15, 0x00, 0x10}},
      {"0x8E19q", cmd_0x8E19q, 0x8E, {0x19}},
      {"0x8E19e", cmd_0x8E19e, 0x8E, {0x19, 0x45}},
      {"0x8E19d", cmd_0x8E19d, 0x8E, {0x19, 0x44}},
      {"0x8E26s", cmd_0x8E26s, 0x8E, {0x26}},
      {"0x8E", [](ROWAPKT* c) { cmd_0x8E(c, kRawBytes, 2); }, 0x8E, {0x20, 0x01}},
      {"0x8E query", [](ROWAPKT* c) { cmd_0x8E(c, kRawBytes, 1); }, 0x8E, {0x20}},
      {"0xxx", [](ROWAPKT* c) { cmd_0xxx(c, 0x55, kRawBytes, 2); }, 0x55, {0x20, 0x01}},
      {"0xxx no data", [](ROWAPKT* c) { cmd_0xxx(c, 0x10, nullptr, 0); }, 0x10, {}},
  };
  for (const BUILD_CASE& c : cases) {
    // Each case starts from a fresh used record, so nothing built by the row before can make this
    // one pass.
    ROWAPKT r = used_record();
    c.build(&r);
    EXPECT_EQ(r.code, c.code) << c.name;
    // A wrong length ends the test here, because the next line uses len as the end of the range it
    // copies out of buf.
    ASSERT_EQ(r.len, static_cast<int16_t>(c.data.size())) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(r.buf, r.buf + r.len), c.data) << c.name;
    EXPECT_EQ(r.counter, 0x1234) << c.name;
    EXPECT_EQ(r.status, PS_DATA) << c.name;
    // The bytes from len to the end of the buffer must still hold the old 0xEE: a builder writes
    // its own data and does not clear the rest.
    for (int i = r.len; i < kMaxPacketData; ++i) ASSERT_EQ(r.buf[i], 0xEE) << c.name << " wrote byte " << i;
  }
}

// The packet is 40 bytes long whatever the subcode. Subcode 0 has the layout spelled out below,
// while subcodes 1 and 255 give 40 zero bytes, so not even the requested subcode appears in byte
// 0.
TEST(Builders, ReceiverConfigurationLayouts) {
  // Track mode is 5 here although subcode 0 sends 0 in that place; a builder that copied it would
  // fail at byte 4.
  const ROWA_RCVR_CFG cfg{0, 4, 2, 1, 5, 0.5f, 2.0f, 12.0f, 8.0f, 30};
  const std::vector<uint8_t> zero_form = {
      0x00,                    // subcode 0
      0x04,                    // operating mode
      0x02,                    // DGPS mode
      0x01,                    // dynamics code
      0x00,                    // track mode not sent
      0x3F, 0x00, 0x00, 0x00,  // elevation mask 0.5
      0x40, 0x00, 0x00, 0x00,  // signal mask 2.0
      0x41, 0x40, 0x00, 0x00,  // DOP mask 12.0
      0x41, 0x00, 0x00, 0x00,  // DOP switch 8.0
      0x1E,                    // age limit 30 s
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 22 to 39
  };
  const std::vector<uint8_t> unknown_form(40, 0);
  struct Case {
    const char* name;
    uint8_t subcode;
    // A reference, so the rows share the two vectors above, which outlive the table.
    const std::vector<uint8_t>& data;
  };
  const Case cases[] = {{"subcode 0", 0, zero_form}, {"subcode 1", 1, unknown_form}, {"subcode 255", 255, unknown_form}};
  for (const Case& c : cases) {
    ROWA_RCVR_CFG in = cfg;
    in.bSubcode = c.subcode;
    ROWAPKT r = used_record();
    cmd_0xBBs(&r, &in);
    EXPECT_EQ(r.code, 0xBB) << c.name;
    ASSERT_EQ(r.len, 40) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(r.buf, r.buf + 40), c.data) << c.name;
    // Byte 40 is the first one after the packet and must keep its old value.
    EXPECT_EQ(r.buf[40], 0xEE) << c.name;
  }
}

// Four bytes precede the block: operation, type, PRN and block length. That leaves 256 - 4 = 252
// bytes for the block itself.
TEST(Builders, LoadBlockLengthLimit) {
  uint8_t block[255];
  for (int i = 0; i < 255; ++i) block[i] = static_cast<uint8_t>(i);

  ROWAPKT r = used_record();
  cmd_0x38s(&r, 2, 32, kMaxCmd38Data, block);  // the largest block that fits
  EXPECT_EQ(r.code, 0x38);
  EXPECT_EQ(r.len, kMaxPacketData);
  EXPECT_EQ(r.buf[3], 252);
  EXPECT_EQ(r.buf[4], 0);
  // The block starts at data byte 4 and holds its own indices, so the last data byte is block[255
  // - 4], which is 251.
  EXPECT_EQ(r.buf[255], 251);

  // 253 is the first size that does not fit (4 + 253 = 257) and 255 is the largest a byte can
  // hold. Both must be refused before anything is stored: code and len become 0 and the buffer
  // keeps its old bytes.
  for (int n : {253, 255}) {
    ROWAPKT big = used_record();
    cmd_0x38s(&big, 2, 32, static_cast<uint8_t>(n), block);
    EXPECT_EQ(big.code, 0) << n << " bytes: nothing to send";
    EXPECT_EQ(big.len, 0) << n;
    for (int i = 0; i < kMaxPacketData; ++i) ASSERT_EQ(big.buf[i], 0xEE) << n << " bytes wrote byte " << i;
  }
}

// The output callback of send_cmd receives only the byte, so the collected bytes have to live
// outside the function.
std::vector<uint8_t> g_wire;

int capture(int b) {
  g_wire.push_back(static_cast<uint8_t>(b));
  return b;
}

// Returns a copy, so a result stays valid when the next packet clears the shared vector.
std::vector<uint8_t> wire_of(const ROWAPKT& r) {
  g_wire.clear();
  send_cmd(&r, capture);
  return g_wire;
}

// One record is reused for all the packets, so each builder has to set len anew. The 0x10 command
// without data follows one with three data bytes and must still send none.
TEST(BuilderWire, ImagesOfEachShape) {
  ROWAPKT r = used_record();

  cmd_0x21(&r);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x21,  // DLE, GPS time request
                            0x10, 0x03,  // DLE ETX
                        }));

  cmd_0x1E(&r, 'F');
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x1E,  // DLE, reset
                            0x46,        // factory reset
                            0x10, 0x03,  // DLE ETX
                        }));

  cmd_0x2E(&r, 86400.0f, 1000);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x2E,              // DLE, time set
                            0x47, 0xA8, 0xC0, 0x00,  // 86400.0 s
                            0x03, 0xE8,              // week 1000
                            0x10, 0x03,              // DLE ETX
                        }));

  // PRN 16 is 0x10, the value of DLE. The record holds three data bytes, but four travel on the
  // wire.
  cmd_0x38q(&r, 2, 16);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x38,  // DLE, system data
                            0x01,        // request
                            0x02,        // almanac
                            0x10, 0x10,  // PRN 16, stuffed
                            0x10, 0x03,  // DLE ETX
                        }));

  cmd_0x8E15s(&r, 16);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x8E,  // DLE, superpacket
                            0x15,        // datum
                            0x00,        // index high byte
                            0x10, 0x10,  // index 16, stuffed
                            0x10, 0x03,  // DLE ETX
                        }));

  cmd_0xxx(&r, 0x10, nullptr, 0);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0x10,  // DLE, id 0x10 not stuffed
                            0x10, 0x03,  // DLE ETX
                        }));

  // Subcode 3 places the fields differently from subcode 0: track mode is sent in byte 6, the
  // masks start at byte 15 instead of 5, and the age limit moves from byte 21 to 35. An age limit
  // of 16 also puts a doubled DLE in the middle of the packet.
  const ROWA_RCVR_CFG cfg{3, 4, 2, 1, 5, 0.5f, 2.0f, 12.0f, 8.0f, 16};
  cmd_0xBBs(&r, &cfg);
  EXPECT_EQ(wire_of(r), (std::vector<uint8_t>{
                            0x10, 0xBB,                                // DLE, receiver configuration
                            0x03,                                      // subcode 3
                            0x04,                                      // operating mode
                            0x02,                                      // DGPS mode
                            0x01,                                      // dynamics code
                            0x00, 0x00,                                // 4, 5 unused
                            0x05,                                      // track mode
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 7 to 14 unused
                            0x3F, 0x00, 0x00, 0x00,                    // elevation mask 0.5
                            0x40, 0x00, 0x00, 0x00,                    // signal mask 2.0
                            0x41, 0x40, 0x00, 0x00,                    // DOP mask 12.0
                            0x41, 0x00, 0x00, 0x00,                    // DOP switch 8.0
                            0x00, 0x00, 0x00, 0x00,                    // 31 to 34 unused
                            0x10, 0x10,                                // age limit 16 s, stuffed
                            0x00, 0x00, 0x00, 0x00,                    // 36 to 39 unused
                            0x10, 0x03,                                // DLE ETX
                        }));
}

}  // namespace
