// The simulated receiver's core: its settings, its once-a-second fixes and
// periodic reports, the commands it answers, the faults it can be asked to
// show, and the queue of bytes it has for the PC. One receiver per process,
// held in the statics below; the front door that drives it runs it from a
// single thread.

#include <cmath>
#include <cstring>

#include "protocol/build.h"
#include "protocol/unpack.h"
#include "sim/nmea.h"
#include "sim/rcvr_state.h"
#include "sim/reports.h"
#include "sim/sim.h"

namespace {

// A restart keeps the receiver deaf and mute this long before it announces
// itself with its software versions.
constexpr uint64_t kRestartMs = 1500;
// Fixes missed by more than this are not made up: after the host has been
// suspended the receiver carries on from the present second.
constexpr uint64_t kMaxCatchUpMs = 10000;
// Commands waiting for the reply delay; more arriving within one delay are
// dropped, as a receiver's input buffer would overflow.
constexpr int kMaxPending = 16;
// Bytes waiting for the PC: several seconds of the busiest output. A packet
// that does not fit is dropped whole, so the stream never carries a torn one.
constexpr size_t kOutQueue = 32768;
// Periodic reports: every `period` seconds, at seconds of the week equal to
// `phase` modulo the period.
struct PERIODIC {
  uint8_t code;
  int period;
  int phase;
};
constexpr PERIODIC kPeriodic[] = {{0x41, 5, 0}, {0x6D, 10, 3}, {0x46, 30, 7}};

// Fault injection: one packet in kGarbageOdds gets stray bytes before it, one
// in kLoseEtxOdds loses its closing DLE ETX.
constexpr uint32_t kGarbageOdds = 3;
constexpr uint32_t kLoseEtxOdds = 8;
constexpr char kGarbageChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Health byte bit: the battery-backed RAM was cleared at the last start.
constexpr uint8_t kHealthRamCleared = 0x01;

// Receiver status codes of report 0x46.
constexpr uint8_t kStatusFixing = 0x00;
constexpr uint8_t kStatusDopTooHigh = 0x03;
constexpr uint8_t kStatusNoneAvailable = 0x04;
constexpr uint8_t kStatusNoneUsable = 0x08;

struct PENDING {
  uint64_t due;
  ROWAPKT cmd;
};

SIM_STATE rcvr;
ROWAPKT rx;  // command being received from the PC
PENDING pending[kMaxPending];
int npending;
int64_t next_cycle_unix_ms;
bool restarting;
uint64_t restart_end_ms;
bool answering;  // a command's answer is being sent, not unsolicited output

uint8_t out_queue[kOutQueue];
size_t out_head, out_len;
uint8_t stage[4 + 2 * kMaxPacketData];
size_t stage_len;

size_t queue_free() { return kOutQueue - out_len; }

void queue_bytes(const uint8_t* b, size_t n) {
  if (n > queue_free()) return;
  for (size_t i = 0; i < n; ++i) out_queue[(out_head + out_len + i) % kOutQueue] = b[i];
  out_len += n;
}

int stage_byte(int b) {
  if (stage_len < sizeof stage) stage[stage_len++] = static_cast<uint8_t>(b);
  return b;
}

bool port_speaks(uint8_t protocol) { return rcvr.set.port[0][kPortProtocolsOut] & protocol; }

// Sends one report to the PC, framed, with the faults the options ask for,
// when the port's output `protocols` include the binary one.
void send_report_in(const ROWAPKT* p, uint8_t protocols) {
  if (!(protocols & kProtoRowa) || (answering && rcvr.opt.silent)) return;
  if (rcvr.opt.garbage && rng_below(&rcvr.rng, kGarbageOdds) == 0) {
    // Letters and digits only: a DLE among them could open a false packet,
    // and the point is that the next true packet still decodes.
    uint8_t junk[12];
    const uint32_t n = 4 + rng_below(&rcvr.rng, 9);
    for (uint32_t i = 0; i < n; ++i)
      junk[i] = static_cast<uint8_t>(kGarbageChars[rng_below(&rcvr.rng, sizeof kGarbageChars - 1)]);
    queue_bytes(junk, n);
  }
  stage_len = 0;
  send_cmd(p, stage_byte);
  if (rcvr.opt.lose_etx && rng_below(&rcvr.rng, kLoseEtxOdds) == 0) stage_len -= 2;
  queue_bytes(stage, stage_len);
}

void send_report(const ROWAPKT* p) { send_report_in(p, rcvr.set.port[0][kPortProtocolsOut]); }

// ---- Fixes ----

bool in_outage(uint64_t now_ms) {
  for (int i = 0; i < rcvr.opt.noutages; ++i) {
    const SIM_OUTAGE& o = rcvr.opt.outage[i];
    const uint64_t from = o.start_s * 1000ull;
    if (now_ms >= from && now_ms < from + o.seconds * 1000ull) return true;
  }
  return false;
}

void compute_fix(double gps_s) {
  SIM_STATE& st = rcvr;
  const SIM_SETTINGS& s = st.set;
  sky_update(&st.sky, st.orbits, st.pos, gps_s, s.elev_mask, s.cno_mask, &st.rng);
  if (in_outage(st.now_ms)) sky_unusable(&st.sky);

  // The position error wanders slowly, as a real solution's does; the
  // dynamic filter smooths it.
  const double sigma = s.filter[0] ? 1.0 : 2.5;
  for (int k = 0; k < 3; ++k)
    st.noise_enu[k] = 0.95 * st.noise_enu[k] + 0.31 * sigma * (k == 2 ? 1.6 : 1.0) * rng_noise(&st.rng);

  SIM_FIX f{};
  f.gps_s = gps_s;
  f.clock_rate = 12.3 + 0.05 * rng_noise(&st.rng);
  // The receiver steers its clock in whole milliseconds.
  st.clock_bias += f.clock_rate;
  if (st.clock_bias > kSpeedOfLight / 2000.0) st.clock_bias -= kSpeedOfLight / 1000.0;
  f.clock_bias = st.clock_bias;

  const int tracked = sky_tracked(&st.sky);
  const int used = st.sky.nused;
  const bool two_d = s.operating_mode == kMode2D || (s.operating_mode == kModeAuto && st.sky.pdop > s.dop_switch);
  const int needed = two_d ? 3 : 4;
  // A 2-D fix holds its height, so the mask limits its horizontal DOP: a
  // moment of poor vertical geometry costs the height, not the fix.
  const double dop = two_d ? st.sky.hdop : st.sky.pdop;
  if (s.dgps_mode == kDgpsRequired)
    st.status = kStatusNoneUsable;  // no corrections ever arrive
  else if (tracked < 4 && used < needed)
    st.status = static_cast<uint8_t>(kStatusNoneAvailable + tracked);
  else if (used < needed)
    st.status = static_cast<uint8_t>(kStatusNoneUsable + used);
  else if (dop > s.dop_mask)
    st.status = kStatusDopTooHigh;
  else
    st.status = kStatusFixing;
  f.valid = st.status == kStatusFixing;

  double d[3];
  enu_to_ecef(st.pos, st.noise_enu, d);
  double truth[3];
  lla_to_ecef(st.pos, kWgs84, truth);
  for (int k = 0; k < 3; ++k) f.ecef[k] = truth[k] + d[k];
  f.lla = ecef_to_lla(f.ecef, kWgs84);
  f.ndim = two_d ? 3 : 4;
  f.info = s.filter[0] ? 0x10 : 0x00;
  if (two_d) {
    // A 2-D fix holds its height: the reference altitude when one is set
    // (given as the input option says), else the last 3-D height.
    f.info |= 0x04;
    if (s.ref_alt_on) {
      f.info |= 0x08;
      f.lla.alt = s.ref_alt + ((s.io[0] & 0x08) ? st.opt.geoid_sep_m : 0.0);
    } else {
      f.lla.alt = st.last_good.valid ? st.last_good.lla.alt : st.pos.alt;
    }
    lla_to_ecef(f.lla, kWgs84, f.ecef);
  }
  for (double& v : f.vel_enu) v = 0.03 * sigma * rng_noise(&st.rng);
  enu_to_ecef(st.pos, f.vel_enu, f.vel_ecef);
  st.fix = f;
  if (f.valid) st.last_good = f;
}

// Sends the position and velocity reports that the I/O options select.
void send_fix(const SIM_FIX& f) {
  const SIM_SETTINGS& s = rcvr.set;
  const bool dbl = s.io[0] & kPosDouble;
  ROWAPKT p;
  if (s.io[0] & kPosEcef) {
    dbl ? make_0x83(&rcvr, f, &p) : make_0x42(&rcvr, f, &p);
    send_report(&p);
  }
  if (s.io[0] & kPosLla) {
    dbl ? make_0x84(&rcvr, f, &p) : make_0x4A(&rcvr, f, &p);
    send_report(&p);
  }
  if (s.io[1] & kVelEcef) {
    make_0x43(&rcvr, f, &p);
    send_report(&p);
  }
  if (s.io[1] & kVelEnu) {
    make_0x56(&rcvr, f, &p);
    send_report(&p);
  }
  if (s.io[0] & kPosSuperpackets) {
    if (s.sp20) {
      make_0x8F20(&rcvr, f, &p);
      send_report(&p);
    }
    if (s.utm) {
      make_utm(&rcvr, f, dbl, &p);
      send_report(&p);
    }
  }
}

void send_periodic(uint8_t code) {
  ROWAPKT p;
  switch (code) {
    case 0x41:
      make_0x41(rcvr.fix.gps_s, &p);
      break;
    case 0x6D:
      make_0x6D(&rcvr, &p);
      break;
    default:
      make_0x46(&rcvr, &p);
      break;
  }
  send_report(&p);
}

void run_cycle(int64_t unix_ms) {
  if (restarting) return;
  const double gps_s = gps_seconds(unix_ms);
  compute_fix(gps_s);
  const SIM_SETTINGS& s = rcvr.set;
  if (!(s.io[2] & kTimeOnRequest)) {
    if (rcvr.fix.valid) send_fix(rcvr.fix);
    if (s.io[3] & kAuxRaw) {
      for (const SKY_SV& sv : rcvr.sky.sv) {
        if (!sv.channel) continue;
        ROWAPKT p;
        make_0x5A(&rcvr, sv.prn, gps_s, &p);
        send_report(&p);
      }
    }
  }
  const int64_t second = static_cast<int64_t>(std::llround(gps_tow(gps_s)));
  for (const PERIODIC& r : kPeriodic)
    if (second % r.period == r.phase) send_periodic(r.code);
  const int interval = s.nmea_interval ? s.nmea_interval : 1;
  if (port_speaks(kProtoNmea) && second % interval == 0) {
    char text[kNmeaMaxOutput];
    const size_t n = nmea_output(&rcvr, text, sizeof text);
    queue_bytes(reinterpret_cast<const uint8_t*>(text), n);
  }
}

// ---- Restarts ----

void start_restart() {
  restarting = true;
  restart_end_ms = rcvr.now_ms + kRestartMs;
  npending = 0;
  sky_reset(&rcvr.sky);
}

void finish_restart() {
  restarting = false;
  answering = true;
  ROWAPKT p;
  make_0x45(&p);
  send_report(&p);
  answering = false;
}

void rebuild_sysdata() { sysdata_build(&rcvr.sysdata, rcvr.orbits, state_gps_now(&rcvr)); }

// ---- Commands ----
// Each handler checks the form of its command and ignores one it cannot
// read, as a receiver does; a command it accepts is carried out and
// answered with the reports the PC awaits for it.

void answer(void (*make)(const SIM_STATE*, ROWAPKT*)) {
  ROWAPKT p;
  make(&rcvr, &p);
  send_report(&p);
}

void answer_plain(void (*make)(ROWAPKT*)) {
  ROWAPKT p;
  make(&p);
  send_report(&p);
}

void on_cold_reset(const ROWAPKT* c) {
  if (c->len != 1 || (c->buf[0] != 'K' && c->buf[0] != 'F')) return;
  if (c->buf[0] == 'F') rcvr.saved = factory_settings(&rcvr.opt);
  rcvr.set = rcvr.saved;
  rcvr.health = kHealthRamCleared;
  rcvr.last_good.valid = false;
  rebuild_sysdata();
  start_restart();
}

void on_soft_reset(const ROWAPKT* c) {
  if (c->len != 0) return;
  rcvr.health = 0;
  start_restart();
}

void on_version(const ROWAPKT* c) {
  if (c->len == 0) answer_plain(make_0x45);
}

void on_time(const ROWAPKT* c) {
  if (c->len != 0) return;
  ROWAPKT p;
  make_0x41(state_gps_now(&rcvr), &p);
  send_report(&p);
}

bool finite_all(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Initial and accurate positions move the simulated antenna: the receiver
// then fixes where the operator says it is. Positions off the Earth are
// refused.
void on_ecef_position(const ROWAPKT* c) {
  if (c->len != 12) return;
  float v[3];
  for (int k = 0; k < 3; ++k) v[k] = bGetSingle(&c->buf[4 * k]);
  if (!finite_all(v, 3)) return;
  const double xyz[3] = {v[0], v[1], v[2]};
  const LLA p = ecef_to_lla(xyz, kWgs84);
  if (p.alt < -1000.0 || p.alt > 100000.0) return;
  rcvr.pos = p;
}

void on_lla_position(const ROWAPKT* c) {
  if (c->len != 12) return;
  float v[3];
  for (int k = 0; k < 3; ++k) v[k] = bGetSingle(&c->buf[4 * k]);
  if (!finite_all(v, 3) || std::fabs(v[0]) > kPi / 2 || std::fabs(v[1]) > 2 * kPi || v[2] < -1000.0f ||
      v[2] > 100000.0f)
    return;
  rcvr.pos = LLA{v[0], std::remainder(static_cast<double>(v[1]), 2 * kPi), v[2]};
}

void on_selection(const ROWAPKT* c) {
  if (c->len == 0) answer(make_0x6D);
}

void on_health(const ROWAPKT* c) {
  if (c->len != 0) return;
  answer(make_0x46);
  answer_plain(make_0x4B);
}

void on_signals(const ROWAPKT* c) {
  if (c->len == 0) answer(make_0x47);
}

void on_ref_alt(const ROWAPKT* c) {
  SIM_SETTINGS& s = rcvr.set;
  if (c->len == 4) {
    const float alt = bGetSingle(c->buf);
    if (!std::isfinite(alt)) return;
    s.ref_alt = alt;
    s.ref_alt_on = true;
  } else if (c->len == 1 && c->buf[0] == 0xFF) {
    s.ref_alt_on = false;
  } else if (c->len != 0) {
    return;
  }
  answer(make_0x4A_ref);
}

void on_osc(const ROWAPKT* c) {
  if (c->len == 0) answer(make_0x4D);
}

// The receiver keeps the time of the satellites and turns a set down.
void on_time_set(const ROWAPKT* c) {
  if (c->len == 6) answer_plain(make_0x4E);
}

void on_io_options(const ROWAPKT* c) {
  if (c->len == 4)
    std::memcpy(rcvr.set.io, c->buf, 4);
  else if (c->len != 0)
    return;
  answer(make_0x55);
}

void on_last_fix(const ROWAPKT* c) {
  if (c->len != 0) return;
  answer(make_0x57);
  if (rcvr.last_good.valid) send_fix(rcvr.last_good);
}

void on_system_data(const ROWAPKT* c) {
  if (c->len < 3) return;
  const uint8_t op = c->buf[0], type = c->buf[1], prn = c->buf[2];
  ROWAPKT p;
  if (op == 1 && c->len == 3) {
    const uint8_t* block = sysdata_block(&rcvr.sysdata, type, prn);
    uint8_t built[kEphemerisLen];
    // An ephemeris is known for the satellites being tracked, unless one
    // was loaded.
    if (!block && type == kSysEphemeris && prn >= 1 && prn <= kNumSv && rcvr.sky.sv[prn - 1].channel) {
      ephemeris_build(rcvr.orbits[prn - 1], state_gps_now(&rcvr), built);
      block = built;
    }
    make_0x58(block ? 2 : 0, type, prn, block, block ? sysdata_length(type) : 0, &p);
  } else if (op == 2) {
    const bool ok =
        c->len >= 4 && c->len == c->buf[3] + 4 && sysdata_load(&rcvr.sysdata, type, prn, &c->buf[4], c->buf[3]);
    make_0x58(ok ? 1 : 0, type, prn, nullptr, 0, &p);
  } else {
    return;
  }
  send_report(&p);
}

// One report per tracked satellite for PRN 0, else one for the satellite asked.
void per_satellite(const ROWAPKT* c, void (*make)(const SIM_STATE*, uint8_t, ROWAPKT*)) {
  if (c->len != 1 || c->buf[0] > kNumSv) return;
  ROWAPKT p;
  for (const SKY_SV& sv : rcvr.sky.sv) {
    if (c->buf[0] ? sv.prn != c->buf[0] : !sv.channel) continue;
    make(&rcvr, sv.prn, &p);
    send_report(&p);
  }
}

void on_tracking(const ROWAPKT* c) { per_satellite(c, make_0x5C); }

void on_dgps_info(const ROWAPKT* c) { per_satellite(c, make_0x85); }

void on_dgps_mode(const ROWAPKT* c) {
  if (c->len != 1 || (c->buf[0] > 2 && c->buf[0] != 0xFF)) return;
  if (c->buf[0] != 0xFF) rcvr.set.dgps_mode = c->buf[0];
  answer(make_0x82);
}

void on_filters(const ROWAPKT* c) {
  if (c->len == 4)
    std::memcpy(rcvr.set.filter, c->buf, 4);
  else if (c->len != 0)
    return;
  answer(make_0x70);
}

void on_nmea(const ROWAPKT* c) {
  if (c->len < 1 || c->buf[0] != 0) return;
  if (c->len == 6) {
    rcvr.set.nmea_interval = c->buf[1];
    rcvr.set.nmea_mask = bGetULong(&c->buf[2]);
  } else if (c->len != 1) {
    return;
  }
  answer(make_0x7B);
}

// A value outside its range leaves the setting as it was: the dialog sends -1
// (or the dynamics code 0) for "no change".
void set_if(float v, float lo, float hi, float* out) {
  if (std::isfinite(v) && v >= lo && v <= hi) *out = v;
}

void on_config(const ROWAPKT* c) {
  if (c->len < 1) return;
  const SIM_CFG_LAYOUT* l = sim_cfg_layout(c->buf[0]);
  if (!l || (c->len != 1 && c->len != kCfgLen)) return;
  if (c->len == kCfgLen) {
    SIM_SETTINGS& s = rcvr.set;
    const uint8_t* b = c->buf;
    if (b[1] == kModeAuto || b[1] == kMode2D || b[1] == kMode3D) s.operating_mode = b[1];
    if (b[2] <= 3) s.dgps_mode = b[2];
    if (b[3] >= 1 && b[3] <= 4) s.dyn_code = b[3];
    if (l->trackmode_in_set) s.trackmode = b[l->trackmode];
    set_if(bGetSingle(&b[l->elev_mask]), 0.0f, static_cast<float>(kPi / 2), &s.elev_mask);
    set_if(bGetSingle(&b[l->cno_mask]), 0.0f, 100.0f, &s.cno_mask);
    set_if(bGetSingle(&b[l->dop_mask]), 1.0f, 100.0f, &s.dop_mask);
    set_if(bGetSingle(&b[l->dop_switch]), 1.0f, 100.0f, &s.dop_switch);
    s.dgps_age_limit = b[l->dgps_age_limit];
  }
  ROWAPKT p;
  make_0xBB(&rcvr, *l, &p);
  send_report(&p);
}

void on_port(const ROWAPKT* c) {
  if ((c->len != 1 && c->len != kPortCfgLen) || c->buf[0] >= kNumPorts) return;
  const uint8_t port = c->buf[0];
  // A set that moves port 1 between protocols is answered in binary if the
  // port spoke it before or speaks it after, so that the operator sees the
  // answer to the switch either way.
  const uint8_t before = rcvr.set.port[0][kPortProtocolsOut];
  if (c->len == kPortCfgLen) std::memcpy(rcvr.set.port[port], c->buf, kPortCfgLen);
  ROWAPKT p;
  make_0xBC(&rcvr, port, &p);
  send_report_in(&p, static_cast<uint8_t>(before | rcvr.set.port[0][kPortProtocolsOut]));
}

void on_datum(const ROWAPKT* c) {
  if (c->len == 3) {
    const int16_t index = bGetShort(&c->buf[1]);
    if (datum_by_index(index)) rcvr.set.datum = index;
  } else if (c->len != 1) {
    return;
  }
  answer(make_0x8F15);
}

void on_utm(const ROWAPKT* c) {
  if (c->len == 2 && (c->buf[1] == 'E' || c->buf[1] == 'D'))
    rcvr.set.utm = c->buf[1] == 'E';
  else if (c->len != 1)
    return;
  answer(make_0x8F19);
}

// Switching the 0x8F-20 output is not answered; the query is, with the last fix.
void on_superpacket20(const ROWAPKT* c) {
  if (c->len == 2 && c->buf[1] <= 1) {
    rcvr.set.sp20 = c->buf[1] == 1;
    return;
  }
  if (c->len != 1 || !rcvr.last_good.valid) return;
  ROWAPKT p;
  make_0x8F20(&rcvr, rcvr.last_good, &p);
  send_report(&p);
}

void on_save(const ROWAPKT* c) {
  if (c->len != 1) return;
  rcvr.saved = rcvr.set;
  answer_plain(make_0x8F26);
}

struct SIM_CMD {
  uint8_t id;
  int16_t subcode;  // first data byte of a superpacket, -1 for other ids
  void (*handle)(const ROWAPKT*);
};

constexpr SIM_CMD kCommands[] = {
    {0x1E, -1, on_cold_reset},    {0x1F, -1, on_version},      {0x21, -1, on_time},
    {0x23, -1, on_ecef_position}, {0x24, -1, on_selection},    {0x25, -1, on_soft_reset},
    {0x26, -1, on_health},        {0x27, -1, on_signals},      {0x2A, -1, on_ref_alt},
    {0x2B, -1, on_lla_position},  {0x2D, -1, on_osc},          {0x2E, -1, on_time_set},
    {0x31, -1, on_ecef_position}, {0x32, -1, on_lla_position}, {0x35, -1, on_io_options},
    {0x37, -1, on_last_fix},      {0x38, -1, on_system_data},  {0x3C, -1, on_tracking},
    {0x62, -1, on_dgps_mode},     {0x65, -1, on_dgps_info},    {0x70, -1, on_filters},
    {0x7A, -1, on_nmea},          {0xBB, -1, on_config},       {0xBC, -1, on_port},
    {0x8E, 0x15, on_datum},       {0x8E, 0x19, on_utm},        {0x8E, 0x20, on_superpacket20},
    {0x8E, 0x26, on_save},        {0x00, -1, nullptr},
};

void handle_command(const ROWAPKT* c) {
  if (restarting) return;
  for (const SIM_CMD* e = kCommands; e->handle; ++e) {
    if (e->id != c->code) continue;
    if (e->subcode >= 0 && (c->len < 1 || c->buf[0] != e->subcode)) continue;
    answering = true;
    e->handle(c);
    answering = false;
    return;
  }
}

uint64_t cycle_due_ms() { return static_cast<uint64_t>(next_cycle_unix_ms - rcvr.start_unix_ms); }

}  // namespace

SIM_SETTINGS factory_settings(const SIM_OPTIONS* opt) {
  SIM_SETTINGS s{};
  const uint8_t io[4] = {kPosLla, kVelEnu, 0, 0};
  std::memcpy(s.io, io, 4);
  s.nmea_interval = 1;
  s.nmea_mask = kNmeaGga | kNmeaGsv | kNmeaGsa | kNmeaRmc;
  const uint8_t filters[4] = {1, 1, 1, 0};
  std::memcpy(s.filter, filters, 4);
  s.operating_mode = kModeAuto;
  s.dgps_mode = 2;
  s.dyn_code = 1;
  s.elev_mask = static_cast<float>(10.0 * kPi / 180.0);
  s.cno_mask = 2.0f;
  s.dop_mask = 12.0f;
  s.dop_switch = 6.0f;
  s.dgps_age_limit = 30;
  // Both ports at 9600 baud, 8 data bits, odd parity, 1 stop bit, binary
  // protocol in; port 1 talks NMEA instead of binary when asked to.
  const uint8_t port[kPortCfgLen] = {0, 7, 7, 3, 1, 0, 0, kProtoRowa, kProtoRowa, 0};
  for (int i = 0; i < kNumPorts; ++i) {
    std::memcpy(s.port[i], port, kPortCfgLen);
    s.port[i][0] = static_cast<uint8_t>(i);
  }
  if (opt->nmea) s.port[0][kPortProtocolsOut] = kProtoNmea;
  s.datum = 0;
  s.utm = false;
  s.sp20 = true;
  s.ref_alt = 0.0f;
  s.ref_alt_on = false;
  return s;
}

void sim_default_options(SIM_OPTIONS* opt) {
  *opt = SIM_OPTIONS{};
  opt->lat_deg = 46.9480;
  opt->lon_deg = 7.4474;
  opt->alt_m = 603.0;
  opt->geoid_sep_m = 49.5;
  opt->grace_ms = 5000;
}

void sim_init(const SIM_OPTIONS* opt, int64_t start_unix_ms) {
  rcvr = SIM_STATE{};
  rcvr.opt = *opt;
  rcvr.start_unix_ms = start_unix_ms;
  rcvr.now_ms = 0;
  rcvr.set = factory_settings(opt);
  rcvr.saved = rcvr.set;
  rcvr.pos = LLA{opt->lat_deg * kPi / 180.0, opt->lon_deg * kPi / 180.0, opt->alt_m};
  constellation_build(rcvr.orbits);
  sky_reset(&rcvr.sky);
  rng_seed(&rcvr.rng, opt->seed);
  rcvr.clock_bias = 7500.0;
  rcvr.status = kStatusNoneAvailable;
  rebuild_sysdata();
  rx = ROWAPKT{};
  npending = 0;
  restarting = false;
  answering = false;
  out_head = out_len = 0;
  // Fixes fall on whole seconds of the clock.
  next_cycle_unix_ms = (start_unix_ms + 999) / 1000 * 1000;
}

void sim_from_pc(uint8_t b) {
  rowa_input_proc(&rx, b);
  if (rx.status != PS_COMPLETE) return;
  rx.status = PS_OUTSIDE;
  if (rcvr.opt.delay_ms == 0) {
    handle_command(&rx);
  } else if (npending < kMaxPending) {
    pending[npending].due = rcvr.now_ms + rcvr.opt.delay_ms;
    pending[npending].cmd = rx;
    ++npending;
  }
}

uint64_t sim_next_event_ms() {
  uint64_t t = cycle_due_ms();
  if (npending && pending[0].due < t) t = pending[0].due;
  if (restarting && restart_end_ms < t) t = restart_end_ms;
  return t;
}

void sim_advance(uint64_t now_ms) {
  if (now_ms < rcvr.now_ms) now_ms = rcvr.now_ms;
  if (now_ms > cycle_due_ms() + kMaxCatchUpMs) {
    const int64_t now_unix = rcvr.start_unix_ms + static_cast<int64_t>(now_ms);
    next_cycle_unix_ms = now_unix / 1000 * 1000;
  }
  for (;;) {
    const uint64_t t = sim_next_event_ms();
    if (t > now_ms) break;
    rcvr.now_ms = t;
    if (restarting && restart_end_ms <= t) {
      finish_restart();
    } else if (npending && pending[0].due <= t) {
      const ROWAPKT cmd = pending[0].cmd;
      --npending;
      std::memmove(pending, pending + 1, sizeof pending[0] * static_cast<size_t>(npending));
      handle_command(&cmd);
    } else {
      run_cycle(next_cycle_unix_ms);
      next_cycle_unix_ms += 1000;
    }
  }
  rcvr.now_ms = now_ms;
}

size_t sim_to_pc(uint8_t* out, size_t max) {
  size_t n = 0;
  while (n < max && out_len) {
    out[n++] = out_queue[out_head];
    out_head = (out_head + 1) % kOutQueue;
    --out_len;
  }
  return n;
}
