// Navigation output: GPS time, positions in ECEF, LLA and UTM form,
// velocities, and the two position/velocity superpackets.

#include "display/rpt_fix.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "display/angles.h"
#include "display/report_text.h"
#include "display/gps_clock.h"
#include "protocol/unpack.h"

namespace {

// Angle scale of the compact superpacket: pi per 2^31 counts.
constexpr double kSemicircleScale = kPi / 2147483648.0;
// Entries of the satellite list of 0x8F-20 that the unpacker fills.
constexpr int k8F20Svs = 8;

// A grid letter of 0 would end the text at the letter and hide the rest of
// the line, so it shows as '?'.
char grid_letter(uint8_t c) { return c ? static_cast<char>(c) : '?'; }

// Day and clock of a time of week, for the superpackets, which show the
// time without the range tests of show_time.
struct WEEK_CLOCK {
  const char* day;
  int hours;
  int minutes;
  double seconds;
};

// Splits seconds of the week into day name and clock by taking each unit's remainder. With t =
// 200000, t / 86400 is 2.31, so the day is dayname[2]; t / 3600 is 55.56, 7 past two full days; t
// / 60 is 3333.33, 33 past the hour; 20 seconds remain. At 604800 the day index is 7, outside the
// table, and the clock starts again at 0.
WEEK_CLOCK week_clock(double t) {
  // A time of week past the end of the week has no day name; the clock is
  // still the time of day, so only the day shows as "???".
  const int days = whole(t / 86400.0);
  return {
      days >= 0 && days < 7 ? dayname[days] : "???",
      whole(std::fmod(t / 3600.0, 24.0)),
      whole(std::fmod(t / 60.0, 60.0)),
      std::fmod(t, 60.0),
  };
}

// The fix type flags of the superpackets as three texts shown one after the
// other: differential, dimension, filtered.
struct FIX_TYPE_TEXT {
  // The three pointers refer to string literals, so the struct can be copied and returned freely.
  // A flag with nothing to say gives an empty string, not null, because callers pass all three
  // straight to %s.
  const char* diff;
  const char* dim;
  const char* filtered;
};

// Bit 0x08 is looked at only when 0x04 marks a 2D fix; alone it still gives "3D". For example,
// 0x12 gives "Diff", "3D" and "-Filtrd", which join to "Diff3D-Filtrd", and 0x0C gives
// "2D-AltSet".
FIX_TYPE_TEXT fix_type_text(uint8_t f) {
  return {
      (f & 0x02) ? "Diff" : "",
      (f & 0x04) ? ((f & 0x08) ? "2D-AltSet" : "2D-AltHld") : "3D",
      (f & 0x10) ? "-Filtrd" : "",
  };
}

// The fix type flags as JSON: the code and the text the window shows.
void json_fix_type(JSON_LINE* out, const char* key, const char* text_key, uint8_t f) {
  const FIX_TYPE_TEXT fix = fix_type_text(f);
  // The longest join, "Diff2D-AltSet-Filtrd", has 20 characters and needs 21 bytes with its NUL. A
  // longer text in fix_type_text has to be checked against this size, since snprintf would cut it
  // silently.
  char t[32];
  snprintf(t, sizeof t, "%s%s%s", fix.diff, fix.dim, fix.filtered);
  // The whole byte goes out as a number beside the text, so bits that fix_type_text does not look
  // at are kept.
  json_uint(out, key, f);
  json_str(out, text_key, t);
}

// How fine the values of a position report are, for the track to pick one
// of several reports of the same fix.
constexpr int kSinglePrecision = 1;
// The ranks rise with fineness, so their order matters more than their values. This middle rank is
// for 0x8F-20.
constexpr int kScaledIntegers = 2;
constexpr int kDoublePrecision = 3;

// A type of its own, so that the overloads of unpack, observe, text and json below are chosen by
// record type. The fields come from the base.
struct GPS_TIME : GPS_TIME_REPORT {};

// gps_time_report returns true on success, while an unpack function returns 0 on success and
// nonzero for a refused report, so the result is turned round here.
int unpack(const ROWAPKT* rpt, GPS_TIME* r) { return gps_time_report(rpt, r) ? 0 : 1; }

void observe(const GPS_TIME& r, const RPT_OBSERVER* o) { o->time(r.time_of_week, r.week_num, r.UTC_offset); }

// show_time returns a static buffer, so a single rpt_printf can use it once at most; two calls in
// one argument list would both show the later text.
void text(const GPS_TIME& r) {
  rpt_printf("\nGPS time:%s GPS week: %d   UTC offset %.1f", show_time(r.time_of_week), r.week_num, r.UTC_offset);
}

// This report carries its own week number and UTC offset, so they are passed to json_time, where
// most position and velocity reports pass kWeekOfClock and kOffsetOfClock.
void json(const GPS_TIME& r, JSON_LINE* out) {
  json_time(out, r.time_of_week, r.week_num, r.UTC_offset);
  json_float(out, "utc_offset_s", r.UTC_offset);
}

struct SINGLE_ECEF_POSITION {
  float pos_ECEF[3], time_of_fix;
};

int unpack(const ROWAPKT* rpt, SINGLE_ECEF_POSITION* r) { return rpt_0x42(rpt, r->pos_ECEF, &r->time_of_fix); }

// Whole metres suit the data: between 4194304 and 8388608, where coordinates near the Earth's
// surface often lie, neighbouring float values are 0.5 m apart.
void text(const SINGLE_ECEF_POSITION& r) {
  rpt_printf("\nSXYZ:  %15.0f  %15.0f  %15.0f    %s", r.pos_ECEF[0], r.pos_ECEF[1], r.pos_ECEF[2],
             show_time(r.time_of_fix));
}

void json(const SINGLE_ECEF_POSITION& r, JSON_LINE* out) {
  json_float(out, "x_m", r.pos_ECEF[0]);
  json_float(out, "y_m", r.pos_ECEF[1]);
  json_float(out, "z_m", r.pos_ECEF[2]);
  // The report holds a time of week but neither week number nor UTC offset; the two constants
  // stand in their place, and the time is completed from the clock of the JSON line.
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

// The leading true marks the three coordinates as ECEF metres; the latitude/longitude kinds pass
// false there.
void fix(const SINGLE_ECEF_POSITION& r, RPT_FIX* out) {
  *out = {true,           {r.pos_ECEF[0], r.pos_ECEF[1], r.pos_ECEF[2]},
          r.time_of_fix,  kWeekOfClock,
          kOffsetOfClock, kSinglePrecision};
}

// The ECEF and ENU velocity reports carry the same fields (three components,
// bias rate, time of fix) and show them alike under their own label.
struct VELOCITY {
  float vel[3], freq_offset, time_of_fix;
};
// Two empty derived types keep the reports apart for overloading: each gets its own unpacker,
// label and JSON keys, while both convert to VELOCITY for the shared output code.
struct ECEF_VELOCITY : VELOCITY {};
struct ENU_VELOCITY : VELOCITY {};

int unpack(const ROWAPKT* rpt, ECEF_VELOCITY* r) { return rpt_0x43(rpt, r->vel, &r->freq_offset, &r->time_of_fix); }
int unpack(const ROWAPKT* rpt, ENU_VELOCITY* r) { return rpt_0x56(rpt, r->vel, &r->freq_offset, &r->time_of_fix); }

// No space stands between the last number and %s because the text of show_time begins with one.
void show_velocity(const VELOCITY& r, const char* label) {
  rpt_printf("\n%s %11.3f  %11.3f  %11.3f  %12.3f%s", label, r.vel[0], r.vel[1], r.vel[2], r.freq_offset,
             show_time(r.time_of_fix));
}

void text(const ECEF_VELOCITY& r) { show_velocity(r, "VelECEF:"); }
void text(const ENU_VELOCITY& r) { show_velocity(r, "Vel ENU:"); }

// keys[i] names vel[i], so the key order must follow the component order the unpacker fills. The
// bias rate and time keys are the same for both reports.
void json_velocity(const VELOCITY& r, const char* const keys[3], JSON_LINE* out) {
  for (int i = 0; i < 3; ++i) json_float(out, keys[i], r.vel[i]);
  json_float(out, "freq_offset", r.freq_offset);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

void json(const ECEF_VELOCITY& r, JSON_LINE* out) {
  static const char* const keys[3] = {"vel_x_mps", "vel_y_mps", "vel_z_mps"};
  json_velocity(r, keys, out);
}

void json(const ENU_VELOCITY& r, JSON_LINE* out) {
  static const char* const keys[3] = {"vel_east_mps", "vel_north_mps", "vel_up_mps"};
  json_velocity(r, keys, out);
}

// Latitude and longitude stay in radians as received. Conversion to degrees happens at output,
// while observe and fix pass the radians on.
struct SINGLE_LLA_POSITION {
  float lat, lon, alt, clock_bias, time_of_fix;
};

int unpack(const ROWAPKT* rpt, SINGLE_LLA_POSITION* r) {
  return rpt_0x4A(rpt, &r->lat, &r->lon, &r->alt, &r->clock_bias, &r->time_of_fix);
}

// The report code goes along with the position, so the observer can tell this source from 0x84 and
// 0x8F, which feed the same callback.
void observe(const SINGLE_LLA_POSITION& r, const RPT_OBSERVER* o) { o->position(0x4A, r.lat, r.lon, r.alt); }

// The values are converted in float, the precision they arrive in. The hemisphere letter carries
// the sign, and %06.3f pads the minutes, so 5.25 prints as 05.250.
void text(const SINGLE_LLA_POSITION& r) {
  const float lat = r.lat * kRadToDegSingle;
  const float lon = r.lon * kRadToDegSingle;
  const DEG_MIN la = deg_min(lat, 'N', 'S');
  const DEG_MIN lo = deg_min(lon, 'E', 'W');
  rpt_printf("\nSLLA: %4d: %06.3f  %c%5d:%06.3f  %c%10.2f  %12.2f%s", la.deg, la.min, la.hemisphere, lo.deg, lo.min,
             lo.hemisphere, r.alt, r.clock_bias, show_time(r.time_of_fix));
}

void json(const SINGLE_LLA_POSITION& r, JSON_LINE* out) {
  // One call gives both forms under two keys: the received radians and the degrees obtained with
  // the factor.
  json_scaled(out, "lat_rad", "lat_deg", r.lat, kDegPerRad);
  json_scaled(out, "lon_rad", "lon_deg", r.lon, kDegPerRad);
  json_float(out, "alt_m", r.alt);
  json_float(out, "clock_bias", r.clock_bias);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

void fix(const SINGLE_LLA_POSITION& r, RPT_FIX* out) {
  *out = {false, {r.lat, r.lon, r.alt}, r.time_of_fix, kWeekOfClock, kOffsetOfClock, kSinglePrecision};
}

// Two floats and a byte make the 9 bytes that tell this form of 0x4A from the 20-byte position,
// which holds five floats.
struct REF_ALT {
  float alt, dummy;
  uint8_t alt_flag;
};

int unpack(const ROWAPKT* rpt, REF_ALT* r) { return rpt_0x4A_2(rpt, &r->alt, &r->dummy, &r->alt_flag); }

// Any nonzero flag reads as ON, so 1 and 255 look alike here; the JSON output therefore writes the
// number as well.
const char* on_off(uint8_t flag) { return flag ? "ON" : "OFF"; }

void text(const REF_ALT& r) { rpt_printf("\nReference Alt:   %.1f m;    %s", r.alt, on_off(r.alt_flag)); }

void json(const REF_ALT& r, JSON_LINE* out) {
  json_float(out, "alt_m", r.alt);
  // The text leaves this value out; JSON is where it can be seen.
  json_float(out, "dummy", r.dummy);
  json_uint(out, "alt_flag", r.alt_flag);
  json_str(out, "alt_flag_text", on_off(r.alt_flag));
}

struct SV_BIAS {
  float clock_bias, freq_offset, time_of_fix;
};

int unpack(const ROWAPKT* rpt, SV_BIAS* r) { return rpt_0x54(rpt, &r->clock_bias, &r->freq_offset, &r->time_of_fix); }

void text(const SV_BIAS& r) {
  rpt_printf("\nTime Only Mode   Bias: %6.2f   Bias Rate: %6.2f%s", r.clock_bias, r.freq_offset,
             show_time(r.time_of_fix));
}

void json(const SV_BIAS& r, JSON_LINE* out) {
  json_float(out, "clock_bias", r.clock_bias);
  json_float(out, "freq_offset", r.freq_offset);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

// The coordinates and bias are double, but the time of fix is still a float. Late in the week,
// above 524288 s, float values are 1/16 s apart, so the hundredths shown by show_time are coarser
// than they look.
struct DOUBLE_ECEF_POSITION {
  double ECEF_pos[3], clock_bias;
  float time_of_fix;
};

int unpack(const ROWAPKT* rpt, DOUBLE_ECEF_POSITION* r) {
  return rpt_0x83(rpt, r->ECEF_pos, &r->clock_bias, &r->time_of_fix);
}

void text(const DOUBLE_ECEF_POSITION& r) {
  rpt_printf("\nDXYZ:%12.2f  %13.2f  %13.2f %12.2f%s", r.ECEF_pos[0], r.ECEF_pos[1], r.ECEF_pos[2], r.clock_bias,
             show_time(r.time_of_fix));
}

void json(const DOUBLE_ECEF_POSITION& r, JSON_LINE* out) {
  json_double(out, "x_m", r.ECEF_pos[0]);
  json_double(out, "y_m", r.ECEF_pos[1]);
  json_double(out, "z_m", r.ECEF_pos[2]);
  json_double(out, "clock_bias", r.clock_bias);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

// The rank describes the coordinates alone; it says nothing about the float time of fix.
void fix(const DOUBLE_ECEF_POSITION& r, RPT_FIX* out) {
  *out = {true,           {r.ECEF_pos[0], r.ECEF_pos[1], r.ECEF_pos[2]},
          r.time_of_fix,  kWeekOfClock,
          kOffsetOfClock, kDoublePrecision};
}

struct DOUBLE_LLA_POSITION {
  double lat, lon, alt, clock_bias;
  float time_of_fix;
};

int unpack(const ROWAPKT* rpt, DOUBLE_LLA_POSITION* r) {
  return rpt_0x84(rpt, &r->lat, &r->lon, &r->alt, &r->clock_bias, &r->time_of_fix);
}

void observe(const DOUBLE_LLA_POSITION& r, const RPT_OBSERVER* o) { o->position(0x84, r.lat, r.lon, r.alt); }

// Same layout idea as the single-precision line, but computed in double and with five decimals of
// a minute. One minute of latitude is about 1852 m, so the last digit is worth about 2 cm, against
// about 2 m for the three decimals of SLLA.
void text(const DOUBLE_LLA_POSITION& r) {
  const double lat = r.lat * kDegPerRad;
  const double lon = r.lon * kDegPerRad;
  const DEG_MIN la = deg_min(lat, 'N', 'S');
  const DEG_MIN lo = deg_min(lon, 'E', 'W');
  rpt_printf("\nDLLA: %2d:%08.5f %c; %3d:%08.5f %c; %10.2f %12.2f%s", la.deg, la.min, la.hemisphere, lo.deg, lo.min,
             lo.hemisphere, r.alt, r.clock_bias, show_time(r.time_of_fix));
}

void json(const DOUBLE_LLA_POSITION& r, JSON_LINE* out) {
  json_scaled(out, "lat_rad", "lat_deg", r.lat, kDegPerRad);
  json_scaled(out, "lon_rad", "lon_deg", r.lon, kDegPerRad);
  json_double(out, "alt_m", r.alt);
  json_double(out, "clock_bias", r.clock_bias);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

void fix(const DOUBLE_LLA_POSITION& r, RPT_FIX* out) {
  *out = {false, {r.lat, r.lon, r.alt}, r.time_of_fix, kWeekOfClock, kOffsetOfClock, kDoublePrecision};
}

// The two UTM reports differ in the precision of their values only.
template <class T>
struct UTM_POSITION {
  uint8_t UTM_grid_letter;
  int16_t UTM_grid_number;
  T UTM_northing_value, UTM_easting_value, UTM_altitude, clock_bias;
  float time_of_fix;
};
// Separate types rather than aliases of the template, matching the other records; each picks its
// own unpacker and text, and both share json_utm through the base.
struct SINGLE_UTM_POSITION : UTM_POSITION<float> {};
struct DOUBLE_UTM_POSITION : UTM_POSITION<double> {};

int unpack(const ROWAPKT* rpt, SINGLE_UTM_POSITION* r) {
  return rpt_0x8F17(rpt, &r->UTM_grid_letter, &r->UTM_grid_number, &r->UTM_northing_value, &r->UTM_easting_value,
                    &r->UTM_altitude, &r->clock_bias, &r->time_of_fix);
}

int unpack(const ROWAPKT* rpt, DOUBLE_UTM_POSITION* r) {
  return rpt_0x8F18(rpt, &r->UTM_grid_letter, &r->UTM_grid_number, &r->UTM_northing_value, &r->UTM_easting_value,
                    &r->UTM_altitude, &r->clock_bias, &r->time_of_fix);
}

// The letter goes through grid_letter because %c with a 0 byte would put a NUL in the middle of
// the line.
void text(const SINGLE_UTM_POSITION& r) {
  rpt_printf("\nSP UTM: %d%c Nrthg: %7.0f   Eastg:%7.0f   Alt:%6.0f  %s", r.UTM_grid_number,
             grid_letter(r.UTM_grid_letter), r.UTM_northing_value, r.UTM_easting_value, r.UTM_altitude,
             show_time(r.time_of_fix));
}

void text(const DOUBLE_UTM_POSITION& r) {
  rpt_printf("\nDP UTM: %d%c Nrthg: %8.1f Eastg: %8.1f Alt:%8.1f%s", r.UTM_grid_number, grid_letter(r.UTM_grid_letter),
             r.UTM_northing_value, r.UTM_easting_value, r.UTM_altitude, show_time(r.time_of_fix));
}

// T is deduced from the base class of the record passed in, so one body serves both reports and
// their JSON keys stay the same.
template <class T>
void json_utm(const UTM_POSITION<T>& r, JSON_LINE* out) {
  json_int(out, "utm_grid_number", r.UTM_grid_number);
  // The letter is handed over as an address and a count of one byte, not as a NUL-terminated
  // string, since nothing terminates it in the record.
  json_cp437(out, "utm_grid_letter", &r.UTM_grid_letter, 1);
  json_float(out, "utm_northing_m", r.UTM_northing_value);
  json_float(out, "utm_easting_m", r.UTM_easting_value);
  json_float(out, "utm_altitude_m", r.UTM_altitude);
  json_float(out, "clock_bias", r.clock_bias);
  json_time(out, r.time_of_fix, kWeekOfClock, kOffsetOfClock);
}

void json(const SINGLE_UTM_POSITION& r, JSON_LINE* out) { json_utm(r, out); }
void json(const DOUBLE_UTM_POSITION& r, JSON_LINE* out) { json_utm(r, out); }

struct FIX_8F20 {
  uint8_t subpacket_id, info, nsvs;
  double lat, lon, alt, vel_enu[3], time_of_fix;
  int16_t week_num, datum_index;
  uint8_t sv_prn[k8F20Svs];
  int16_t sv_IODC[k8F20Svs];
  int8_t utc_offset;
};

// Nonzero from the unpacker ends the function before buf[29] is read, so the offset is taken only
// from a report whose length was accepted. The cast keeps the sign: a byte of 0xFF becomes -1, not
// 255.
int unpack(const ROWAPKT* rpt, FIX_8F20* r) {
  if (rpt_0x8F20(rpt, &r->subpacket_id, &r->info, &r->lat, &r->lon, &r->alt, r->vel_enu, &r->time_of_fix, &r->week_num,
                 &r->nsvs, r->sv_prn, r->sv_IODC, &r->datum_index))
    return 1;
  // The UTC offset is not unpacked: it is the signed byte at offset 29.
  r->utc_offset = static_cast<int8_t>(rpt->buf[29]);
  return 0;
}

void observe(const FIX_8F20& r, const RPT_OBSERVER* o) { o->position(0x8F, r.lat, r.lon, r.alt); }

// Degrees and minutes are taken from the absolute angle, and the hemisphere letter from the sign
// of the original. For lat = -0.5 rad, latdeg is 28.64789, which gives 28 degrees, 0.64789 * 60 =
// 38.873 minutes and 'S'. Without fabs the minus sign would show up in both numbers.
void text(const FIX_8F20& r) {
  const double latdeg = std::fabs(r.lat) * kDegPerRad;
  const double londeg = std::fabs(r.lon) * kDegPerRad;
  const WEEK_CLOCK c = week_clock(r.time_of_fix);
  const FIX_TYPE_TEXT fix = fix_type_text(r.info);
  rpt_printf("\nGPS time (UTC + %2d): %04d:%3s:%02d:%02d:%06.3f     FixType: %s%s%s", r.utc_offset, r.week_num, c.day,
             c.hours, c.minutes, c.seconds, fix.diff, fix.dim, fix.filtered);

  char datum_string[20];
  // Positive is a numbered datum, 0 is WGS-84 and negative is unknown. The three texts are 8
  // characters wide for indexes up to 999, which keeps the position columns aligned.
  if (r.datum_index > 0) {
    snprintf(datum_string, sizeof datum_string, "Datum%3d", r.datum_index);
  } else {
    snprintf(datum_string, sizeof datum_string, "%s", r.datum_index < 0 ? "Unknown " : " WGS-84 ");
  }
  rpt_printf("\n   Pos   (%s):  %4d:%09.6f %c %5d:%09.6f %c %10.2f m HAE", datum_string, whole(latdeg),
             std::fmod(latdeg, 1.0) * 60.0, r.lat < 0 ? 'S' : 'N', whole(londeg), std::fmod(londeg, 1.0) * 60.0,
             r.lon < 0 ? 'W' : 'E', r.alt);
  rpt_printf("\n   Vel   (m/sec)   :    %9.3f E       %9.3f N      %9.3f U", r.vel_enu[0], r.vel_enu[1], r.vel_enu[2]);

  // The report carries 8 PRN/IODC pairs whatever its count says, so a count
  // above 8 lists the 8 that were received.
  const int shown = r.nsvs < k8F20Svs ? r.nsvs : k8F20Svs;
  rpt_printf("\n   SVs  &  IODEs   :");
  for (int i = 0; i < shown; ++i) rpt_printf(" %02d", r.sv_prn[i]);
  rpt_printf("       ( ");
  // The low 8 bits of an IODC are the IODE, which is what the heading announces: 0x1A5 shows as
  // A5. The mask also stops a negative int16_t from printing as eight hex digits after promotion
  // to int.
  for (int i = 0; i < shown; ++i) rpt_printf("%02X ", r.sv_IODC[i] & 0xFF);
  rpt_printf(")");
}

void json(const FIX_8F20& r, JSON_LINE* out) {
  json_time(out, r.time_of_fix, r.week_num, r.utc_offset);
  json_int(out, "utc_offset_s", r.utc_offset);
  json_fix_type(out, "info", "fix_type_text", r.info);
  json_scaled(out, "lat_rad", "lat_deg", r.lat, kDegPerRad);
  json_scaled(out, "lon_rad", "lon_deg", r.lon, kDegPerRad);
  json_double(out, "alt_m", r.alt);
  json_double(out, "vel_east_mps", r.vel_enu[0]);
  json_double(out, "vel_north_mps", r.vel_enu[1]);
  json_double(out, "vel_up_mps", r.vel_enu[2]);
  json_int(out, "datum_index", r.datum_index);
  json_uint(out, "nsvs", r.nsvs);
  // All eight pairs the report carries, whatever its count says.
  json_array(out, "sv_prn");
  // Array elements have no name, hence the null key. The entries keep the order of the pairs, so
  // sv_prn[i] belongs to sv_iodc[i].
  for (uint8_t prn : r.sv_prn) json_uint(out, nullptr, prn);
  json_close(out);
  json_array(out, "sv_iodc");
  // The full IODC is written here, not the low byte that the text shows.
  for (int16_t iodc : r.sv_IODC) json_int(out, nullptr, iodc);
  json_close(out);
}

// Week and offset come from the report itself instead of the clock constants. The cast is needed
// because a brace list does not allow an implicit conversion from an integer variable to float.
void fix(const FIX_8F20& r, RPT_FIX* out) {
  *out = {false, {r.lat, r.lon, r.alt}, r.time_of_fix, r.week_num, static_cast<float>(r.utc_offset), kScaledIntegers};
}

// Fields hold the raw scaled integers; values_8F23 turns them into units. Latitude is signed but
// longitude unsigned, so a western longitude appears as a large positive number.
struct FIX_8F23 {
  uint8_t subpacket_id, UTC_Offset, fix_type;
  uint32_t TOW, lon;
  uint16_t week;
  int32_t lat, alt;
  int16_t east, north, up;
};

int unpack(const ROWAPKT* rpt, FIX_8F23* r) {
  return rpt_0x8F23(rpt, &r->subpacket_id, &r->TOW, &r->week, &r->UTC_Offset, &r->fix_type, &r->lat, &r->lon, &r->alt,
                    &r->east, &r->north, &r->up);
}

// The compact superpacket's scaled integers in degrees, metres and metres
// per second; the longitude is unsigned on the wire and wraps past pi.
struct FIX_8F23_VALUES {
  double lat_rad, lon_rad, alt_m, vel[3];
};

// Text and JSON both take their values from here, so they cannot disagree on scaling. A raw
// latitude of 1073741824 (2^30) becomes pi/2, 90 degrees; a raw altitude of 12345 mm becomes
// 12.345 m.
FIX_8F23_VALUES values_8F23(const FIX_8F23& r) {
  FIX_8F23_VALUES v;
  v.lat_rad = r.lat * kSemicircleScale;
  v.lon_rad = r.lon * kSemicircleScale;
  // Brings the longitude into the range above -pi up to pi. Raw 3221225472 gives 1.5 pi, which
  // becomes -pi/2, 90 degrees west; exactly pi is left alone and counts as east.
  if (v.lon_rad > kPi) v.lon_rad = v.lon_rad - 6.2831853071796;
  v.alt_m = r.alt * 0.001;
  // Bit 0x20 of the fix type selects the coarser velocity step, which extends the range of the
  // 16-bit fields: a raw 100 means 2.0 m/s with the bit set and 0.5 m/s without, and the maximum
  // 32767 means about 655 or 164 m/s.
  const double vel_scale = (r.fix_type & 0x20) ? 0.02 : 0.005;
  v.vel[0] = r.east * vel_scale;
  v.vel[1] = r.north * vel_scale;
  v.vel[2] = r.up * vel_scale;
  return v;
}

void text(const FIX_8F23& r) {
  const WEEK_CLOCK c = week_clock(static_cast<double>(r.TOW));
  const FIX_TYPE_TEXT fix = fix_type_text(r.fix_type);
  rpt_printf("\nGPS Time (UTC+%d): %3s:%02d:%02d:%06.3f     Week: %d     FixType: %s%s%s", r.UTC_Offset, c.day, c.hours,
             c.minutes, c.seconds, r.week, fix.diff, fix.dim, fix.filtered);

  const FIX_8F23_VALUES v = values_8F23(r);
  const double latDegrees = std::fabs(v.lat_rad) * kDegPerRad;
  const double lonDegrees = std::fabs(v.lon_rad) * kDegPerRad;
  // East or west is decided on the wrapped v.lon_rad, because the raw longitude is unsigned and
  // can never be below 0. The latitude is signed, so its raw value serves.
  rpt_printf("\n   Pos (WGS-84)  : %4d:%09.6f %c %5d:%09.6f %c %10.2f m HAE ", whole(latDegrees),
             std::fmod(latDegrees, 1.0) * 60.0, r.lat < 0 ? 'S' : 'N', whole(lonDegrees),
             std::fmod(lonDegrees, 1.0) * 60.0, v.lon_rad < 0 ? 'W' : 'E', v.alt_m);
  rpt_printf("\n   Vel (m/sec)   : %9.3f E       %9.3f N      %9.3f U", v.vel[0], v.vel[1], v.vel[2]);
}

// Raw integers stand beside the converted values, so a reader can recompute them without rounding.
// The raw velocities need bit 0x20 of fix_type for their scale.
void json(const FIX_8F23& r, JSON_LINE* out) {
  const FIX_8F23_VALUES v = values_8F23(r);
  json_time(out, static_cast<double>(r.TOW), r.week, r.UTC_Offset);
  json_uint(out, "utc_offset_s", r.UTC_Offset);
  json_fix_type(out, "fix_type", "fix_type_text", r.fix_type);
  json_int(out, "lat_raw", r.lat);
  json_double(out, "lat_deg", v.lat_rad * kDegPerRad);
  json_uint(out, "lon_raw", r.lon);
  json_double(out, "lon_deg", v.lon_rad * kDegPerRad);
  json_int(out, "alt_mm", r.alt);
  json_double(out, "alt_m", v.alt_m);
  json_int(out, "east_raw", r.east);
  json_int(out, "north_raw", r.north);
  json_int(out, "up_raw", r.up);
  json_double(out, "vel_east_mps", v.vel[0]);
  json_double(out, "vel_north_mps", v.vel[1]);
  json_double(out, "vel_up_mps", v.vel[2]);
}

}  // namespace

// The type argument selects the overloads above: every kind needs unpack, text and json, observed
// adds observe, and position_kind adds fix. The string is the "name" in the JSON output, so
// changing it changes what readers of that output see. The extern declarations in the header give
// these constants external linkage, which const alone would not.
const RPT_KIND rpt_GPS_time = observed<GPS_TIME>(report_kind<GPS_TIME>("gps_time"));
const RPT_KIND rpt_single_ECEF_position = position_kind<SINGLE_ECEF_POSITION>("single_ecef_position");
const RPT_KIND rpt_single_ECEF_velocity = report_kind<ECEF_VELOCITY>("ecef_velocity");
const RPT_KIND rpt_single_lla_position =
    observed<SINGLE_LLA_POSITION>(position_kind<SINGLE_LLA_POSITION>("single_lla_position"));
// Shares code 0x4A with rpt_single_lla_position; the length of the report decides between the two.
const RPT_KIND rpt_ref_alt = report_kind<REF_ALT>("reference_altitude");
const RPT_KIND rpt_1SV_bias = report_kind<SV_BIAS>("time_only_bias");
const RPT_KIND rpt_ENU_velocity = report_kind<ENU_VELOCITY>("enu_velocity");
const RPT_KIND rpt_double_ECEF_position = position_kind<DOUBLE_ECEF_POSITION>("double_ecef_position");
const RPT_KIND rpt_double_lla_position =
    observed<DOUBLE_LLA_POSITION>(position_kind<DOUBLE_LLA_POSITION>("double_lla_position"));
// The UTM reports have no fix overload, so they are plain report kinds and supply no position in
// RPT_FIX form.
const RPT_KIND rpt_8F17 = report_kind<SINGLE_UTM_POSITION>("single_utm_position");
const RPT_KIND rpt_8F18 = report_kind<DOUBLE_UTM_POSITION>("double_utm_position");
const RPT_KIND rpt_8F20 = observed<FIX_8F20>(position_kind<FIX_8F20>("fix_superpacket"));
// A plain report kind although it carries a position: this record has neither observe nor fix, so
// it is shown and written as JSON only.
const RPT_KIND rpt_8F23 = report_kind<FIX_8F23>("compact_fix_superpacket");
