#pragma once
// A hook through which the console follows the values of a few reports as
// the dispatcher shows them, for the live views it draws from them. It is
// null unless the console sets it, so the offline decoder pays one test per
// report and its worker threads never reach the console's state.

#include <cstdint>

struct RPT_OBSERVER {
  // 0x5C: one satellite's tracking status; angles in radians.
  void (*tracking)(uint8_t sv_prn, uint8_t acq_flag, float signal_level, float elev, float azim);
  // 0x47: the signal levels of every satellite being tracked.
  void (*signals)(uint8_t nsvs, const uint8_t* sv_prn, const float* snr);
  // 0x6D: the satellites used in the fix (zero entries are none), the
  // dimension code and the DOPs.
  void (*selection)(uint8_t manual_mode, uint8_t nsvs, uint8_t ndim, const uint8_t* sv_prn, float pdop, float hdop,
                    float vdop, float tdop);
  // 0x4A, 0x84, 0x8F-20 (`code` 0x4A, 0x84 or 0x8F): a position fix; angles
  // in radians, height in metres.
  void (*position)(uint8_t code, double lat, double lon, double alt);
  // 0x41: the GPS time.
  void (*time)(float time_of_week, int16_t week_num, float UTC_offset);
};

// The observer of the reports being shown, or null.
extern const RPT_OBSERVER* rpt_observer;
