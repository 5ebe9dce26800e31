// NMEA 0183 sentences of the simulated receiver (version 2.3 fields, GP
// talker), one set per output interval, built from the latest fix.

#include "sim/nmea.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Turns the latest fix and sky of the simulated receiver into NMEA text in a buffer the caller
// owns. nmea_output() formats time and position once through fix_text(), then walks kSentences in
// table order and calls the writer of each selected bit. The writers hand their bodies to emit(),
// which adds framing and checksum and advances the length in the shared NMEA_OUT. The receiver
// state is only read, so the fix must be computed beforehand.
constexpr double kKnotsPerMps = 1.943844;
constexpr size_t kMaxSentence = 83;  // 82 characters and the NUL

// `len` stays within `cap` because emit() checks before it copies. No NUL is stored after the
// text, so readers must go by `len`.
struct NMEA_OUT {
  char* out;
  size_t cap;
  size_t len;
};

// Formats one sentence body and appends "$body*hh\r\n" to `o`, or nothing at
// all when the whole sentence does not fit.
__attribute__((format(printf, 2, 3))) void emit(NMEA_OUT* o, const char* fmt, ...) {
  char body[kMaxSentence];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(body, sizeof body, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length the whole text needs, so 83 or more means the body was cut short.
  if (n < 0 || static_cast<size_t>(n) >= sizeof body) return;
  // The longest body, 82 characters, grows to 88 with "$", "*hh" and CR LF, so this buffer cannot
  // truncate it.
  char line[kMaxSentence + 8];
  const int m = std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, nmea_checksum(body, static_cast<size_t>(n)));
  // A dropped sentence leaves `len` alone, so a shorter one after it may still fit.
  if (m < 0 || o->len + static_cast<size_t>(m) > o->cap) return;
  std::memcpy(o->out + o->len, line, static_cast<size_t>(m));
  o->len += static_cast<size_t>(m);
}

// Degrees and minutes with four decimals, carried in whole units of 1e-4
// minute so that rounding can never print 60 minutes.
void angle_text(double rad, int deg_digits, char pos, char neg, char* out, size_t cap) {
  // The lone comma stands for two empty fields, value and hemisphere, and keeps later fields in
  // place.
  if (!std::isfinite(rad)) {
    std::snprintf(out, cap, ",");
    return;
  }
  // 46.948 degrees north gives 28168800 units: 46 degrees and 568800 left over, printed as
  // "4656.8800,N".
  const auto units = static_cast<unsigned long long>(std::llround(std::fabs(rad) * 180.0 / kPi * 60.0 * 10000.0));
  const unsigned long long deg = units / 600000, min = units % 600000;
  std::snprintf(out, cap, "%0*llu%02llu.%04llu,%c", deg_digits, deg, min / 10000, min % 10000, rad < 0 ? neg : pos);
}

struct FIX_TEXT {
  char time[40];  // hhmmss.ss
  char lat[32];   // ddmm.mmmm,N
  char lon[32];   // dddmm.mmmm,E
  UTC_CIVIL utc;
  bool valid;
};

FIX_TEXT fix_text(const SIM_STATE* st) {
  FIX_TEXT t;
  const SIM_FIX& fix = st->fix;
  t.valid = fix.valid;
  t.utc = utc_civil(fix.gps_s);
  int cs = static_cast<int>(std::floor(t.utc.second * 100.0 + 0.5));
  // The carry into the minute is not made: 59.996 s rounds to 6000 hundredths and is held at
  // 59.99.
  if (cs > 5999) cs = 5999;
  std::snprintf(t.time, sizeof t.time, "%02d%02d%02d.%02d", t.utc.hour, t.utc.minute, cs / 100, cs % 100);
  if (fix.valid) {
    angle_text(fix.lla.lat, 2, 'N', 'S', t.lat, sizeof t.lat);
    angle_text(fix.lla.lon, 3, 'E', 'W', t.lon, sizeof t.lon);
  } else {
    std::snprintf(t.lat, sizeof t.lat, ",");
    std::snprintf(t.lon, sizeof t.lon, ",");
  }
  return t;
}

double course_deg(const SIM_FIX& fix) {
  // East comes first, so the angle runs clockwise from north: due east gives 90, due west -90,
  // which becomes 270.
  double c = std::atan2(fix.vel_enu[0], fix.vel_enu[1]) * 180.0 / kPi;
  if (c < 0) c += 360.0;
  return c;
}

double speed_mps(const SIM_FIX& fix) { return std::hypot(fix.vel_enu[0], fix.vel_enu[1]); }

void gga(const SIM_STATE* st, const FIX_TEXT& t, NMEA_OUT* o) {
  if (t.valid)
    emit(o, "GPGGA,%s,%s,%s,1,%02d,%.1f,%.1f,M,%.1f,M,,", t.time, t.lat, t.lon, st->sky.nused, st->sky.hdop,
         st->fix.lla.alt - st->opt.geoid_sep_m, st->opt.geoid_sep_m);
  else
    emit(o, "GPGGA,%s,,,,,0,%02d,,,M,,M,,", t.time, st->sky.nused);
}

void gll(const SIM_STATE*, const FIX_TEXT& t, NMEA_OUT* o) {
  emit(o, "GPGLL,%s,%s,%s,%c,%c", t.lat, t.lon, t.time, t.valid ? 'A' : 'V', t.valid ? 'A' : 'N');
}

void vtg(const SIM_STATE* st, const FIX_TEXT& t, NMEA_OUT* o) {
  const double v = speed_mps(st->fix);
  emit(o, "GPVTG,%.1f,T,,M,%.2f,N,%.2f,K,%c", course_deg(st->fix), v * kKnotsPerMps, v * 3.6, t.valid ? 'A' : 'N');
}

void gsv(const SIM_STATE* st, const FIX_TEXT&, NMEA_OUT* o) {
  const int n = sky_tracked(&st->sky);
  // Rounds up to four satellites a sentence, so 9 need 3; with none tracked, one sentence still
  // reports 00.
  const int parts = n == 0 ? 1 : (n + 3) / 4;
  // Kept across the parts, so each sentence resumes at the satellite after the last one listed.
  int i = 0;
  for (int part = 1; part <= parts; ++part) {
    char body[kMaxSentence];
    int len = std::snprintf(body, sizeof body, "GPGSV,%d,%d,%02d", parts, part, n);
    for (int k = 0; k < 4 && i < kNumSv; ++i) {
      const SKY_SV& sv = st->sky.sv[i];
      if (!sv.channel) continue;
      len += std::snprintf(body + len, sizeof body - len, ",%02d,%02d,%03d,%02d", sv.prn,
                           static_cast<int>(std::lround(sv.elev * 180.0 / kPi)),
                           static_cast<int>(std::lround(sv.azim * 180.0 / kPi)) % 360,
                           static_cast<int>(std::lround(sv.dbhz)));
      ++k;
    }
    emit(o, "%s", body);
  }
}

void gsa(const SIM_STATE* st, const FIX_TEXT& t, NMEA_OUT* o) {
  char body[kMaxSentence];
  const char mode = st->set.operating_mode == kModeAuto ? 'A' : 'M';
  // `ndim` counts unknowns, clock included: 3 is a 2-D fix (code 2), 4 a 3-D fix (code 3).
  const int fix = !t.valid ? 1 : st->fix.ndim == 3 ? 2 : 3;
  int len = std::snprintf(body, sizeof body, "GPGSA,%c,%d", mode, fix);
  // Unused slots still get their comma, so the DOPs always follow twelve satellite fields.
  for (int k = 0; k < 12; ++k) {
    if (k < st->sky.nused)
      len += std::snprintf(body + len, sizeof body - len, ",%02d", st->sky.used[k]);
    else
      len += std::snprintf(body + len, sizeof body - len, ",");
  }
  std::snprintf(body + len, sizeof body - len, ",%.1f,%.1f,%.1f", st->sky.pdop, st->sky.hdop, st->sky.vdop);
  emit(o, "%s", body);
}

void zda(const SIM_STATE*, const FIX_TEXT& t, NMEA_OUT* o) {
  emit(o, "GPZDA,%s,%02d,%02d,%04d,00,00", t.time, t.utc.day, t.utc.month, t.utc.year);
}

void rmc(const SIM_STATE* st, const FIX_TEXT& t, NMEA_OUT* o) {
  emit(o, "GPRMC,%s,%c,%s,%s,%.2f,%.1f,%02d%02d%02d,,,%c", t.time, t.valid ? 'A' : 'V', t.lat, t.lon,
       speed_mps(st->fix) * kKnotsPerMps, course_deg(st->fix), t.utc.day, t.utc.month, t.utc.year % 100,
       t.valid ? 'A' : 'N');
}

struct SENTENCE {
  uint32_t bit;
  void (*write)(const SIM_STATE*, const FIX_TEXT&, NMEA_OUT*);
};

// Row order is output order; keep it ascending by mask bit, as the header promises.
constexpr SENTENCE kSentences[] = {
    {kNmeaGga, gga}, {kNmeaGll, gll}, {kNmeaVtg, vtg}, {kNmeaGsv, gsv},
    {kNmeaGsa, gsa}, {kNmeaZda, zda}, {kNmeaRmc, rmc},
};

}  // namespace

uint8_t nmea_checksum(const char* body, size_t n) {
  uint8_t c = 0;
  for (size_t i = 0; i < n; ++i) c ^= static_cast<uint8_t>(body[i]);
  return c;
}

size_t nmea_output(const SIM_STATE* st, char* out, size_t cap) {
  NMEA_OUT o{out, cap, 0};
  const FIX_TEXT t = fix_text(st);
  for (const SENTENCE& s : kSentences)
    if (st->set.nmea_mask & s.bit) s.write(st, t, &o);
  return o.len;
}
