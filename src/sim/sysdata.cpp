// System data blocks of the simulated receiver, laid out as report 0x58
// carries them. Every block is built from the constellation the receiver
// tracks, so an almanac or ephemeris read back gives the satellites' true
// positions.

#include "sim/sysdata.h"

#include <cmath>
#include <cstring>

#include "sim/gps_time.h"
#include "sim/wire.h"

namespace {

struct SYSDATA_TYPE {
  uint8_t type;
  int length;
  bool per_sv;
};

constexpr SYSDATA_TYPE kTypes[] = {
    {kSysAlmanac, kAlmanacLen, true}, {kSysHealth, kHealthLen, false},      {kSysIonosphere, kIonosphereLen, false},
    {kSysUtc, kUtcLen, false},        {kSysEphemeris, kEphemerisLen, true},
};

const SYSDATA_TYPE* find_type(uint8_t type) {
  for (const SYSDATA_TYPE& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// Almanacs are referred to the start of a 4096-second block of the week, the
// granularity of the t_oa field.
constexpr double kToaStep = 4096.0;
// Ephemerides are issued every two hours and refer to the middle of their
// interval.
constexpr double kEphemerisInterval = 7200.0;

// The last leap second took effect at the start of this week and day number.
constexpr int16_t kLeapWeek = 1929;
constexpr int16_t kLeapDay = 1;

void copy_out(const ROWAPKT& p, uint8_t* out, int len) { std::memcpy(out, p.buf, static_cast<size_t>(len)); }

double ephemeris_toe(double gps_s) {
  return std::floor(gps_s / kEphemerisInterval) * kEphemerisInterval + kEphemerisInterval / 2;
}

void almanac_build(const SV_ELEMENTS& truth, int16_t week, double toa, double collected, uint8_t* out) {
  const SV_ELEMENTS el = elements_at(truth, week * kSecondsPerWeek + toa);
  const double a = el.sqrt_a * el.sqrt_a;
  ROWAPKT p;
  pkt_start(&p, 0x58);
  put_u8(&p, static_cast<uint8_t>(toa / kToaStep));
  put_u8(&p, 0);  // healthy
  put_f32(&p, static_cast<float>(el.e));
  put_f32(&p, static_cast<float>(toa));
  put_f32(&p, static_cast<float>(el.i0));
  put_f32(&p, static_cast<float>(el.omegadot));
  put_f32(&p, static_cast<float>(el.sqrt_a));
  put_f32(&p, static_cast<float>(el.omega0));
  put_f32(&p, static_cast<float>(el.omega));
  put_f32(&p, static_cast<float>(el.m0));
  put_f32(&p, static_cast<float>(el.af0));
  put_f32(&p, static_cast<float>(el.af1));
  put_f32(&p, static_cast<float>(a));
  put_f32(&p, static_cast<float>(mean_motion(el)));
  put_f32(&p, static_cast<float>(el.omega0 - kEarthRate * toa));
  put_f32(&p, static_cast<float>(el.omegadot - kEarthRate));
  put_f32(&p, static_cast<float>(gps_tow(collected)));
  put_i16(&p, gps_week(collected));
  put_i16(&p, week);
  copy_out(p, out, kAlmanacLen);
}

void health_build(int16_t week, double toa, uint8_t* out) {
  ROWAPKT p;
  pkt_start(&p, 0x58);
  put_u8(&p, static_cast<uint8_t>(week & 0xFF));
  for (int i = 0; i < kNumSv; ++i) put_u8(&p, 0);
  put_u8(&p, static_cast<uint8_t>(toa / kToaStep));
  put_u8(&p, static_cast<uint8_t>(toa / kToaStep));
  put_i16(&p, week);
  copy_out(p, out, kHealthLen);
}

void ionosphere_build(uint8_t* out) {
  ROWAPKT p;
  pkt_start(&p, 0x58);
  for (int i = 0; i < 8; ++i) put_u8(&p, 0);
  static const float kModel[8] = {1.118e-8f, 7.451e-9f, -5.960e-8f, -5.960e-8f, 90112.0f, 0.0f, -196608.0f, -65536.0f};
  for (float v : kModel) put_f32(&p, v);
  copy_out(p, out, kIonosphereLen);
}

void utc_build(int16_t week, double toa, uint8_t* out) {
  ROWAPKT p;
  pkt_start(&p, 0x58);
  for (int i = 0; i < 13; ++i) put_u8(&p, 0);
  put_f64(&p, 1.862645149e-9);
  put_f32(&p, 8.881784197e-16f);
  put_i16(&p, kLeapSeconds);
  put_f32(&p, static_cast<float>(toa));
  put_i16(&p, week);
  put_i16(&p, kLeapWeek);
  put_i16(&p, kLeapDay);
  put_i16(&p, kLeapSeconds);
  copy_out(p, out, kUtcLen);
}

// The storage of a known `type` (and `prn`, already checked) in `sd`, const or not.
template <class SD>
auto block_of(SD* sd, uint8_t type, uint8_t prn) -> decltype(&sd->health[0]) {
  switch (type) {
    case kSysAlmanac:
      return sd->almanac[prn - 1];
    case kSysHealth:
      return sd->health;
    case kSysIonosphere:
      return sd->ionosphere;
    case kSysUtc:
      return sd->utc;
    default:
      return sd->ephemeris[prn - 1];
  }
}

}  // namespace

int sysdata_length(uint8_t type) {
  const SYSDATA_TYPE* t = find_type(type);
  return t ? t->length : 0;
}

bool sysdata_per_sv(uint8_t type) {
  const SYSDATA_TYPE* t = find_type(type);
  return t && t->per_sv;
}

uint8_t ephemeris_iode(uint8_t prn, double gps_s) {
  return static_cast<uint8_t>(static_cast<int64_t>(ephemeris_toe(gps_s) / kEphemerisInterval) + prn * 7);
}

void sysdata_build(SIM_SYSDATA* sd, const SV_ELEMENTS* orbits, double gps_s) {
  const int16_t week = gps_week(gps_s);
  const double toa = std::floor(gps_tow(gps_s) / kToaStep) * kToaStep;
  // The almanac was collected a quarter of an hour before the receiver started.
  const double collected = gps_s - 900.0;
  for (int i = 0; i < kNumSv; ++i) almanac_build(orbits[i], week, toa, collected, sd->almanac[i]);
  health_build(week, toa, sd->health);
  ionosphere_build(sd->ionosphere);
  utc_build(week, toa, sd->utc);
  std::memset(sd->ephemeris, 0, sizeof sd->ephemeris);
  for (bool& l : sd->ephemeris_loaded) l = false;
}

void ephemeris_build(const SV_ELEMENTS& truth, double gps_s, uint8_t* out) {
  const double toe_abs = ephemeris_toe(gps_s);
  const double toe = gps_tow(toe_abs);
  const SV_ELEMENTS el = elements_at(truth, toe_abs);
  const uint8_t iode = ephemeris_iode(el.prn, gps_s);
  ROWAPKT p;
  pkt_start(&p, 0x58);
  put_u8(&p, el.prn);
  put_f32(&p, static_cast<float>(gps_tow(gps_s - 30.0)));
  put_i16(&p, gps_week(toe_abs));
  put_u8(&p, 1);  // C/A code on L2
  put_u8(&p, 0);  // L2 P data flag
  put_u8(&p, 0);  // accuracy index: 2 m
  put_u8(&p, 0);  // healthy
  put_i16(&p, iode);
  put_f32(&p, static_cast<float>(-1.1e-8 + el.prn * 1e-10));
  put_f32(&p, static_cast<float>(toe));
  put_f32(&p, 0.0f);
  put_f32(&p, static_cast<float>(el.af1));
  put_f32(&p, static_cast<float>(el.af0));
  put_f32(&p, 2.0f);
  put_u8(&p, iode);
  put_u8(&p, 0);  // four-hour fit
  // The harmonic corrections are zero: the simulated orbits are pure Kepler
  // ellipses, and so the ephemeris gives the satellites' true positions.
  put_f32(&p, 0.0f);  // C_rs
  put_f32(&p, 0.0f);  // delta_n
  put_f64(&p, el.m0);
  put_f32(&p, 0.0f);  // C_uc
  put_f64(&p, el.e);
  put_f32(&p, 0.0f);  // C_us
  put_f64(&p, el.sqrt_a);
  put_f32(&p, static_cast<float>(toe));
  put_f32(&p, 0.0f);  // C_ic
  put_f64(&p, el.omega0);
  put_f32(&p, 0.0f);  // C_is
  put_f64(&p, el.i0);
  put_f32(&p, 0.0f);  // C_rc
  put_f64(&p, el.omega);
  put_f32(&p, static_cast<float>(el.omegadot));
  put_f32(&p, 0.0f);  // IDOT
  put_f64(&p, el.sqrt_a * el.sqrt_a);
  put_f64(&p, mean_motion(el));
  put_f64(&p, std::sqrt(1.0 - el.e * el.e));
  put_f64(&p, el.omega0 - kEarthRate * toe);
  put_f64(&p, el.omegadot - kEarthRate);
  copy_out(p, out, kEphemerisLen);
}

const uint8_t* sysdata_block(const SIM_SYSDATA* sd, uint8_t type, uint8_t prn) {
  const SYSDATA_TYPE* t = find_type(type);
  if (!t || (t->per_sv && (prn < 1 || prn > kNumSv))) return nullptr;
  if (type == kSysEphemeris && !sd->ephemeris_loaded[prn - 1]) return nullptr;
  return block_of(sd, type, prn);
}

bool sysdata_load(SIM_SYSDATA* sd, uint8_t type, uint8_t prn, const uint8_t* data, int len) {
  const SYSDATA_TYPE* t = find_type(type);
  if (!t || len != t->length || (t->per_sv && (prn < 1 || prn > kNumSv))) return false;
  std::memcpy(block_of(sd, type, prn), data, static_cast<size_t>(len));
  if (type == kSysEphemeris) sd->ephemeris_loaded[prn - 1] = true;
  return true;
}
