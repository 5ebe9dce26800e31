#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/build.h"
#include "protocol/unpack.h"
#include "protocol/report_packet.h"

namespace {

// Data blocks as the receiver sends them after the 4 header bytes.
const uint8_t kAlmanacBlock[66] = {
    0x90,                    // t_oa_raw
    0x3F,                    // SV_health
    0x3F, 0x80, 0x00, 0x00,  // e 1.0
    0x40, 0x00, 0x00, 0x00,  // t_oa 2.0
    0x40, 0x40, 0x00, 0x00,  // i_0 3.0
    0x40, 0x80, 0x00, 0x00,  // OMEGADOT 4.0
    0x40, 0xA0, 0x00, 0x00,  // sqrt_A 5.0
    0x40, 0xC0, 0x00, 0x00,  // OMEGA_0 6.0
    0x40, 0xE0, 0x00, 0x00,  // omega 7.0
    0x41, 0x00, 0x00, 0x00,  // M_0 8.0
    0x41, 0x10, 0x00, 0x00,  // a_f0 9.0
    0x41, 0x20, 0x00, 0x00,  // a_f1 10.0
    0x41, 0x30, 0x00, 0x00,  // Axis 11.0
    0x41, 0x40, 0x00, 0x00,  // n 12.0
    0x41, 0x50, 0x00, 0x00,  // OMEGA_n 13.0
    0x41, 0x60, 0x00, 0x00,  // ODOT_n 14.0
    0x41, 0x70, 0x00, 0x00,  // t_zc 15.0
    0x03, 0xE8,              // weeknum 1000
    0xFF, 0xFE,              // wn_oa -2
};

const uint8_t kHealthBlock[37] = {
    0x8A,                                            // WN_a
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // SV_health PRN 1..8
    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,  // PRN 9..16
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,  // PRN 17..24
    0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,  // PRN 25..32
    0x90,                                            // t_oa
    0x91,                                            // current t_oa
    0x03, 0xE8,                                      // current wn_oa 1000
};

const uint8_t kIonosphereBlock[40] = {
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // not used
    0x3F, 0x80, 0x00, 0x00,                          // alpha_0 1.0
    0x40, 0x00, 0x00, 0x00,                          // alpha_1 2.0
    0x40, 0x40, 0x00, 0x00,                          // alpha_2 3.0
    0x40, 0x80, 0x00, 0x00,                          // alpha_3 4.0
    0x40, 0xA0, 0x00, 0x00,                          // beta_0 5.0
    0x40, 0xC0, 0x00, 0x00,                          // beta_1 6.0
    0x40, 0xE0, 0x00, 0x00,                          // beta_2 7.0
    0xBF, 0x80, 0x00, 0x00,                          // beta_3 -1.0
};

const uint8_t kUtcBlock[39] = {
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,  // not used
    0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                // A_0 1.5 (double)
    0x3F, 0x00, 0x00, 0x00,                                                        // A_1 0.5
    0x00, 0x12,                                                                    // delta_t_LS 18
    0x41, 0x80, 0x00, 0x00,                                                        // t_ot 16.0
    0x03, 0xE8,                                                                    // WN_t 1000
    0x01, 0x02,                                                                    // WN_LSF 258
    0x00, 0x07,                                                                    // DN 7
    0xFE, 0xD4,                                                                    // delta_t_LSF -300
};

const uint8_t kEphemerisBlock[167] = {
    0xFF,                                            // sv_number 255 (unsigned byte)
    0x42, 0xC8, 0x00, 0x00,                          // t_ephem 100.0
    0x03, 0xE8,                                      // ephclk.weeknum 1000
    0x02,                                            // ephclk.codeL2
    0x01,                                            // ephclk.L2Pdata
    0x05,                                            // ephclk.SVacc_raw
    0x3F,                                            // ephclk.SV_health
    0x01, 0x02,                                      // ephclk.IODC 258
    0x3F, 0x80, 0x00, 0x00,                          // ephclk.T_GD 1.0
    0x40, 0x00, 0x00, 0x00,                          // ephclk.t_oc 2.0
    0x40, 0x40, 0x00, 0x00,                          // ephclk.a_f2 3.0
    0x40, 0x80, 0x00, 0x00,                          // ephclk.a_f1 4.0
    0x40, 0xA0, 0x00, 0x00,                          // ephclk.a_f0 5.0
    0x40, 0xC0, 0x00, 0x00,                          // ephclk.SVacc 6.0
    0x88,                                            // ephorb.IODE
    0x01,                                            // ephorb.fit_interval
    0x40, 0xE0, 0x00, 0x00,                          // ephorb.C_rs 7.0
    0x41, 0x00, 0x00, 0x00,                          // ephorb.delta_n 8.0
    0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.M_0 1.0 (double)
    0x41, 0x10, 0x00, 0x00,                          // ephorb.C_uc 9.0
    0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.e 2.0 (double)
    0x41, 0x20, 0x00, 0x00,                          // ephorb.C_us 10.0
    0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.sqrt_A 3.0 (double)
    0x41, 0x30, 0x00, 0x00,                          // ephorb.t_oe 11.0
    0x41, 0x40, 0x00, 0x00,                          // ephorb.C_ic 12.0
    0x40, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.OMEGA_0 4.0 (double)
    0x41, 0x50, 0x00, 0x00,                          // ephorb.C_is 13.0
    0x40, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.i_0 5.0 (double)
    0x41, 0x60, 0x00, 0x00,                          // ephorb.C_rc 14.0
    0x40, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.omega 6.0 (double)
    0x41, 0x70, 0x00, 0x00,                          // ephorb.OMEGADOT 15.0
    0x41, 0x80, 0x00, 0x00,                          // ephorb.IDOT 16.0
    0x40, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.Axis 7.0 (double)
    0x40, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.n 8.0 (double)
    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.r1me2 -2.0 (double)
    0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.OMEGA_n 0.5 (double)
    0x40, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ephorb.ODOT_n 10.0 (double)
};

// A data report: header, then the block.
ROWAPKT data_report(uint8_t data_type, uint8_t sv_prn, const uint8_t* block, int n) {
  ROWAPKT p = report_packet({
      0x02,                        // op_code: data follows
      data_type,                   // data_type
      sv_prn,                      // sv_prn
      static_cast<uint8_t>(n),     // data_length
  });
  for (int i = 0; i < n; ++i) p.buf[4 + i] = block[i];
  p.len = static_cast<int16_t>(4 + n);
  return p;
}

constexpr uint8_t kUntouched = 0xCC;

// What rpt_0x58 leaves behind; the record buffer has a guard past the
// display's 250 bytes.
struct SysOut {
  uint8_t op_code = kUntouched, data_type = kUntouched, sv_prn = kUntouched, data_length = kUntouched;
  alignas(8) uint8_t data[kSysDataBufSize + 16];
  SysOut() { std::memset(data, kUntouched, sizeof data); }

  int unpack(const ROWAPKT* p, int16_t size = kSysDataBufSize) {
    return rpt_0x58(p, &op_code, &data_type, &sv_prn, &data_length, data, size);
  }
  bool data_untouched_from(size_t first) const {
    for (size_t i = first; i < sizeof data; ++i)
      if (data[i] != kUntouched) return false;
    return true;
  }
  template <class R>
  R record() const {
    R r;
    std::memcpy(&r, data, sizeof r);
    return r;
  }
};

TEST(SystemData, Almanac) {
  ROWAPKT p = data_report(2, 17, kAlmanacBlock, 66);
  SysOut o;
  ASSERT_EQ(0, o.unpack(&p));
  EXPECT_EQ(o.op_code, 2);
  EXPECT_EQ(o.data_type, 2);
  EXPECT_EQ(o.sv_prn, 17);
  EXPECT_EQ(o.data_length, 66);
  const ALM_INFO a = o.record<ALM_INFO>();
  EXPECT_EQ(a.t_oa_raw, 0x90);
  EXPECT_EQ(a.SV_health, 0x3F);
  const float singles[] = {a.e,    a.t_oa, a.i_0,     a.OMEGADOT, a.sqrt_A, a.OMEGA_0, a.omega, a.M_0,
                           a.a_f0, a.a_f1, a.Axis,    a.n,        a.OMEGA_n, a.ODOT_n, a.t_zc};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(singles[i], static_cast<float>(i + 1)) << "single " << i;
  EXPECT_EQ(a.weeknum, 1000);
  EXPECT_EQ(a.wn_oa, -2);
  EXPECT_TRUE(o.data_untouched_from(sizeof(ALM_INFO)));
}

TEST(SystemData, HealthPageIsCopiedWhole) {
  ROWAPKT p = data_report(3, 0, kHealthBlock, 37);
  SysOut o;
  ASSERT_EQ(0, o.unpack(&p));
  const ALH_PARMS h = o.record<ALH_PARMS>();
  EXPECT_EQ(h.WN_a, 0x8A);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(h.SV_health[i], i + 1) << "PRN " << i + 1;
  EXPECT_EQ(h.t_oa, 0x90);
  // The current t_oa and wn_oa follow the record in the buffer, wire order kept.
  EXPECT_EQ(o.data[34], 0x91);
  EXPECT_EQ(o.data[35], 0x03);
  EXPECT_EQ(o.data[36], 0xE8);
  EXPECT_TRUE(o.data_untouched_from(37));
}

TEST(SystemData, Ionosphere) {
  ROWAPKT p = data_report(4, 0, kIonosphereBlock, 40);
  SysOut o;
  ASSERT_EQ(0, o.unpack(&p));
  const ION_INFO ion = o.record<ION_INFO>();
  EXPECT_EQ(ion.alpha_0, 1.0f);
  EXPECT_EQ(ion.alpha_1, 2.0f);
  EXPECT_EQ(ion.alpha_2, 3.0f);
  EXPECT_EQ(ion.alpha_3, 4.0f);
  EXPECT_EQ(ion.beta_0, 5.0f);
  EXPECT_EQ(ion.beta_1, 6.0f);
  EXPECT_EQ(ion.beta_2, 7.0f);
  EXPECT_EQ(ion.beta_3, -1.0f);
  EXPECT_TRUE(o.data_untouched_from(sizeof(ION_INFO)));
}

TEST(SystemData, Utc) {
  ROWAPKT p = data_report(5, 0, kUtcBlock, 39);
  SysOut o;
  ASSERT_EQ(0, o.unpack(&p));
  const UTC_INFO u = o.record<UTC_INFO>();
  EXPECT_EQ(u.A_0, 1.5);
  EXPECT_EQ(u.A_1, 0.5f);
  EXPECT_EQ(u.delta_t_LS, 18);
  EXPECT_EQ(u.t_ot, 16.0f);
  EXPECT_EQ(u.WN_t, 1000);
  EXPECT_EQ(u.WN_LSF, 258);
  EXPECT_EQ(u.DN, 7);
  EXPECT_EQ(u.delta_t_LSF, -300);
  EXPECT_TRUE(o.data_untouched_from(sizeof(UTC_INFO)));
}

TEST(SystemData, Ephemeris) {
  ROWAPKT p = data_report(6, 12, kEphemerisBlock, 167);
  SysOut o;
  ASSERT_EQ(0, o.unpack(&p));
  EXPECT_EQ(o.data_length, 167);
  const NAV_INFO nav = o.record<NAV_INFO>();
  EXPECT_EQ(nav.sv_number, 255) << "the PRN byte must not be sign-extended";
  EXPECT_EQ(nav.t_ephem, 100.0f);

  const EPHEM_CLOCK& c = nav.ephclk;
  EXPECT_EQ(c.weeknum, 1000);
  EXPECT_EQ(c.codeL2, 2);
  EXPECT_EQ(c.L2Pdata, 1);
  EXPECT_EQ(c.SVacc_raw, 5);
  EXPECT_EQ(c.SV_health, 0x3F);
  EXPECT_EQ(c.IODC, 258);
  const float clock_singles[] = {c.T_GD, c.t_oc, c.a_f2, c.a_f1, c.a_f0, c.SVacc};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(clock_singles[i], static_cast<float>(i + 1)) << "clock single " << i;

  const EPHEM_ORBIT& e = nav.ephorb;
  EXPECT_EQ(e.IODE, 0x88);
  EXPECT_EQ(e.fit_interval, 1);
  const float orbit_singles[] = {e.C_rs, e.delta_n, e.C_uc, e.C_us, e.t_oe, e.C_ic, e.C_is, e.C_rc, e.OMEGADOT, e.IDOT};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(orbit_singles[i], static_cast<float>(i + 7)) << "orbit single " << i;
  const double orbit_doubles[] = {e.M_0, e.e, e.sqrt_A, e.OMEGA_0, e.i_0, e.omega, e.Axis, e.n};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(orbit_doubles[i], static_cast<double>(i + 1)) << "orbit double " << i;
  EXPECT_EQ(e.r1me2, -2.0);
  EXPECT_EQ(e.OMEGA_n, 0.5);
  EXPECT_EQ(e.ODOT_n, 10.0);
  EXPECT_TRUE(o.data_untouched_from(sizeof(NAV_INFO)));
}

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> data;
  int rc;
  bool header_stored;  // op_code, data_type and sv_prn
  bool length_stored;
};

TEST(SystemData, HeaderAndLengthRules) {
  const HeaderCase cases[] = {
      {"acknowledgement", {0x01, 0x02, 0x05}, 0, true, false},
      {"no data", {0x00, 0x06, 0x0C}, 0, true, false},
      {"data of no bytes for a 40-byte type", {0x02, 0x04, 0x00, 0x00}, 1, true, true},
      {"unknown type, consistent length", {0x02, 0x07, 0x00, 0x02, 0xAA, 0xBB}, 0, true, true},
      {"raw almanac is not unpacked", {0x02, 0x01, 0x00, 0x01, 0xAA}, 0, true, true},
      {"other op code with 4 bytes", {0x03, 0x02, 0x05, 0x00}, 1, false, false},
      {"acknowledgement with 4 bytes", {0x01, 0x02, 0x05, 0x00}, 1, false, false},
      {"data report without length byte", {0x02, 0x02, 0x05}, 1, false, false},
      {"length byte one over the packet", {0x02, 0x07, 0x00, 0x03, 0xAA, 0xBB}, 1, false, false},
      {"length byte one under the packet", {0x02, 0x07, 0x00, 0x01, 0xAA, 0xBB}, 1, false, false},
      {"two bytes", {0x01, 0x02}, 1, false, false},
      {"one byte", {0x01}, 1, false, false},
      {"empty", {}, 1, false, false},
  };
  for (const HeaderCase& c : cases) {
    // The stale bytes past the data form a valid acknowledgement, so a read
    // beyond the packet would be taken for one.
    ROWAPKT p = report_packet({0x01, 0x02, 0x05});
    for (size_t i = 0; i < c.data.size(); ++i) p.buf[i] = c.data[i];
    p.len = static_cast<int16_t>(c.data.size());
    SysOut o;
    EXPECT_EQ(o.unpack(&p), c.rc) << c.name;
    if (c.header_stored) {
      EXPECT_EQ(o.op_code, c.data[0]) << c.name;
      EXPECT_EQ(o.data_type, c.data[1]) << c.name;
      EXPECT_EQ(o.sv_prn, c.data[2]) << c.name;
    } else {
      EXPECT_EQ(o.op_code, kUntouched) << c.name;
      EXPECT_EQ(o.data_type, kUntouched) << c.name;
      EXPECT_EQ(o.sv_prn, kUntouched) << c.name;
    }
    EXPECT_EQ(o.data_length, c.length_stored ? c.data[3] : kUntouched) << c.name;
    EXPECT_TRUE(o.data_untouched_from(0)) << c.name;
  }
}

// With a consistent header, each data type takes its own block length only;
// any other length stores the header and leaves the record buffer alone.
TEST(SystemData, EachTypeTakesOnlyItsBlockLength) {
  const struct {
    const char* name;
    uint8_t data_type;
    int block_len;
  } types[] = {{"almanac", 2, 66}, {"health", 3, 37}, {"ionosphere", 4, 40}, {"utc", 5, 39}, {"ephemeris", 6, 167}};
  for (const auto& t : types) {
    for (int n = 0; n <= kMaxPacketData - 4; ++n) {
      ROWAPKT p = data_report(t.data_type, 3, kEphemerisBlock, 0);
      p.buf[3] = static_cast<uint8_t>(n);
      p.len = static_cast<int16_t>(4 + n);
      SysOut o;
      const int rc = o.unpack(&p);
      EXPECT_EQ(o.data_length, n) << t.name << " length " << n;
      if (n == t.block_len) {
        EXPECT_EQ(rc, 0) << t.name;
        continue;
      }
      ASSERT_EQ(rc, 1) << t.name << " took block length " << n;
      EXPECT_EQ(o.data_type, t.data_type) << t.name << " length " << n;
      ASSERT_TRUE(o.data_untouched_from(0)) << t.name << " wrote for block length " << n;
    }
  }
}

// The caller's buffer size is part of the contract: a record that does not
// fit is refused, not cut or overrun.
TEST(SystemData, RecordMustFitTheCallersBuffer) {
  const struct {
    const char* name;
    uint8_t data_type;
    const uint8_t* block;
    int block_len;
    int record_size;
  } types[] = {
      {"almanac", 2, kAlmanacBlock, 66, sizeof(ALM_INFO)},
      {"health", 3, kHealthBlock, 37, 37},
      {"ionosphere", 4, kIonosphereBlock, 40, sizeof(ION_INFO)},
      {"utc", 5, kUtcBlock, 39, sizeof(UTC_INFO)},
      {"ephemeris", 6, kEphemerisBlock, 167, sizeof(NAV_INFO)},
  };
  for (const auto& t : types) {
    ROWAPKT p = data_report(t.data_type, 9, t.block, t.block_len);
    SysOut small;
    EXPECT_EQ(small.unpack(&p, static_cast<int16_t>(t.record_size - 1)), 1) << t.name;
    EXPECT_EQ(small.data_length, t.block_len) << t.name;
    EXPECT_TRUE(small.data_untouched_from(0)) << t.name;

    SysOut exact;
    EXPECT_EQ(exact.unpack(&p, static_cast<int16_t>(t.record_size)), 0) << t.name;
    EXPECT_TRUE(exact.data_untouched_from(t.record_size)) << t.name << " wrote past its record";
  }
  ROWAPKT p = data_report(6, 9, kEphemerisBlock, 167);
  SysOut none;
  EXPECT_EQ(none.unpack(&p, 0), 1);
  EXPECT_EQ(none.unpack(&p, -1), 1);
  EXPECT_TRUE(none.data_untouched_from(0));
}

// A block loaded with command 0x38 has the layout of report 0x58: built,
// framed, received and unpacked, it gives the record the report gives.
TEST(SystemData, LoadCommandRoundTrip0x38To0x58) {
  const struct {
    const char* name;
    uint8_t data_type, sv_prn;
    const uint8_t* block;
    uint8_t block_len;
  } cases[] = {
      {"almanac", 2, 16, kAlmanacBlock, 66},      {"health", 3, 0, kHealthBlock, 37},
      {"ionosphere", 4, 0, kIonosphereBlock, 40}, {"utc", 5, 0, kUtcBlock, 39},
      {"ephemeris", 6, 32, kEphemerisBlock, 167}, {"raw almanac", 1, 0, kAlmanacBlock, 66},
  };
  for (const auto& c : cases) {
    ROWAPKT cmd{};
    cmd_0x38s(&cmd, c.data_type, c.sv_prn, c.block_len, c.block);
    const ROWAPKT rx = over_the_line(cmd);
    ASSERT_EQ(rx.code, 0x38) << c.name;

    SysOut loaded;
    ASSERT_EQ(0, loaded.unpack(&rx)) << c.name;
    EXPECT_EQ(loaded.op_code, 2) << c.name;
    EXPECT_EQ(loaded.data_type, c.data_type) << c.name;
    EXPECT_EQ(loaded.sv_prn, c.sv_prn) << c.name;
    EXPECT_EQ(loaded.data_length, c.block_len) << c.name;

    const ROWAPKT report = data_report(c.data_type, c.sv_prn, c.block, c.block_len);
    SysOut reported;
    ASSERT_EQ(0, reported.unpack(&report)) << c.name;
    EXPECT_EQ(0, std::memcmp(loaded.data, reported.data, sizeof loaded.data)) << c.name;
  }
}

}  // namespace
