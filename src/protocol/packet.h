#pragma once
// Records that travel between the receive framing, the report unpackers,
// the command builders and their callers.

#include <cstdint>

// Receive states of a ROWAPKT; consumers compare against these numbers.
enum : uint8_t {
  PS_OUTSIDE = 0,
  PS_COMPLETE = 1,
  PS_START_DLE = 2,
  PS_DATA = 3,
  PS_DATA_DLE = 4,
};

constexpr uint8_t DLE = 0x10;
constexpr uint8_t ETX = 0x03;
constexpr int16_t kMaxPacketData = 256;

// One packet in either direction: the id in `code`, `len` unstuffed data
// bytes in `buf` (a superpacket's subcode is buf[0]).
struct ROWAPKT {
  int16_t counter;
  int16_t len;
  uint8_t status;
  uint8_t code;
  uint8_t buf[kMaxPacketData];
};

// A packet id as the reports and their records name it, "0x8F", and its
// closing 0: kPacketIdTextSize bytes at `d`.
constexpr int kPacketIdTextSize = 5;
inline void packet_id_text(uint8_t code, char* d) {
  constexpr char kHex[] = "0123456789ABCDEF";
  d[0] = '0';
  d[1] = 'x';
  d[2] = kHex[code >> 4];
  d[3] = kHex[code & 0xF];
  d[4] = '\0';
}

// ---- Navigation, configuration and measurement records (reports 0x6F-0xBB) ----

// Position filter parameters of report 0x72.
struct ROWA_POS_FILT_PARMS {
  float flt1;
  uint8_t chr1;
  uint8_t chr2;
  uint8_t chr3;
  uint8_t chr4;
  float flt2;
  float flt3;
  float flt4;
  float flt5;
  uint8_t chr5;  // 255: static filter disabled
};

// Receiver configuration, filled by report 0xBB and sent by command 0xBB.
struct ROWA_RCVR_CFG {
  uint8_t bSubcode;
  uint8_t operating_mode;
  uint8_t dgps_mode;
  uint8_t dyn_code;
  uint8_t trackmode;
  float elev_mask;  // radians
  float cno_mask;   // signal level mask, AMU
  float dop_mask;
  float dop_switch;
  uint8_t dgps_age_limit;  // seconds
};

// One tracked satellite of the carrier-phase message 0x6F-01.
struct cph1_datablock_struct {
  uint8_t prn;
  uint8_t flagbyte;
  uint8_t reserved;
  int8_t elev;
  int16_t azim;
  uint8_t signal_strength;  // quarter units
  double pseudorange;
  double carrier_phase;
  float Doppler;
};

constexpr uint8_t kCph1MaxBlocks = 8;

// Carrier-phase message 0x6F-01; only the first `numsvs` blocks are filled.
struct cph1_msg_struct {
  uint8_t subcode;
  uint8_t preamble;
  uint16_t length;      // data length minus 1
  double receive_time;  // milliseconds
  double clock_offset;  // milliseconds
  uint8_t numsvs;
  cph1_datablock_struct db[kCph1MaxBlocks];
  uint16_t checksum;
  uint8_t postamble;
};

// ---- GPS system data records (report 0x58, load command 0x38) ----
// The unpacker copies one of these into the caller's byte buffer; readers take
// it back out with memcpy or through a buffer aligned for the record.

// Almanac of one satellite (data type 2).
struct ALM_INFO {
  uint8_t t_oa_raw;
  uint8_t SV_health;
  float e;
  float t_oa;
  float i_0;
  float OMEGADOT;
  float sqrt_A;
  float OMEGA_0;
  float omega;
  float M_0;
  float a_f0;
  float a_f1;
  float Axis;
  float n;
  float OMEGA_n;
  float ODOT_n;
  float t_zc;
  int16_t weeknum;
  int16_t wn_oa;
};

// Almanac health page (data type 3); the three bytes current t_oa and current
// wn_oa follow it in the caller's buffer.
struct ALH_PARMS {
  uint8_t WN_a;
  uint8_t SV_health[32];  // entry i for PRN i + 1
  uint8_t t_oa;
};

// Ionosphere parameters (data type 4).
struct ION_INFO {
  float alpha_0;
  float alpha_1;
  float alpha_2;
  float alpha_3;
  float beta_0;
  float beta_1;
  float beta_2;
  float beta_3;
};

// UTC parameters (data type 5).
struct UTC_INFO {
  double A_0;
  float A_1;
  int16_t delta_t_LS;
  float t_ot;
  int16_t WN_t;
  int16_t WN_LSF;
  int16_t DN;
  int16_t delta_t_LSF;
};

// Clock part of an ephemeris.
struct EPHEM_CLOCK {
  int16_t weeknum;
  uint8_t codeL2;
  uint8_t L2Pdata;
  uint8_t SVacc_raw;
  uint8_t SV_health;
  int16_t IODC;
  float T_GD;
  float t_oc;
  float a_f2;
  float a_f1;
  float a_f0;
  float SVacc;
};

// Orbit part of an ephemeris; Axis, n, r1me2, OMEGA_n and ODOT_n are derived
// by the receiver and travel in the report.
struct EPHEM_ORBIT {
  uint8_t IODE;
  uint8_t fit_interval;
  float C_rs;
  float delta_n;
  double M_0;
  float C_uc;
  double e;
  float C_us;
  double sqrt_A;
  float t_oe;
  float C_ic;
  double OMEGA_0;
  float C_is;
  double i_0;
  float C_rc;
  double omega;
  float OMEGADOT;
  float IDOT;
  double Axis;
  double n;
  double r1me2;
  double OMEGA_n;
  double ODOT_n;
};

// Ephemeris of one satellite (data type 6), the largest system data record.
struct NAV_INFO {
  int16_t sv_number;
  float t_ephem;
  EPHEM_CLOCK ephclk;
  EPHEM_ORBIT ephorb;
};

// Record buffer the system data display hands to the unpacker; every record
// above must fit in it.
constexpr int16_t kSysDataBufSize = 250;
static_assert(sizeof(NAV_INFO) <= kSysDataBufSize, "ephemeris record must fit the system data buffer");
