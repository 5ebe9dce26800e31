// Navigation output: GPS time, positions in ECEF, LLA and UTM form,
// velocities, and the two position/velocity superpackets.

#include "display/rpt_fix.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "display/angles.h"
#include "display/formatter.h"
#include "display/rowa_rpt.h"
#include "protocol/parser.h"

namespace {

// The single-precision report keeps its angles in floats, so it converts
// with 180/pi rounded to single precision and keeps a float product.
constexpr float kRadToDegSingle = 57.29578f;
// Angle scale of the compact superpacket: pi per 2^31 counts.
constexpr double kSemicircleScale = kPi / 2147483648.0;
// Entries of the satellite list of 0x8F-20 that the unpacker fills.
constexpr int k8F20Svs = 8;

// Truncates toward zero; a received value out of the range of an int (or
// NaN) would make the plain conversion undefined, so it gives the int limit
// of its sign (NaN the lower one).
int whole(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int>(v);
  return v > 0 ? INT_MAX : INT_MIN;
}

// A signed angle in degrees as hemisphere letter, whole degrees and minutes.
// The minutes are computed in the angle's own precision and never carry into
// the degrees.
struct DEG_MIN {
  char hemisphere;
  int deg;
  double min;
};

template <class T>
DEG_MIN deg_min(T angle, char positive, char negative) {
  DEG_MIN r{positive, 0, 0.0};
  if (angle < 0) {
    r.hemisphere = negative;
    angle = -angle;
  }
  r.deg = whole(angle);
  r.min = (angle - static_cast<T>(r.deg)) * 60.0;
  return r;
}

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
  const char* diff;
  const char* dim;
  const char* filtered;
};

FIX_TYPE_TEXT fix_type_text(uint8_t f) {
  return {
      (f & 0x02) ? "Diff" : "",
      (f & 0x04) ? ((f & 0x08) ? "2D-AltSet" : "2D-AltHld") : "3D",
      (f & 0x10) ? "-Filtrd" : "",
  };
}

// The ECEF and ENU velocity reports carry the same fields (three components,
// bias rate, time of fix) and show them alike under their own label.
void show_velocity(const ROWAPKT* rpt, int (*unpack)(const ROWAPKT*, float*, float*, float*), const char* label) {
  float vel[3], freq_offset, time_of_fix;
  if (unpack(rpt, vel, &freq_offset, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\n%s %11.3f  %11.3f  %11.3f  %12.3f%s", label, vel[0], vel[1], vel[2], freq_offset,
             show_time(time_of_fix));
}

}  // namespace

void rpt_GPS_time(const ROWAPKT* rpt) {
  float time_of_week, UTC_offset;
  int16_t week_num;
  if (rpt_0x41(rpt, &time_of_week, &UTC_offset, &week_num)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nGPS time:%s GPS week: %d   UTC offset %.1f", show_time(time_of_week), week_num, UTC_offset);
}

void rpt_single_ECEF_position(const ROWAPKT* rpt) {
  float pos_ECEF[3], time_of_fix;
  if (rpt_0x42(rpt, pos_ECEF, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nSXYZ:  %15.0f  %15.0f  %15.0f    %s", pos_ECEF[0], pos_ECEF[1], pos_ECEF[2],
             show_time(time_of_fix));
}

void rpt_single_ECEF_velocity(const ROWAPKT* rpt) { show_velocity(rpt, rpt_0x43, "VelECEF:"); }

void rpt_single_lla_position(const ROWAPKT* rpt) {
  float lat, lon, alt, clock_bias, time_of_fix;
  if (rpt_0x4A(rpt, &lat, &lon, &alt, &clock_bias, &time_of_fix)) {
    parsed = 2;
    return;
  }
  lat = lat * kRadToDegSingle;
  lon = lon * kRadToDegSingle;
  const DEG_MIN la = deg_min(lat, 'N', 'S');
  const DEG_MIN lo = deg_min(lon, 'E', 'W');
  rpt_printf("\nSLLA: %4d: %06.3f  %c%5d:%06.3f  %c%10.2f  %12.2f%s", la.deg, la.min, la.hemisphere, lo.deg, lo.min,
             lo.hemisphere, alt, clock_bias, show_time(time_of_fix));
}

void rpt_ref_alt(const ROWAPKT* rpt) {
  float alt, dummy;
  uint8_t alt_flag;
  if (rpt_0x4A_2(rpt, &alt, &dummy, &alt_flag)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nReference Alt:   %.1f m;    %s", alt, alt_flag ? "ON" : "OFF");
}

void rpt_1SV_bias(const ROWAPKT* rpt) {
  float clock_bias, freq_offset, time_of_fix;
  if (rpt_0x54(rpt, &clock_bias, &freq_offset, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nTime Only Mode   Bias: %6.2f   Bias Rate: %6.2f%s", clock_bias, freq_offset,
             show_time(time_of_fix));
}

void rpt_ENU_velocity(const ROWAPKT* rpt) { show_velocity(rpt, rpt_0x56, "Vel ENU:"); }

void rpt_double_ECEF_position(const ROWAPKT* rpt) {
  double ECEF_pos[3], clock_bias;
  float time_of_fix;
  if (rpt_0x83(rpt, ECEF_pos, &clock_bias, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nDXYZ:%12.2f  %13.2f  %13.2f %12.2f%s", ECEF_pos[0], ECEF_pos[1], ECEF_pos[2], clock_bias,
             show_time(time_of_fix));
}

void rpt_double_lla_position(const ROWAPKT* rpt) {
  double lat, lon, alt, clock_bias;
  float time_of_fix;
  if (rpt_0x84(rpt, &lat, &lon, &alt, &clock_bias, &time_of_fix)) {
    parsed = 2;
    return;
  }
  lat = lat * kDegPerRad;
  lon = lon * kDegPerRad;
  const DEG_MIN la = deg_min(lat, 'N', 'S');
  const DEG_MIN lo = deg_min(lon, 'E', 'W');
  rpt_printf("\nDLLA: %2d:%08.5f %c; %3d:%08.5f %c; %10.2f %12.2f%s", la.deg, la.min, la.hemisphere, lo.deg, lo.min,
             lo.hemisphere, alt, clock_bias, show_time(time_of_fix));
}

void rpt_8F17(const ROWAPKT* rpt) {
  uint8_t UTM_grid_letter;
  int16_t UTM_grid_number;
  float UTM_northing_value, UTM_easting_value, UTM_altitude, clock_bias, time_of_fix;
  if (rpt_0x8F17(rpt, &UTM_grid_letter, &UTM_grid_number, &UTM_northing_value, &UTM_easting_value, &UTM_altitude,
                 &clock_bias, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nSP UTM: %d%c Nrthg: %7.0f   Eastg:%7.0f   Alt:%6.0f  %s", UTM_grid_number,
             grid_letter(UTM_grid_letter), UTM_northing_value, UTM_easting_value, UTM_altitude,
             show_time(time_of_fix));
}

void rpt_8F18(const ROWAPKT* rpt) {
  uint8_t UTM_grid_letter;
  int16_t UTM_grid_number;
  double UTM_northing_value, UTM_easting_value, UTM_altitude, clock_bias;
  float time_of_fix;
  if (rpt_0x8F18(rpt, &UTM_grid_letter, &UTM_grid_number, &UTM_northing_value, &UTM_easting_value, &UTM_altitude,
                 &clock_bias, &time_of_fix)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nDP UTM: %d%c Nrthg: %8.1f Eastg: %8.1f Alt:%8.1f%s", UTM_grid_number,
             grid_letter(UTM_grid_letter), UTM_northing_value, UTM_easting_value, UTM_altitude,
             show_time(time_of_fix));
}

void rpt_8F20(const ROWAPKT* rpt) {
  uint8_t subpacket_id, info, nsvs;
  double lat, lon, alt, vel_enu[3], time_of_fix;
  int16_t week_num, datum_index;
  uint8_t sv_prn[k8F20Svs];
  int16_t sv_IODC[k8F20Svs];
  if (rpt_0x8F20(rpt, &subpacket_id, &info, &lat, &lon, &alt, vel_enu, &time_of_fix, &week_num, &nsvs, sv_prn,
                 sv_IODC, &datum_index)) {
    parsed = 2;
    return;
  }
  const double latdeg = std::fabs(lat) * kDegPerRad;
  const double londeg = std::fabs(lon) * kDegPerRad;

  // The UTC offset is not unpacked: it is the signed byte at offset 29.
  const int utc_offset = static_cast<int8_t>(rpt->buf[29]);
  const WEEK_CLOCK c = week_clock(time_of_fix);
  const FIX_TYPE_TEXT fix = fix_type_text(info);
  rpt_printf("\nGPS time (UTC + %2d): %04d:%3s:%02d:%02d:%06.3f     FixType: %s%s%s", utc_offset, week_num, c.day,
             c.hours, c.minutes, c.seconds, fix.diff, fix.dim, fix.filtered);

  char datum_string[20];
  if (datum_index > 0) {
    snprintf(datum_string, sizeof datum_string, "Datum%3d", datum_index);
  } else {
    snprintf(datum_string, sizeof datum_string, "%s", datum_index < 0 ? "Unknown " : " WGS-84 ");
  }
  rpt_printf("\n   Pos   (%s):  %4d:%09.6f %c %5d:%09.6f %c %10.2f m HAE", datum_string, whole(latdeg),
             std::fmod(latdeg, 1.0) * 60.0, lat < 0 ? 'S' : 'N', whole(londeg), std::fmod(londeg, 1.0) * 60.0,
             lon < 0 ? 'W' : 'E', alt);
  rpt_printf("\n   Vel   (m/sec)   :    %9.3f E       %9.3f N      %9.3f U", vel_enu[0], vel_enu[1], vel_enu[2]);

  // The report carries 8 PRN/IODC pairs whatever its count says, so a count
  // above 8 lists the 8 that were received.
  const int shown = nsvs < k8F20Svs ? nsvs : k8F20Svs;
  rpt_printf("\n   SVs  &  IODEs   :");
  for (int i = 0; i < shown; ++i) rpt_printf(" %02d", sv_prn[i]);
  rpt_printf("       ( ");
  for (int i = 0; i < shown; ++i) rpt_printf("%02X ", sv_IODC[i] & 0xFF);
  rpt_printf(")");
}

void rpt_8F23(const ROWAPKT* rpt) {
  uint8_t subpacket_id, UTC_Offset, fix_type;
  uint32_t TOW, lon;
  uint16_t week;
  int32_t lat, alt;
  int16_t east, north, up;
  if (rpt_0x8F23(rpt, &subpacket_id, &TOW, &week, &UTC_Offset, &fix_type, &lat, &lon, &alt, &east, &north, &up)) {
    parsed = 2;
    return;
  }
  const WEEK_CLOCK c = week_clock(static_cast<double>(TOW));
  const FIX_TYPE_TEXT fix = fix_type_text(fix_type);
  rpt_printf("\nGPS Time (UTC+%d): %3s:%02d:%02d:%06.3f     Week: %d     FixType: %s%s%s", UTC_Offset, c.day,
             c.hours, c.minutes, c.seconds, week, fix.diff, fix.dim, fix.filtered);

  const double latDegrees = std::fabs(lat * kSemicircleScale) * kDegPerRad;
  double lonTemp = lon * kSemicircleScale;
  if (lonTemp > kPi) lonTemp = lonTemp - 6.2831853071796;
  const double lonDegrees = std::fabs(lonTemp) * kDegPerRad;
  const double altFlt = alt * 0.001;
  rpt_printf("\n   Pos (WGS-84)  : %4d:%09.6f %c %5d:%09.6f %c %10.2f m HAE ", whole(latDegrees),
             std::fmod(latDegrees, 1.0) * 60.0, lat < 0 ? 'S' : 'N', whole(lonDegrees),
             std::fmod(lonDegrees, 1.0) * 60.0, lonTemp < 0 ? 'W' : 'E', altFlt);

  const double vel_scale = (fix_type & 0x20) ? 0.02 : 0.005;
  const double eastFlt = east * vel_scale;
  const double northFlt = north * vel_scale;
  const double upFlt = up * vel_scale;
  rpt_printf("\n   Vel (m/sec)   : %9.3f E       %9.3f N      %9.3f U", eastFlt, northFlt, upFlt);
}
