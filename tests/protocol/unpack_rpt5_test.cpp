/*
 * Checks the unpackers for reports 0x3D to 0x5C, which read a received packet, store its fields
 * through out-parameters and return 0, or return 1 when they refuse it. A table test runs the
 * fixed-length unpackers over every data length; the tests after it build packets with known bytes
 * and check each field. The signal level report 0x47 varies in length and has its own table. The
 * last test builds a 0x35 command, passes it through the transmit and receive framing and reads it
 * with the 0x55 unpacker.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "protocol/build.h"
#include "protocol/unpack.h"
#include "protocol/report_packet.h"

namespace {

// Out-parameter storage for the length table: each unpacker takes its bytes,
// shorts, floats and doubles from the front of these arrays, which start
// filled with a pattern no zero-filled packet can produce.
constexpr uint8_t kSentinel = 0xA5;

// Each array is longer than the table below needs (at most 33 bytes, 5 shorts, 9 floats and 1
// double), so a store beyond the expected elements lands in a spare one and is seen.
struct Outs {
  uint8_t b[40];
  int16_t s[8];
  float f[16];
  double d[4];
};

// True while all n bytes at p still hold the fill pattern. The length test uses it on the whole
// struct after a refusal and on single elements after success, where one changed byte is enough to
// count as written.
bool is_sentinel(const void* p, size_t n) {
  const auto* q = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (q[i] != kSentinel) return false;
  return true;
}

// One unpacker, the single data length it accepts and the number of elements it then fills in each
// array of Outs.
struct LenCase {
  const char* name;
  int16_t len;
  int nb, ns, nf, nd;  // how many of each kind of out-parameter the unpacker fills
  // Adapts the unpacker's own parameter list to one common signature, so a single loop can run
  // them all.
  int (*call)(const ROWAPKT*, Outs&);
};

// Each row must use its arrays from index 0 without gaps, because the test takes the elements
// below the count as written and the others as untouched. Where an unpacker fills an array of
// three floats from f[0], the next float is therefore f[3]. Report 0x48 fills 23 bytes from 22
// bytes of data, since it adds a terminator.
const LenCase kLenCases[] = {
    {"0x3D", 6, 6, 0, 0, 0,
     [](const ROWAPKT* p, Outs& o) { return rpt_0x3D(p, &o.b[0], &o.b[1], &o.b[2], &o.b[3], &o.b[4], &o.b[5]); }},
    {"0x40", 39, 1, 1, 9, 0,
     [](const ROWAPKT* p, Outs& o) {
       // The length is the sum of the fields: 1 byte, 1 short of 2 and 9 floats of 4 make 39.
       return rpt_0x40(p, &o.b[0], &o.s[0], &o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.f[4], &o.f[5], &o.f[6], &o.f[7],
                       &o.f[8]);
     }},
    {"0x41", 10, 0, 1, 2, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x41(p, &o.f[0], &o.f[1], &o.s[0]); }},
    {"0x42", 16, 0, 0, 4, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x42(p, &o.f[0], &o.f[3]); }},
    {"0x43", 20, 0, 0, 5, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x43(p, &o.f[0], &o.f[3], &o.f[4]); }},
    {"0x45", 10, 10, 0, 0, 0,
     [](const ROWAPKT* p, Outs& o) {
       return rpt_0x45(p, &o.b[0], &o.b[1], &o.b[2], &o.b[3], &o.b[4], &o.b[5], &o.b[6], &o.b[7], &o.b[8], &o.b[9]);
     }},
    {"0x46", 2, 2, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x46(p, &o.b[0], &o.b[1]); }},
    {"0x48", 22, 23, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x48(p, o.b); }},
    {"0x49", 32, 32, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x49(p, o.b); }},
    {"0x4A", 20, 0, 0, 5, 0,
     [](const ROWAPKT* p, Outs& o) { return rpt_0x4A(p, &o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.f[4]); }},
    {"0x4A_2", 9, 1, 0, 2, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x4A_2(p, &o.f[0], &o.f[1], &o.b[0]); }},
    {"0x4B", 3, 3, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x4B(p, &o.b[0], &o.b[1], &o.b[2]); }},
    {"0x4C", 17, 1, 0, 4, 0,
     [](const ROWAPKT* p, Outs& o) { return rpt_0x4C(p, &o.b[0], &o.f[0], &o.f[1], &o.f[2], &o.f[3]); }},
    {"0x4D", 4, 0, 0, 1, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x4D(p, &o.f[0]); }},
    {"0x4E", 1, 1, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x4E(p, &o.b[0]); }},
    {"0x4F", 26, 0, 5, 2, 1,
     [](const ROWAPKT* p, Outs& o) {
       // One double, two floats and five shorts: 8 + 8 + 10 = 26 bytes.
       return rpt_0x4F(p, &o.d[0], &o.f[0], &o.f[1], &o.s[0], &o.s[1], &o.s[2], &o.s[3], &o.s[4]);
     }},
    {"0x54", 12, 0, 0, 3, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x54(p, &o.f[0], &o.f[1], &o.f[2]); }},
    {"0x55", 4, 4, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x55(p, &o.b[0], &o.b[1], &o.b[2], &o.b[3]); }},
    {"0x56", 20, 0, 0, 5, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x56(p, &o.f[0], &o.f[3], &o.f[4]); }},
    {"0x57", 8, 2, 1, 1, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x57(p, &o.b[0], &o.b[1], &o.s[0], &o.f[0]); }},
    {"0x59", 33, 33, 0, 0, 0, [](const ROWAPKT* p, Outs& o) { return rpt_0x59(p, &o.b[0], &o.b[1]); }},
    {"0x5A", 25, 1, 0, 4, 1,
     [](const ROWAPKT* p, Outs& o) { return rpt_0x5A(p, &o.b[0], &o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.d[0]); }},
    {"0x5B", 16, 4, 0, 3, 0,
     [](const ROWAPKT* p, Outs& o) {
       return rpt_0x5B(p, &o.b[0], &o.b[1], &o.b[2], &o.b[3], &o.f[0], &o.f[1], &o.f[2]);
     }},
    {"0x5C", 24, 9, 0, 4, 0,
     [](const ROWAPKT* p, Outs& o) {
       // Nine bytes come out of eight single-byte fields, because the packed byte gives both slot
       // and channel. With four floats the packet has 8 + 16 = 24 bytes.
       return rpt_0x5C(p, &o.b[0], &o.b[1], &o.b[2], &o.b[3], &o.b[4], &o.f[0], &o.f[1], &o.f[2], &o.f[3], &o.b[5],
                       &o.b[6], &o.b[7], &o.b[8]);
     }},
};

// Every data length from 0 to 256 but the report's own is refused without a
// write; the own length fills exactly the out-parameters the unpacker has.
TEST(ReportUnpackers, OnlyTheReportLengthIsAccepted) {
  for (const LenCase& c : kLenCases) {
    for (int16_t len = 0; len <= kMaxPacketData; ++len) {
      // The data are zero as well as the unused bytes, so what an unpacker stores cannot look like
      // the fill pattern. Fields that are converted stay clear of it too: a stop bits code of 0 is
      // stored as 2.
      ROWAPKT p = report_packet({}, 0x00);
      // The length is set by hand, independent of the data, which is how one zero-filled buffer
      // can stand for every length.
      p.len = len;
      Outs o;
      std::memset(&o, kSentinel, sizeof o);
      const int rc = c.call(&p, o);
      if (len != c.len) {
        ASSERT_EQ(rc, 1) << c.name << " accepted length " << len;
        ASSERT_TRUE(is_sentinel(&o, sizeof o)) << c.name << " wrote on refusing length " << len;
        // The checks below hold only for an accepted packet; a refused one is finished here.
        continue;
      }
      ASSERT_EQ(rc, 0) << c.name << " refused its own length " << len;
      // Each comparison works in both directions: an element below the count that was left alone
      // fails, and so does one at or above the count that was written.
      for (int i = 0; i < 40; ++i) EXPECT_EQ(is_sentinel(&o.b[i], 1), i >= c.nb) << c.name << " byte " << i;
      for (int i = 0; i < 8; ++i) EXPECT_EQ(is_sentinel(&o.s[i], 2), i >= c.ns) << c.name << " short " << i;
      for (int i = 0; i < 16; ++i) EXPECT_EQ(is_sentinel(&o.f[i], 4), i >= c.nf) << c.name << " float " << i;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(is_sentinel(&o.d[i], 8), i >= c.nd) << c.name << " double " << i;
    }
  }
}

// Five of the six bytes are passed through unchanged. The stop bits byte is a code: 7 is stored as
// 1 and the other codes tried here as 2.
TEST(ReportUnpackers, ChannelConfig0x3D) {
  ROWAPKT p = report_packet({
      0x06,  // tx_baud_index
      0x05,  // rx_baud_index
      0x03,  // char_format_index
      0x07,  // stop bits code: 7 means one stop bit
      0x02,  // tx_mode_index
      0x01,  // rx_mode_index
  });
  uint8_t tx = 0, rx = 0, fmt = 0, stop = 0, txm = 0, rxm = 0;
  ASSERT_EQ(0, rpt_0x3D(&p, &tx, &rx, &fmt, &stop, &txm, &rxm));
  EXPECT_EQ(tx, 6);
  EXPECT_EQ(rx, 5);
  EXPECT_EQ(fmt, 3);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(txm, 2);
  EXPECT_EQ(rxm, 1);

  const struct {
    const char* name;
    uint8_t code, stop_bits;
  } cases[] = {{"7 is one", 7, 1}, {"0 is two", 0, 2}, {"8 is two", 8, 2}, {"1 is two", 1, 2}, {"FF is two", 0xFF, 2}};
  for (const auto& c : cases) {
    // Only the stop bits code changes between the cases; 0, 1 and 8 show that neither zero nor a
    // neighbour of 7 is taken for one stop bit.
    p.buf[3] = c.code;
    ASSERT_EQ(0, rpt_0x3D(&p, &tx, &rx, &fmt, &stop, &txm, &rxm)) << c.name;
    EXPECT_EQ(stop, c.stop_bits) << c.name;
  }
}

// Every field has a different value, so two fields read from each other's place would show. The
// out-parameters do not follow the packet: week comes before t_zc in the call but after it in the
// data.
TEST(ReportUnpackers, AlmanacPage0x40) {
  ROWAPKT p = report_packet({
      0x11,                    // sv_prn 17
      0x3F, 0x80, 0x00, 0x00,  // t_zc 1.0
      0x03, 0xE8,              // week_num 1000
      0x40, 0x00, 0x00, 0x00,  // eccentricity 2.0
      0x40, 0x40, 0x00, 0x00,  // t_oa 3.0
      0x40, 0x80, 0x00, 0x00,  // i_0 4.0
      0x40, 0xA0, 0x00, 0x00,  // OMEGA_dot 5.0
      0x40, 0xC0, 0x00, 0x00,  // sqrt_A 6.0
      0x40, 0xE0, 0x00, 0x00,  // OMEGA_0 7.0
      0x41, 0x00, 0x00, 0x00,  // omega 8.0
      0xBF, 0x80, 0x00, 0x00,  // M_0 -1.0
  });
  uint8_t prn = 0;
  int16_t week = 0;
  // These need no start value: a refused packet ends the test before they are read, and the length
  // table checks that an accepted one fills all nine.
  float t_zc, ecc, t_oa, i_0, odot, sqrt_a, omega0, omega, m0;
  ASSERT_EQ(0, rpt_0x40(&p, &prn, &week, &t_zc, &ecc, &t_oa, &i_0, &odot, &sqrt_a, &omega0, &omega, &m0));
  EXPECT_EQ(prn, 17);
  EXPECT_EQ(week, 1000);
  EXPECT_EQ(t_zc, 1.0f);
  EXPECT_EQ(ecc, 2.0f);
  EXPECT_EQ(t_oa, 3.0f);
  EXPECT_EQ(i_0, 4.0f);
  EXPECT_EQ(odot, 5.0f);
  EXPECT_EQ(sqrt_a, 6.0f);
  EXPECT_EQ(omega0, 7.0f);
  EXPECT_EQ(omega, 8.0f);
  EXPECT_EQ(m0, -1.0f);
}

TEST(ReportUnpackers, GpsTime0x41) {
  ROWAPKT p = report_packet({
      0x00, 0x00, 0x00, 0x00,  // time_of_week 0.0
      0x03, 0xE8,              // week_num 1000
      0x41, 0x80, 0x00, 0x00,  // UTC_offset 16.0
  });
  // The expected time of week is 0.0, so the variable starts at -5.0 to show that it was really
  // stored. The call takes UTC offset before week, while the packet has the week in between the
  // two floats.
  float tow = -5.0f, utc = 0.0f;
  int16_t week = 0;
  ASSERT_EQ(0, rpt_0x41(&p, &tow, &utc, &week));
  EXPECT_EQ(tow, 0.0f);
  EXPECT_EQ(utc, 16.0f);
  EXPECT_EQ(week, 1000);

  // Negative values are passed on as they are, with a return of 0; the unpacker does not judge
  // them. The week bytes 0xFF, 0xFE would be 65534 if read as unsigned.
  p = report_packet({
      0xBF, 0x80, 0x00, 0x00,  // time_of_week -1.0: no time yet
      0xFF, 0xFE,              // week_num -2: the field is signed
      0x00, 0x00, 0x00, 0x00,  // UTC_offset 0.0
  });
  ASSERT_EQ(0, rpt_0x41(&p, &tow, &utc, &week));
  EXPECT_EQ(tow, -1.0f);
  EXPECT_EQ(week, -2);
}

TEST(ReportUnpackers, EcefPosition0x42) {
  ROWAPKT p = report_packet({
      0x3F, 0x80, 0x00, 0x00,  // X 1.0
      0x40, 0x00, 0x00, 0x00,  // Y 2.0
      0xC0, 0x00, 0x00, 0x00,  // Z -2.0
      0x42, 0xC8, 0x00, 0x00,  // time_of_fix 100.0
  });
  // The three coordinates go into one array and the time into a separate float, so twelve of the
  // sixteen bytes end up in pos.
  float pos[3] = {}, tof = 0;
  ASSERT_EQ(0, rpt_0x42(&p, pos, &tof));
  EXPECT_EQ(pos[0], 1.0f);
  EXPECT_EQ(pos[1], 2.0f);
  EXPECT_EQ(pos[2], -2.0f);
  EXPECT_EQ(tof, 100.0f);
}

// 0x43 and 0x56 share one layout; both must read it.
TEST(ReportUnpackers, Velocity0x43And0x56) {
  ROWAPKT p = report_packet({
      0x3F, 0x80, 0x00, 0x00,  // X / east 1.0
      0x40, 0x00, 0x00, 0x00,  // Y / north 2.0
      0x40, 0x40, 0x00, 0x00,  // Z / up 3.0
      0x3F, 0x00, 0x00, 0x00,  // freq_offset 0.5
      0x42, 0xC8, 0x00, 0x00,  // time_of_fix 100.0
  });
  const struct {
    const char* name;
    // Both unpackers have to keep this same parameter list for the table to hold them.
    int (*call)(const ROWAPKT*, float*, float*, float*);
  } cases[] = {{"0x43", rpt_0x43}, {"0x56", rpt_0x56}};
  for (const auto& c : cases) {
    float vel[3] = {}, freq = 0, tof = 0;
    ASSERT_EQ(0, c.call(&p, vel, &freq, &tof)) << c.name;
    EXPECT_EQ(vel[0], 1.0f) << c.name;
    EXPECT_EQ(vel[1], 2.0f) << c.name;
    EXPECT_EQ(vel[2], 3.0f) << c.name;
    EXPECT_EQ(freq, 0.5f) << c.name;
    EXPECT_EQ(tof, 100.0f) << c.name;
  }
}

// Packet order and parameter order agree here, so index i of the result is data byte i, and a
// failure names the position directly.
TEST(ReportUnpackers, Versions0x45) {
  ROWAPKT p = report_packet({
      0x03,  // major_nav_version
      0x0C,  // minor_nav_version
      0x1F,  // nav_day 31
      0x0C,  // nav_month 12
      0x17,  // nav_year 23 (from 2000)
      0x02,  // major_dsp_version
      0x05,  // minor_dsp_version
      0x01,  // dsp_day
      0x06,  // dsp_month
      0x16,  // dsp_year 22
  });
  uint8_t v[10] = {};
  ASSERT_EQ(0, rpt_0x45(&p, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]));
  const uint8_t want[10] = {3, 12, 31, 12, 23, 2, 5, 1, 6, 22};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], want[i]) << "position " << i;
}

// One buffer serves three reports by changing len. Each unpacker demands its exact length, so len
// has to be set before every call even though the bytes stay the same.
TEST(ReportUnpackers, ByteReports) {
  ROWAPKT p = report_packet({
      0x08,  // 0x46 status_code / 0x4B machine_id / 0x4E response
      0x81,  // 0x46 error_code / 0x4B status_1
      0x42,  // 0x4B status_2
  });
  uint8_t a = 0, b = 0, c = 0;
  p.len = 2;
  ASSERT_EQ(0, rpt_0x46(&p, &a, &b));
  EXPECT_EQ(a, 0x08);
  EXPECT_EQ(b, 0x81);
  p.len = 3;
  ASSERT_EQ(0, rpt_0x4B(&p, &a, &b, &c));
  EXPECT_EQ(a, 0x08);
  EXPECT_EQ(b, 0x81);
  EXPECT_EQ(c, 0x42);
  p.len = 1;
  ASSERT_EQ(0, rpt_0x4E(&p, &a));
  EXPECT_EQ(a, 0x08);
}

// The message has no terminator of its own: the 23rd byte is always written 0.
TEST(ReportUnpackers, SystemMessage0x48) {
  ROWAPKT p = report_packet({'G', 'P', 'S', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e', ' ',
                             'o', 'f', ' ', '2', '2', ' ', 'c', 'h', 'r', 's'});
  // One byte longer than the message with its terminator. The fill of 'X' shows both that byte 22
  // was set to 0 and that byte 23 was left alone.
  uint8_t msg[24];
  std::memset(msg, 'X', sizeof msg);
  ASSERT_EQ(0, rpt_0x48(&p, msg));
  EXPECT_EQ(0, std::memcmp(msg, "GPS message of 22 chrs", 22));
  EXPECT_EQ(msg[22], 0);
  EXPECT_EQ(msg[23], 'X') << "wrote past the 23-byte message";
}

// Health page and the disabled list: byte i of the list is PRN i + 1.
TEST(ReportUnpackers, SatelliteLists0x49And0x59) {
  ROWAPKT p = report_packet({});
  // Fills 33 bytes for the longer of the two reports; the first call sees only 32 of them through
  // len.
  for (int i = 0; i < 33; ++i) p.buf[i] = static_cast<uint8_t>(0x40 + i);  // byte i = 0x40 + i
  p.len = 32;
  uint8_t health[33];
  std::memset(health, 0xCC, sizeof health);
  ASSERT_EQ(0, rpt_0x49(&p, health));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(health[i], 0x40 + i) << "PRN " << i + 1;
  // The entry after the 32nd is a guard and must keep its fill value.
  EXPECT_EQ(health[32], 0xCC);

  // The code type takes data byte 0, so the list starts one byte later than in 0x49: PRN 1 is now
  // 0x41 instead of 0x40.
  p.len = 33;  // code_type 0x40, then the 32 entries 0x41..0x60
  uint8_t code_type = 0, status[33];
  std::memset(status, 0xCC, sizeof status);
  ASSERT_EQ(0, rpt_0x59(&p, &code_type, status));
  EXPECT_EQ(code_type, 0x40);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(status[i], 0x41 + i) << "PRN " << i + 1;
  EXPECT_EQ(status[32], 0xCC);
}

// Five floats in the same order in packet and call. The negative longitude shows that the sign bit
// is carried over.
TEST(ReportUnpackers, LlaPosition0x4A) {
  ROWAPKT p = report_packet({
      0x3F, 0x00, 0x00, 0x00,  // lat 0.5
      0xBF, 0x80, 0x00, 0x00,  // lon -1.0
      0x42, 0xC8, 0x00, 0x00,  // alt 100.0
      0x40, 0x00, 0x00, 0x00,  // clock_bias 2.0
      0x41, 0x20, 0x00, 0x00,  // time_of_fix 10.0
  });
  float lat, lon, alt, bias, tof;
  ASSERT_EQ(0, rpt_0x4A(&p, &lat, &lon, &alt, &bias, &tof));
  EXPECT_EQ(lat, 0.5f);
  EXPECT_EQ(lon, -1.0f);
  EXPECT_EQ(alt, 100.0f);
  EXPECT_EQ(bias, 2.0f);
  EXPECT_EQ(tof, 10.0f);
}

// This layout has 9 bytes and that of rpt_0x4A has 20. By the length table each unpacker refuses
// the other's length, so the length is enough to tell which one applies.
TEST(ReportUnpackers, ReferenceAltitude0x4A_2) {
  ROWAPKT p = report_packet({
      0x42, 0xC8, 0x00, 0x00,  // alt 100.0
      0x40, 0x40, 0x00, 0x00,  // dummy 3.0
      0x01,                    // alt_flag on
  });
  float alt = 0, dummy = 0;
  uint8_t flag = 0;
  ASSERT_EQ(0, rpt_0x4A_2(&p, &alt, &dummy, &flag));
  EXPECT_EQ(alt, 100.0f);
  EXPECT_EQ(dummy, 3.0f);
  EXPECT_EQ(flag, 1);
}

// The leading byte puts the four floats at data offsets 1, 5, 9 and 13, so none of them is aligned
// in the data.
TEST(ReportUnpackers, OperatingParameters0x4C) {
  ROWAPKT p = report_packet({
      0x04,                    // dyn_code
      0x3E, 0x80, 0x00, 0x00,  // el_mask 0.25
      0x40, 0x80, 0x00, 0x00,  // snr_mask 4.0
      0x41, 0x40, 0x00, 0x00,  // dop_mask 12.0
      0x40, 0xC0, 0x00, 0x00,  // dop_switch 6.0
  });
  uint8_t dyn = 0;
  float el, snr, dop, sw;
  ASSERT_EQ(0, rpt_0x4C(&p, &dyn, &el, &snr, &dop, &sw));
  EXPECT_EQ(dyn, 4);
  EXPECT_EQ(el, 0.25f);
  EXPECT_EQ(snr, 4.0f);
  EXPECT_EQ(dop, 12.0f);
  EXPECT_EQ(sw, 6.0f);
}

TEST(ReportUnpackers, OscillatorOffset0x4D) {
  ROWAPKT p = report_packet({
      0xC0, 0x00, 0x00, 0x00,  // osc_offset -2.0 Hz
  });
  float osc = 0;
  ASSERT_EQ(0, rpt_0x4D(&p, &osc));
  EXPECT_EQ(osc, -2.0f);
}

// The call groups the floats ahead of the shorts, but in the packet dt_ls sits at offset 12,
// between a1 and the time of data at 14. The shorts are signed: 0xFED4 is 65236, and less 65536
// that gives -300.
TEST(ReportUnpackers, UtcParameters0x4F) {
  ROWAPKT p = report_packet({
      0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // a0 1.5 (double)
      0x3F, 0x00, 0x00, 0x00,                          // a1 0.5
      0x00, 0x12,                                      // dt_ls 18
      0x41, 0x80, 0x00, 0x00,                          // time_of_data 16.0
      0x03, 0xE8,                                      // wn_t 1000
      0x01, 0x02,                                      // wn_lsf 258
      0x00, 0x07,                                      // dn 7
      0xFE, 0xD4,                                      // dt_lsf -300
  });
  double a0 = 0;
  float a1 = 0, tot = 0;
  int16_t dt_ls, wn_t, wn_lsf, dn, dt_lsf;
  ASSERT_EQ(0, rpt_0x4F(&p, &a0, &a1, &tot, &dt_ls, &wn_t, &wn_lsf, &dn, &dt_lsf));
  EXPECT_EQ(a0, 1.5);
  EXPECT_EQ(a1, 0.5f);
  EXPECT_EQ(tot, 16.0f);
  EXPECT_EQ(dt_ls, 18);
  EXPECT_EQ(wn_t, 1000);
  EXPECT_EQ(wn_lsf, 258);
  EXPECT_EQ(dn, 7);
  EXPECT_EQ(dt_lsf, -300);
}

TEST(ReportUnpackers, Bias0x54) {
  ROWAPKT p = report_packet({
      0x40, 0x00, 0x00, 0x00,  // clock_bias 2.0
      0x3F, 0x00, 0x00, 0x00,  // freq_offset 0.5
      0x42, 0xC8, 0x00, 0x00,  // time_of_fix 100.0
  });
  float bias, freq, tof;
  ASSERT_EQ(0, rpt_0x54(&p, &bias, &freq, &tof));
  EXPECT_EQ(bias, 2.0f);
  EXPECT_EQ(freq, 0.5f);
  EXPECT_EQ(tof, 100.0f);
}

// The four option bytes are handed over as they are, with their bits not interpreted.
TEST(ReportUnpackers, IoOptions0x55) {
  ROWAPKT p = report_packet({
      0x13,  // pos_code: ECEF, LLA, double precision
      0x02,  // vel_code: ENU
      0x01,  // time_code: UTC
      0x08,  // aux_code: dBHz
  });
  uint8_t pos = 0, vel = 0, tim = 0, aux = 0;
  ASSERT_EQ(0, rpt_0x55(&p, &pos, &vel, &tim, &aux));
  EXPECT_EQ(pos, 0x13);
  EXPECT_EQ(vel, 0x02);
  EXPECT_EQ(tim, 0x01);
  EXPECT_EQ(aux, 0x08);
}

// The call takes the week before the time, the reverse of the packet, where the float is at offset
// 2 and the week at offset 6.
TEST(ReportUnpackers, LastFix0x57) {
  ROWAPKT p = report_packet({
      0x04,                    // source_code
      0x09,                    // diag_code
      0x42, 0xC8, 0x00, 0x00,  // time_of_fix 100.0
      0x03, 0xE8,              // week_num 1000
  });
  uint8_t src = 0, diag = 0;
  int16_t week = 0;
  float tof = 0;
  ASSERT_EQ(0, rpt_0x57(&p, &src, &diag, &week, &tof));
  EXPECT_EQ(src, 4);
  EXPECT_EQ(diag, 9);
  EXPECT_EQ(week, 1000);
  EXPECT_EQ(tof, 100.0f);
}

// The time is a double, unlike the four floats before it, and starts at offset 17. The sample
// length is also 10.0 but has other bytes, 0x41 0x20 against 0x40 0x24, so reading either with the
// wrong width would show.
TEST(ReportUnpackers, RawMeasurement0x5A) {
  ROWAPKT p = report_packet({
      0x0C,                                            // sv_prn 12
      0x41, 0x20, 0x00, 0x00,                          // sample_length 10.0
      0x42, 0xC8, 0x00, 0x00,                          // signal_level 100.0
      0x3F, 0x00, 0x00, 0x00,                          // code_phase 0.5
      0xC0, 0x00, 0x00, 0x00,                          // Doppler -2.0
      0x40, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // time_of_fix 10.0 (double)
  });
  uint8_t prn = 0;
  float len, sig, phase, dop;
  double tof = 0;
  ASSERT_EQ(0, rpt_0x5A(&p, &prn, &len, &sig, &phase, &dop, &tof));
  EXPECT_EQ(prn, 12);
  EXPECT_EQ(len, 10.0f);
  EXPECT_EQ(sig, 100.0f);
  EXPECT_EQ(phase, 0.5f);
  EXPECT_EQ(dop, -2.0f);
  EXPECT_EQ(tof, 10.0);
}

// Single bytes lie between the floats, which puts the floats at offsets 1, 7 and 12. The call
// lists the four bytes first and the floats after them.
TEST(ReportUnpackers, EphemerisStatus0x5B) {
  ROWAPKT p = report_packet({
      0x1F,                    // sv_prn 31
      0x42, 0xC8, 0x00, 0x00,  // time_of_collection 100.0
      0x3F,                    // sv_health
      0x88,                    // sv_iode
      0x41, 0x80, 0x00, 0x00,  // time_of_eph 16.0
      0x01,                    // fit_interval_flag
      0x40, 0x00, 0x00, 0x00,  // sv_accy 2.0
  });
  uint8_t prn = 0, health = 0, iode = 0, fit = 0;
  float toc, toe, accy;
  ASSERT_EQ(0, rpt_0x5B(&p, &prn, &health, &iode, &fit, &toc, &toe, &accy));
  EXPECT_EQ(prn, 31);
  EXPECT_EQ(health, 0x3F);
  EXPECT_EQ(iode, 0x88);
  EXPECT_EQ(fit, 1);
  EXPECT_EQ(toc, 100.0f);
  EXPECT_EQ(toe, 16.0f);
  EXPECT_EQ(accy, 2.0f);
}

// Holds the thirteen out-parameters of rpt_0x5C, so the long argument list is written once, in
// call_0x5C, and the two parts of the test can share it.
struct TrackOut {
  uint8_t prn, slot, chan, acq, eph, old_msmt, int_msec, bad, collect;
  float sig, tlast, elev, azim;
};

// The order of the arguments matters more than usual: nine of them are byte pointers, so the
// compiler would accept two of those swapped. The last four flags come after the floats, as in the
// packet.
int call_0x5C(const ROWAPKT* p, TrackOut& t) {
  return rpt_0x5C(p, &t.prn, &t.slot, &t.chan, &t.acq, &t.eph, &t.sig, &t.tlast, &t.elev, &t.azim, &t.old_msmt,
                  &t.int_msec, &t.bad, &t.collect);
}

// Data byte 1 packs two fields: the channel in the upper five bits and the slot in the lower
// three, both counted from 0. 0x12 is 00010 010 in binary, so each field is 2 and each result is
// 3.
TEST(ReportUnpackers, TrackingStatus0x5C) {
  ROWAPKT p = report_packet({
      0x05,                    // sv_prn 5
      0x12,                    // channel field 2, slot field 2: chan 3, slot 3
      0x01,                    // acq_flag
      0x02,                    // eph_flag
      0x41, 0x40, 0x00, 0x00,  // signal_level 12.0
      0x42, 0xC8, 0x00, 0x00,  // time_of_last_msmt 100.0
      0x3F, 0x00, 0x00, 0x00,  // elev 0.5
      0x40, 0x40, 0x00, 0x00,  // azim 3.0
      0x03,                    // old_msmt_flag
      0x04,                    // integer_msec_flag
      0x05,                    // bad_data_flag
      0x06,                    // data_collect_flag
  });
  TrackOut t{};
  ASSERT_EQ(0, call_0x5C(&p, t));
  EXPECT_EQ(t.prn, 5);
  EXPECT_EQ(t.slot, 3);
  EXPECT_EQ(t.chan, 3);
  EXPECT_EQ(t.acq, 1);
  EXPECT_EQ(t.eph, 2);
  EXPECT_EQ(t.sig, 12.0f);
  EXPECT_EQ(t.tlast, 100.0f);
  EXPECT_EQ(t.elev, 0.5f);
  EXPECT_EQ(t.azim, 3.0f);
  EXPECT_EQ(t.old_msmt, 3);
  EXPECT_EQ(t.int_msec, 4);
  EXPECT_EQ(t.bad, 5);
  EXPECT_EQ(t.collect, 6);

  // The channel is the field plus one, except that field 16 is channel 2. So 0x80 gives channel 2,
  // as does 0x0B with field 1, while the neighbours 15 and 17 follow the rule with 16 and 18. The
  // slot is the low three bits plus one in all rows: 0x87 gives slot 8.
  const struct {
    const char* name;
    uint8_t packed, slot, chan;
  } cases[] = {
      {"zero", 0x00, 1, 1},          {"field 16 is channel 2", 0x80, 1, 2}, {"0x0B", 0x0B, 4, 2},
      {"top channel", 0xF8, 1, 32},  {"field 16 slot 8", 0x87, 8, 2},      {"field 17", 0x88, 1, 18},
      {"field 15", 0x78, 1, 16},
  };
  for (const auto& c : cases) {
    // Only the packed byte changes, so the rest of the packet stays valid for each call.
    p.buf[1] = c.packed;
    ASSERT_EQ(0, call_0x5C(&p, t)) << c.name;
    EXPECT_EQ(t.slot, c.slot) << c.name;
    EXPECT_EQ(t.chan, c.chan) << c.name;
  }
}

// Signal levels: the caller's arrays hold `max_svs` entries plus a guard the
// unpacker must never reach.
struct SnrOut {
  // The fill values differ from what the reports below carry (PRNs from 1 up, levels from 30.0 up,
  // counts to 12), so an untouched entry can be recognised. The largest max_svs used is 12, which
  // makes the thirteenth entry the guard.
  uint8_t nsvs = 0xCC;
  uint8_t prn[13];
  float snr[13];
  SnrOut() {
    std::memset(prn, 0xCC, sizeof prn);
    for (float& s : snr) s = -99.0f;
  }
};

// Builds a report that announces n satellites, five bytes each: the PRN and a float level. The
// length is given separately, so a row can make it disagree with the count.
ROWAPKT snr_report(int n, int len) {
  ROWAPKT p = report_packet({static_cast<uint8_t>(n)});  // nsvs
  // The second condition stops before an entry would pass the end of the buffer. The 51st entry
  // starts at 1 + 5 * 50 = 251 and ends exactly at 256.
  for (int i = 0; i < n && 1 + 5 * i + 5 <= kMaxPacketData; ++i) {
    p.buf[1 + 5 * i] = static_cast<uint8_t>(i + 1);  // sv_prn i + 1
    const float level = 30.0f + static_cast<float>(i);
    uint32_t bits;
    std::memcpy(&bits, &level, sizeof bits);
    // Shifting the bits out from the top stores the high byte first on any host.
    for (int k = 0; k < 4; ++k) p.buf[2 + 5 * i + k] = static_cast<uint8_t>(bits >> (24 - 8 * k));  // snr 30 + i
  }
  p.len = static_cast<int16_t>(len);
  return p;
}

// A packet is accepted only if its length is exactly 1 + 5 * n: two satellites need 11 bytes, and
// 10 or 12 are refused. Having more satellites than max_svs is no error: with 15 in the packet the
// first 12 are kept and the count is stored as 12. With max_svs 0 the call still succeeds and
// stores a count of 0.
TEST(ReportUnpackers, SignalLevels0x47) {
  const struct {
    const char* name;
    int n, len, max_svs;
    int rc, stored;  // stored: the entries and count kept when accepted
  } cases[] = {
      {"no satellites", 0, 1, 12, 0, 0},
      {"two exactly", 2, 11, 12, 0, 2},
      {"two, one byte short", 2, 10, 12, 1, 0},
      {"two, one byte over", 2, 12, 12, 1, 0},
      {"empty packet", 0, 0, 12, 1, 0},
      {"twelve fill the arrays", 12, 61, 12, 0, 12},
      {"fifteen keep the first twelve", 15, 76, 12, 0, 12},
      {"fifty-one, the most a packet holds", 51, 256, 12, 0, 12},
      {"no room at all", 3, 16, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ROWAPKT p = snr_report(c.n, c.len);
    SnrOut o;
    const int rc = rpt_0x47(&p, &o.nsvs, o.prn, o.snr, static_cast<uint8_t>(c.max_svs));
    ASSERT_EQ(rc, c.rc) << c.name;
    const int stored = (rc == 0) ? c.stored : 0;
    // A refused packet must leave the count alone as well, so its fill value is expected then.
    EXPECT_EQ(o.nsvs, rc == 0 ? c.stored : 0xCC) << c.name;
    for (int i = 0; i < stored; ++i) {
      EXPECT_EQ(o.prn[i], i + 1) << c.name << " entry " << i;
      EXPECT_EQ(o.snr[i], 30.0f + static_cast<float>(i)) << c.name << " entry " << i;
    }
    // Starts at the first entry that should not be stored, which is entry 0 after a refusal, so
    // the loop covers both the unused entries and the guard.
    for (int i = stored; i < 13; ++i) {
      EXPECT_EQ(o.prn[i], 0xCC) << c.name << " wrote prn " << i;
      EXPECT_EQ(o.snr[i], -99.0f) << c.name << " wrote snr " << i;
    }
  }
}

// The 0x35 set command and report 0x55 carry the same four bytes: what the
// console sets is what it reads back, over the line and stuffing included.
TEST(ReportUnpackers, IoOptionsRoundTrip0x35To0x55) {
  // The third row is the hardest for the framing: each 0x10 is sent doubled, so four data bytes
  // become eight on the wire and must come back as four.
  const struct {
    const char* name;
    uint8_t pos, vel, tim, aux;
  } cases[] = {
      {"typical", 0x13, 0x02, 0x01, 0x08},
      {"superpackets only", 0x20, 0x00, 0x00, 0x00},
      {"every byte a DLE", 0x10, 0x10, 0x10, 0x10},
      {"all bits", 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    ROWAPKT cmd{};
    cmd_0x35s(&cmd, c.pos, c.vel, c.tim, c.aux);
    const ROWAPKT rx = over_the_line(cmd);
    ASSERT_EQ(rx.code, 0x35) << c.name;
    uint8_t pos = 0, vel = 0, tim = 0, aux = 0;
    // The packet still has code 0x35, yet the 0x55 unpacker accepts it: it goes by the length of
    // four and leaves the choice of unpacker to its caller.
    ASSERT_EQ(0, rpt_0x55(&rx, &pos, &vel, &tim, &aux)) << c.name;
    EXPECT_EQ(pos, c.pos) << c.name;
    EXPECT_EQ(vel, c.vel) << c.name;
    EXPECT_EQ(tim, c.tim) << c.name;
    EXPECT_EQ(aux, c.aux) << c.name;
  }
}

}  // namespace
