#pragma once
// The fixes in NMEA 0183 sentences (GGA, RMC, GSA of any talker), read from
// the bytes of a log outside its packets, for a receiver set to NMEA.

#include <cstddef>
#include <cstdint>

// What one sentence said; `kind` NMEA_NONE for a sentence that is not one
// of these, is damaged, or fails its checksum.
enum NMEA_KIND : uint8_t { NMEA_NONE, NMEA_GGA, NMEA_RMC, NMEA_GSA };

struct NMEA_FIX {
  NMEA_KIND kind;
  bool valid;            // GGA: fix quality above 0; RMC: status A; GSA: a 2-D or 3-D fix
  double utc_day_s;      // GGA, RMC: seconds of the UTC day
  int year, month, day;  // RMC: the UTC date (0 when not given)
  double lat_rad, lon_rad;
  double height_m;   // GGA: above the WGS-84 ellipsoid (MSL height plus geoid separation); NaN otherwise
  int svs_used;      // GGA, GSA: satellites in use, -1 unknown
  float pdop, hdop;  // GSA both, GGA the HDOP; NaN unknown
  uint8_t dims;      // GSA: 2 or 3 for a 2-D or 3-D fix, 0 for none
};

// Reads the sentence `s` (`n` bytes from '$' up to, not including, the line
// end) into `out`; false, with `out->kind` NMEA_NONE, when it holds none of
// the three or fails its checksum.
bool nmea_read(const char* s, size_t n, NMEA_FIX* out);
