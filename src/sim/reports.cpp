// Report builders of the simulated receiver. Field by field these mirror the
// report tables the PC decodes; they are written independently of the PC's
// unpackers so that each side checks the other.

#include "sim/reports.h"

#include <cmath>

#include "sim/wire.h"

namespace {

constexpr SIM_CFG_LAYOUT kCfgLayouts[] = {
    {0, 4, false, 5, 9, 13, 17, 21},
    {3, 6, true, 15, 19, 23, 27, 35},
};

// The PC scales the angles of 0x8F-20 with pi to 13 decimals; the receiver
// uses the same constant so that a position survives the round trip.
constexpr double kSuperpacketPi = 3.1415926535898;
constexpr double kSemicircle = kSuperpacketPi / 2147483648.0;

// Machine identifier reported by 0x4B; bit 0 of the second status byte says
// that superpackets are supported.
constexpr uint8_t kMachineId = 0x21;
constexpr uint8_t kSuperpacketsSupported = 0x01;

const DATUM& datum_of(const SIM_STATE* st) {
  const DATUM* d = datum_by_index(st->set.datum);
  return d ? *d : *datum_by_index(0);
}

// The position as the output options ask for it: in the datum in use, the
// height above the ellipsoid or above mean sea level.
LLA output_lla(const SIM_STATE* st, const SIM_FIX& fix) {
  LLA p = lla_in_datum(fix.lla, datum_of(st));
  if (st->set.io[0] & kPosMsl) p.alt -= st->opt.geoid_sep_m;
  return p;
}

float signal_level(const SIM_STATE* st, const SKY_SV& sv) {
  return (st->set.io[3] & kAuxDbhz) ? sv.dbhz : amu_from_dbhz(sv.dbhz);
}

// Writes the 4-byte single `v` at offset `off` of a packet already `p->len` long.
void put_f32_at(ROWAPKT* p, int off, float v) {
  const int16_t len = p->len;
  p->len = static_cast<int16_t>(off);
  put_f32(p, v);
  p->len = len;
}

void put_u8_at(ROWAPKT* p, int off, uint8_t v) { p->buf[off] = v; }

void put_zeros(ROWAPKT* p, int n) {
  for (int i = 0; i < n; ++i) put_u8(p, 0);
}

}  // namespace

const SIM_CFG_LAYOUT* sim_cfg_layout(uint8_t subcode) {
  for (const SIM_CFG_LAYOUT& l : kCfgLayouts)
    if (l.subcode == subcode) return &l;
  return nullptr;
}

float time_tag(const SIM_STATE* st, double gps_s) {
  return static_cast<float>(gps_tow((st->set.io[2] & kTimeUtc) ? gps_s - kLeapSeconds : gps_s));
}

void make_0x41(double gps_s, ROWAPKT* p) {
  pkt_start(p, 0x41);
  put_f32(p, static_cast<float>(gps_tow(gps_s)));
  put_i16(p, gps_week(gps_s));
  put_f32(p, static_cast<float>(kLeapSeconds));
}

void make_0x42(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  pkt_start(p, 0x42);
  for (double v : fix.ecef) put_f32(p, static_cast<float>(v));
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x43(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  pkt_start(p, 0x43);
  for (double v : fix.vel_ecef) put_f32(p, static_cast<float>(v));
  put_f32(p, static_cast<float>(fix.clock_rate));
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x45(ROWAPKT* p) {
  pkt_start(p, 0x45);
  // Navigation processor 2.21 of 12 March 2021, signal processor 1.14 of
  // 4 November 2020; years count from 2000.
  static const uint8_t kVersions[10] = {2, 21, 12, 3, 21, 1, 14, 4, 11, 20};
  put_bytes(p, kVersions, 10);
}

void make_0x46(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x46);
  put_u8(p, st->status);
  put_u8(p, st->health);
}

void make_0x47(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x47);
  put_u8(p, static_cast<uint8_t>(sky_tracked(&st->sky)));
  for (const SKY_SV& sv : st->sky.sv) {
    if (!sv.channel) continue;
    put_u8(p, sv.prn);
    put_f32(p, signal_level(st, sv));
  }
}

void make_0x4A(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  const LLA out = output_lla(st, fix);
  pkt_start(p, 0x4A);
  put_f32(p, static_cast<float>(out.lat));
  put_f32(p, static_cast<float>(out.lon));
  put_f32(p, static_cast<float>(out.alt));
  put_f32(p, static_cast<float>(fix.clock_bias));
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x4A_ref(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x4A);
  put_f32(p, st->set.ref_alt);
  put_f32(p, 0.0f);
  put_u8(p, st->set.ref_alt_on ? 1 : 0);
}

void make_0x4B(ROWAPKT* p) {
  pkt_start(p, 0x4B);
  put_u8(p, kMachineId);
  put_u8(p, 0);
  put_u8(p, kSuperpacketsSupported);
}

void make_0x4D(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x4D);
  // The clock drift in m/s seen as a frequency error of the L1 carrier.
  put_f32(p, static_cast<float>(st->fix.clock_rate / kSpeedOfLight * 1575.42e6));
}

void make_0x4E(ROWAPKT* p) {
  pkt_start(p, 0x4E);
  put_u8(p, 'N');
}

void make_0x55(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x55);
  put_bytes(p, st->set.io, 4);
}

void make_0x56(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  pkt_start(p, 0x56);
  for (double v : fix.vel_enu) put_f32(p, static_cast<float>(v));
  put_f32(p, static_cast<float>(fix.clock_rate));
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x57(const SIM_STATE* st, ROWAPKT* p) {
  const SIM_FIX& last = st->last_good;
  pkt_start(p, 0x57);
  put_u8(p, st->fix.valid ? 1 : 0);  // good current fix, or none
  put_u8(p, 0);
  put_f32(p, last.valid ? time_tag(st, last.gps_s) : -1.0f);
  put_i16(p, last.valid ? gps_week(last.gps_s) : 0);
}

void make_0x58(uint8_t op, uint8_t type, uint8_t prn, const uint8_t* data, int len, ROWAPKT* p) {
  pkt_start(p, 0x58);
  put_u8(p, op);
  put_u8(p, type);
  put_u8(p, prn);
  if (op != 2) return;
  put_u8(p, static_cast<uint8_t>(len));
  put_bytes(p, data, len);
}

void make_0x5A(const SIM_STATE* st, uint8_t prn, double gps_s, ROWAPKT* p) {
  const SKY_SV& sv = st->sky.sv[prn - 1];
  // Code phase in sixteenths of a C/A chip within the 1 ms code period,
  // from the geometric range of a satellite 20,000 km up and more.
  const double chip = kSpeedOfLight / 1.023e6;
  const double range = 2.02e7 / std::sin(sv.elev + 0.6);
  const double phase = std::fmod(range, kSpeedOfLight / 1000.0) / chip * 16.0;
  pkt_start(p, 0x5A);
  put_u8(p, prn);
  put_f32(p, 1000.0f);
  put_f32(p, signal_level(st, sv));
  put_f32(p, static_cast<float>(phase));
  put_f32(p, static_cast<float>(-sv.range_rate / kL1Wavelength));
  put_f64(p, time_tag(st, gps_s));
}

void make_0x5C(const SIM_STATE* st, uint8_t prn, ROWAPKT* p) {
  const SKY_SV& sv = st->sky.sv[prn - 1];
  const bool tracked = sv.channel != 0;
  pkt_start(p, 0x5C);
  put_u8(p, prn);
  put_u8(p, static_cast<uint8_t>(tracked ? (sv.channel - 1) << 3 : 0));  // channel, slot 1
  put_u8(p, tracked ? 1 : 0);                                            // acquired
  put_u8(p, tracked ? 1 : 0);                                            // ephemeris collected
  put_f32(p, tracked ? signal_level(st, sv) : 0.0f);
  put_f32(p, tracked && st->fix.gps_s > 0 ? time_tag(st, st->fix.gps_s) : -1.0f);
  put_f32(p, static_cast<float>(sv.elev));
  put_f32(p, static_cast<float>(sv.azim));
  put_u8(p, 0);
  put_u8(p, tracked ? 1 : 0);  // integer millisecond known
  put_u8(p, 0);
  put_u8(p, 0);
}

void make_0x6D(const SIM_STATE* st, ROWAPKT* p) {
  const SKY& sky = st->sky;
  const uint8_t ndim = st->fix.valid ? st->fix.ndim : 1;
  pkt_start(p, 0x6D);
  put_u8(p, static_cast<uint8_t>((sky.nused << 4) | ndim));
  put_f32(p, static_cast<float>(sky.pdop));
  put_f32(p, static_cast<float>(sky.hdop));
  put_f32(p, static_cast<float>(sky.vdop));
  put_f32(p, static_cast<float>(sky.tdop));
  put_bytes(p, sky.used, sky.nused);
}

void make_0x70(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x70);
  put_bytes(p, st->set.filter, 4);
}

void make_0x7B(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x7B);
  put_u8(p, 0);
  put_u8(p, st->set.nmea_interval);
  put_u32(p, st->set.nmea_mask);
}

void make_0x82(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x82);
  // No correction source is connected, so no fix is ever DGPS-corrected;
  // bit 1 tells the automatic mode from the manual ones.
  put_u8(p, st->set.dgps_mode >= 2 ? 0x02 : 0x00);
}

void make_0x83(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  pkt_start(p, 0x83);
  for (double v : fix.ecef) put_f64(p, v);
  put_f64(p, fix.clock_bias);
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x84(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  const LLA out = output_lla(st, fix);
  pkt_start(p, 0x84);
  put_f64(p, out.lat);
  put_f64(p, out.lon);
  put_f64(p, out.alt);
  put_f64(p, fix.clock_bias);
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x85(const SIM_STATE* st, uint8_t prn, ROWAPKT* p) {
  const uint8_t iode = ephemeris_iode(prn, st->fix.gps_s);
  pkt_start(p, 0x85);
  put_u8(p, prn);
  put_u8(p, 3);  // summary status: corrections too old (none ever received)
  put_u8(p, 0);
  put_u8(p, 0);
  put_u8(p, iode);
  put_u8(p, iode);
  put_f32(p, -1.0f);  // no Z-count yet
  put_f32(p, 0.0f);
  put_f32(p, 0.0f);
  put_f32(p, 0.0f);
}

void make_0xBB(const SIM_STATE* st, const SIM_CFG_LAYOUT& l, ROWAPKT* p) {
  const SIM_SETTINGS& s = st->set;
  pkt_start(p, 0xBB);
  put_zeros(p, kCfgLen);
  put_u8_at(p, 0, l.subcode);
  put_u8_at(p, 1, s.operating_mode);
  put_u8_at(p, 2, s.dgps_mode);
  put_u8_at(p, 3, s.dyn_code);
  put_u8_at(p, l.trackmode, s.trackmode);
  put_f32_at(p, l.elev_mask, s.elev_mask);
  put_f32_at(p, l.cno_mask, s.cno_mask);
  put_f32_at(p, l.dop_mask, s.dop_mask);
  put_f32_at(p, l.dop_switch, s.dop_switch);
  put_u8_at(p, l.dgps_age_limit, s.dgps_age_limit);
}

void make_0xBC(const SIM_STATE* st, uint8_t port, ROWAPKT* p) {
  pkt_start(p, 0xBC);
  put_bytes(p, st->set.port[port], kPortCfgLen);
}

void make_0x8F15(const SIM_STATE* st, ROWAPKT* p) {
  const DATUM& d = datum_of(st);
  pkt_start(p, 0x8F);
  put_u8(p, 0x15);
  put_i16(p, d.index);
  put_f64(p, d.dx);
  put_f64(p, d.dy);
  put_f64(p, d.dz);
  put_f64(p, d.ell.a);
  put_f64(p, d.ell.e2);
}

void make_utm(const SIM_STATE* st, const SIM_FIX& fix, bool dbl, ROWAPKT* p) {
  const LLA out = output_lla(st, fix);
  const UTM u = utm_from_lla(out, datum_of(st).ell);
  const double values[4] = {u.northing, u.easting, out.alt, fix.clock_bias};
  pkt_start(p, 0x8F);
  put_u8(p, dbl ? 0x18 : 0x17);
  put_u8(p, static_cast<uint8_t>(u.letter));
  put_i16(p, u.zone);
  for (double v : values) dbl ? put_f64(p, v) : put_f32(p, static_cast<float>(v));
  put_f32(p, time_tag(st, fix.gps_s));
}

void make_0x8F19(const SIM_STATE* st, ROWAPKT* p) {
  pkt_start(p, 0x8F);
  put_u8(p, 0x19);
  put_u8(p, 0);
  put_u8(p, st->set.utm ? 'E' : 'D');
}

void make_0x8F20(const SIM_STATE* st, const SIM_FIX& fix, ROWAPKT* p) {
  const DATUM& d = datum_of(st);
  const LLA out = lla_in_datum(fix.lla, d);
  double vmax = 0;
  for (double v : fix.vel_enu) vmax = std::fmax(vmax, std::fabs(v));
  const bool coarse = vmax / 0.005 > 32767.0;
  const double vscale = coarse ? 0.02 : 0.005;
  const double lon = out.lon < 0 ? out.lon + 2.0 * kSuperpacketPi : out.lon;
  const double lon_units = std::round(lon / kSemicircle);

  pkt_start(p, 0x8F);
  put_u8(p, 0x20);
  put_u8(p, 0);
  for (double v : fix.vel_enu) put_i16(p, static_cast<int16_t>(std::lround(v / vscale)));
  put_u32(p, static_cast<uint32_t>(std::llround(gps_tow(fix.gps_s) * 1000.0)));
  put_u32(p, static_cast<uint32_t>(static_cast<int32_t>(std::lround(out.lat / kSemicircle))));
  put_u32(p, lon_units >= 4294967296.0 ? 0u : static_cast<uint32_t>(lon_units));
  put_u32(p, static_cast<uint32_t>(static_cast<int32_t>(std::lround(out.alt * 1000.0))));
  put_u8(p, coarse ? 1 : 0);
  put_u8(p, 0);
  put_u8(p, static_cast<uint8_t>(d.index + 1));
  put_u8(p, fix.info);
  put_u8(p, st->sky.nused);
  put_u8(p, static_cast<uint8_t>(kLeapSeconds));
  put_i16(p, gps_week(fix.gps_s));
  for (int i = 0; i < kMaxFixSvs; ++i) {
    const bool in_fix = i < st->sky.nused;
    const uint8_t prn = in_fix ? st->sky.used[i] : 0;
    const uint8_t iodc = in_fix ? ephemeris_iode(prn, fix.gps_s) : 0;
    put_u8(p, prn & 0x3F);  // the two high bits carry IODC bits 8 and 9, 0 here
    put_u8(p, iodc);
  }
  put_zeros(p, 8);
}

void make_0x8F26(ROWAPKT* p) {
  pkt_start(p, 0x8F);
  put_u8(p, 0x26);
  put_u32(p, 0);  // written
}
