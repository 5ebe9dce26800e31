#pragma once
// The inner state of the simulated receiver, shared by its core, its report
// builders and its NMEA output.

#include <cstdint>

#include "geodesy/geodesy.h"
#include "sim/gps_time.h"
#include "sim/orbits.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/sky.h"
#include "sim/sysdata.h"

// Bits of the four I/O option bytes (command 0x35, report 0x55).
constexpr uint8_t kPosEcef = 0x01;
constexpr uint8_t kPosLla = 0x02;
constexpr uint8_t kPosMsl = 0x04;
constexpr uint8_t kPosDouble = 0x10;
constexpr uint8_t kPosSuperpackets = 0x20;
constexpr uint8_t kVelEcef = 0x01;
constexpr uint8_t kVelEnu = 0x02;
constexpr uint8_t kTimeUtc = 0x01;
constexpr uint8_t kTimeOnRequest = 0x04;
constexpr uint8_t kAuxRaw = 0x01;
constexpr uint8_t kAuxDbhz = 0x08;

// The ten bytes of a port configuration (command and report 0xBC).
constexpr int kPortCfgLen = 10;
constexpr int kPortProtocolsOut = 8;
constexpr uint8_t kProtoRowa = 0x02;
constexpr uint8_t kProtoNmea = 0x04;
constexpr int kNumPorts = 2;

// Operating modes (report 0xBB): automatic, forced 2-D, forced 3-D.
constexpr uint8_t kModeAuto = 0;
constexpr uint8_t kMode2D = 3;
constexpr uint8_t kMode3D = 4;
// DGPS mode that refuses uncorrected fixes.
constexpr uint8_t kDgpsRequired = 1;

// Everything the operator can set; a restart keeps it, a battery RAM clear
// brings back what was saved, a factory reset the factory values.
struct SIM_SETTINGS {
  uint8_t io[4];  // pos_code, vel_code, time_code, aux_code
  uint8_t nmea_interval;
  uint32_t nmea_mask;
  uint8_t filter[4];  // PV dynamic, PV static, altitude switches and the extra byte
  uint8_t operating_mode;
  uint8_t dgps_mode;
  uint8_t dyn_code;
  uint8_t trackmode;
  float elev_mask;  // rad
  float cno_mask;   // AMU
  float dop_mask;
  float dop_switch;
  uint8_t dgps_age_limit;
  uint8_t port[kNumPorts][kPortCfgLen];
  int16_t datum;
  bool utm;       // UTM superpackets enabled
  bool sp20;      // 0x8F-20 enabled
  float ref_alt;  // m
  bool ref_alt_on;
};

// One navigation solution.
struct SIM_FIX {
  bool valid;
  double gps_s;  // time of the fix
  LLA lla;       // WGS-84, height above the ellipsoid
  double ecef[3];
  double vel_enu[3];
  double vel_ecef[3];
  double clock_bias;  // m
  double clock_rate;  // m/s
  uint8_t ndim;       // 3 for 2-D, 4 for 3-D
  uint8_t info;       // fix type flags as 0x8F-20 carries them
};

struct SIM_STATE {
  SIM_OPTIONS opt;
  int64_t start_unix_ms;
  uint64_t now_ms;  // time of the event being handled
  SIM_SETTINGS set;
  SIM_SETTINGS saved;  // non-volatile copy
  LLA pos;             // true antenna position, WGS-84
  SV_ELEMENTS orbits[kNumSv];
  SKY sky;
  SIM_FIX fix;        // latest solution, valid or not
  SIM_FIX last_good;  // latest valid solution (valid false before the first)
  uint8_t status;     // receiver status code of report 0x46
  uint8_t health;     // health byte of report 0x46
  SIM_RNG rng;
  SIM_SYSDATA sysdata;
  double noise_enu[3];  // slowly wandering position error, m
  double clock_bias;    // m
};

// Returns the GPS seconds at the event being handled.
inline double state_gps_now(const SIM_STATE* st) {
  return gps_seconds(st->start_unix_ms + static_cast<int64_t>(st->now_ms));
}

// Returns the factory settings of a receiver started with `opt`.
SIM_SETTINGS factory_settings(const SIM_OPTIONS* opt);
