// Receiver status and identity: versions, health, system message, machine
// id, oscillator offset, time-set answer, last fix and settings save.

#include "display/rpt_status.h"

#include <cstdint>
#include <iterator>

#include "display/formatter.h"
#include "display/rowa_rpt.h"
#include "protocol/parser.h"

namespace {

// Status codes of 0x46; the trailing blanks are part of the texts.
const char* const sc_text[] = {
    "Doing position fixes",
    "Don't have GPS time yet",
    "Waiting for almanac collection",
    "DOP too high          ",
    "No satellites available",
    "Only 1 satellite available",
    "Only 2 satellites available",
    "Only 3 satellites available",
    "No satellites usable   ",
    "Only 1 satellite usable",
    "Only 2 satellites usable",
    "Only 3 satellites usable",
    "Chosen satellite unusable",
};

// Health byte bits 0 to 5 of 0x46; bits 6 and 7 have no text.
const char* const ec_text[] = {
    "RAM cleared at power-up",
    "Signal processor error ",
    "Channel 1 Misalignment ",
    "Channel 2 Misalignment ",
    "Antenna line fault: ",
    "Antenna short indicator",
};
constexpr int kAntennaFaultBit = 4;
constexpr uint8_t kAntennaShort = 0x20;

// Bits 0 to 3 of the first status byte of 0x4B; bits 0 and 2 have no text.
const char* const as1_text[] = {
    "",
    "No RTC Timeset at power-up",
    "",
    "Almanac not complete      ",
};

// Fix sources of 0x57.
const char* const source_text[] = {
    "no current fix", "good current fix", "unknown", "unknown", "unknown",
    "unknown",        "unknown",          "unknown", "unknown",
};

}  // namespace

void rpt_SW_version(const ROWAPKT* rpt) {
  uint8_t major_nav_version, minor_nav_version, nav_day, nav_month, nav_year;
  uint8_t major_dsp_version, minor_dsp_version, dsp_day, dsp_month, dsp_year;
  if (rpt_0x45(rpt, &major_nav_version, &minor_nav_version, &nav_day, &nav_month, &nav_year, &major_dsp_version,
               &minor_dsp_version, &dsp_day, &dsp_month, &dsp_year)) {
    parsed = 2;
    return;
  }
  // The years are counted from 2000.
  rpt_printf("\nFW Versions:  Nav Proc %2d.%02d  %2d/%02d/%2d  Sig Proc %2d.%02d  %2d/%02d/%2d", major_nav_version,
             minor_nav_version, nav_day, nav_month, nav_year + 2000, major_dsp_version, minor_dsp_version, dsp_day,
             dsp_month, dsp_year + 2000);
}

void rpt_rcvr_health(const ROWAPKT* rpt) {
  uint8_t status_code, error_code;
  if (rpt_0x46(rpt, &status_code, &error_code)) {
    parsed = 2;
    return;
  }
  if (status_code >= std::size(sc_text)) {
    rpt_printf("\nUnknown status code 0x%02X", status_code);
  } else {
    rpt_printf("\nRcvr status code = 0x%02X (%s)", status_code, sc_text[status_code]);
  }
  rpt_printf("\nReceiver health byte          (0x%02X)", error_code);
  for (int i = 0; i < static_cast<int>(std::size(ec_text)); ++i) {
    const int bit = 1 << i;
    if (!(error_code & bit)) continue;
    if (i == kAntennaFaultBit) {
      // The short indicator tells which antenna fault it is; it also gets a
      // line of its own.
      rpt_printf("\n   %s%s (0x%02X)", ec_text[i], (error_code & kAntennaShort) ? " short" : " open ", bit);
    } else {
      rpt_printf("\n   %s    (0x%02X)", ec_text[i], bit);
    }
  }
}

void rpt_GPS_system_message(const ROWAPKT* rpt) {
  uint8_t message[23];
  if (rpt_0x48(rpt, message)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nGPS message: %s", reinterpret_cast<const char*>(message));
}

void rpt_rcvr_id_and_status(const ROWAPKT* rpt) {
  uint8_t machine_id, status_1, status_2;
  if (rpt_0x4B(rpt, &machine_id, &status_1, &status_2)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nMachine/Code ID: %d   Status: (0x%02X) %s", machine_id, status_1,
             (status_2 & 0x01) ? "  Superpkts supported" : "");
  for (int i = 0; i < static_cast<int>(std::size(as1_text)); ++i) {
    if (status_1 & (1 << i)) rpt_printf("\n   %s (0x%02X)", as1_text[i], 1 << i);
  }
}

void rpt_oscillator_offset(const ROWAPKT* rpt) {
  float osc_offset;
  if (rpt_0x4D(rpt, &osc_offset)) {
    parsed = 2;
    return;
  }
  // Hz over the L1 carrier in MHz gives parts per million.
  rpt_printf("\nOscillator offset: %.2f Hz = %.3f PPM", osc_offset, osc_offset / 1575.42);
}

void rpt_GPS_time_set_response(const ROWAPKT* rpt) {
  uint8_t response;
  if (rpt_0x4E(rpt, &response)) {
    parsed = 2;
    return;
  }
  if (response == 'Y') {
    rpt_printf("\nTime set accepted");
  } else if (response == 'N') {
    rpt_printf("\nTime set rejected or not required");
  } else {
    rpt_printf("\nTime set response error");
  }
}

void rpt_last_fix_info(const ROWAPKT* rpt) {
  uint8_t source_code, diag_code;
  int16_t week_num;
  float time_of_fix;
  if (rpt_0x57(rpt, &source_code, &diag_code, &week_num, &time_of_fix)) {
    parsed = 2;
    return;
  }
  // Codes past the table are as unknown as the codes 2 to 8 it names so.
  const char* source = source_code < std::size(source_text) ? source_text[source_code] : "unknown";
  rpt_printf("\n%s (%d);   diag code: %2Xh", source, source_code, diag_code);
  rpt_printf("\n    Time of last fix:%s", show_time(time_of_fix));
  rpt_printf("\n    Week of last fix: %d", week_num);
}

void rpt_8F26(const ROWAPKT* rpt) {
  uint32_t flash_write;
  if (rpt_0x8F26(rpt, &flash_write)) {
    parsed = 2;
    return;
  }
  rpt_printf("\nFlash write %s", flash_write ? "failed" : "successful");
}
