// Receiver status and identity: versions, health, system message, machine
// id, oscillator offset, time-set answer, last fix and settings save.

#include "display/rpt_status.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "display/report_text.h"
#include "display/text_tables.h"
#include "protocol/unpack.h"

namespace {

// Status codes of 0x46; the trailing blanks are part of the texts.
const char* const sc_text[] = {
    "Doing position fixes",        "Don't have GPS time yet",     "Waiting for almanac collection",
    "DOP too high          ",      "No satellites available",     "Only 1 satellite available",
    "Only 2 satellites available", "Only 3 satellites available", "No satellites usable   ",
    "Only 1 satellite usable",     "Only 2 satellites usable",    "Only 3 satellites usable",
    "Chosen satellite unusable",
};

// Health byte bits 0 to 5 of 0x46; bits 6 and 7 have no text.
const char* const ec_text[] = {
    "RAM cleared at power-up", "Signal processor error ", "Channel 1 Misalignment ",
    "Channel 2 Misalignment ", "Antenna line fault: ",    "Antenna short indicator",
};
// Bit index 4 doubles as the position of "Antenna line fault: " in ec_text, so that row can't move
// alone. The fault mask is 1 << 4 = 0x10, while the short flag below is a mask already, the one of
// bit 5.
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
    "no current fix", "good current fix", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown",
};

// Raw version bytes as the unpacker stores them. The years stay as offsets here; both writers add
// kVersionEpoch, so the record itself never holds a full year.
struct SW_VERSION {
  uint8_t major_nav_version, minor_nav_version, nav_day, nav_month, nav_year;
  uint8_t major_dsp_version, minor_dsp_version, dsp_day, dsp_month, dsp_year;
};

// All ten targets are uint8_t pointers, so two swapped arguments would still compile and only show
// as wrong versions or dates. Keep the order when touching this call.
int unpack(const ROWAPKT* rpt, SW_VERSION* r) {
  return rpt_0x45(rpt, &r->major_nav_version, &r->minor_nav_version, &r->nav_day, &r->nav_month, &r->nav_year,
                  &r->major_dsp_version, &r->minor_dsp_version, &r->dsp_day, &r->dsp_month, &r->dsp_year);
}

// The years are counted from 2000.
constexpr int kVersionEpoch = 2000;

void text(const SW_VERSION& r) {
  // The width in %2d is a minimum, so the full year still fits: a year byte of 4 prints as 2004.
  rpt_printf("\nFW Versions:  Nav Proc %2d.%02d  %2d/%02d/%2d  Sig Proc %2d.%02d  %2d/%02d/%2d", r.major_nav_version,
             r.minor_nav_version, r.nav_day, r.nav_month, r.nav_year + kVersionEpoch, r.major_dsp_version,
             r.minor_dsp_version, r.dsp_day, r.dsp_month, r.dsp_year + kVersionEpoch);
}

void json(const SW_VERSION& r, JSON_LINE* out) {
  json_uint(out, "major_nav_version", r.major_nav_version);
  json_uint(out, "minor_nav_version", r.minor_nav_version);
  json_uint(out, "nav_day", r.nav_day);
  json_uint(out, "nav_month", r.nav_month);
  json_uint(out, "nav_year", r.nav_year + kVersionEpoch);
  json_uint(out, "major_dsp_version", r.major_dsp_version);
  json_uint(out, "minor_dsp_version", r.minor_dsp_version);
  json_uint(out, "dsp_day", r.dsp_day);
  json_uint(out, "dsp_month", r.dsp_month);
  json_uint(out, "dsp_year", r.dsp_year + kVersionEpoch);
}

struct RCVR_HEALTH {
  uint8_t status_code, error_code;
};

int unpack(const ROWAPKT* rpt, RCVR_HEALTH* r) { return rpt_0x46(rpt, &r->status_code, &r->error_code); }

// Shows the raw code and byte as well as the texts, so values without a text are not lost. The
// health lines appear even when the status code is unknown.
void text(const RCVR_HEALTH& r) {
  // sc_text has 13 entries, so codes 0x00 to 0x0C have a text; 0x0D and above must not index the
  // table.
  if (r.status_code >= std::size(sc_text)) {
    rpt_printf("\nUnknown status code 0x%02X", r.status_code);
  } else {
    rpt_printf("\nRcvr status code = 0x%02X (%s)", r.status_code, sc_text[r.status_code]);
  }
  rpt_printf("\nReceiver health byte          (0x%02X)", r.error_code);
  // Several bits can be set at once and each gets its line. With 0x30, bit 4 prints the antenna
  // line fault as short (0x10), then bit 5 prints the short indicator (0x20). With 0x10 alone the
  // fault reads as open.
  for (int i = 0; i < static_cast<int>(std::size(ec_text)); ++i) {
    const int bit = 1 << i;
    if (!(r.error_code & bit)) continue;
    if (i == kAntennaFaultBit) {
      // The short indicator tells which antenna fault it is; it also gets a
      // line of its own.
      rpt_printf("\n   %s%s (0x%02X)", ec_text[i], (r.error_code & kAntennaShort) ? " short" : " open ", bit);
    } else {
      rpt_printf("\n   %s    (0x%02X)", ec_text[i], bit);
    }
  }
}

void json(const RCVR_HEALTH& r, JSON_LINE* out) {
  json_uint(out, "status_code", r.status_code);
  // The bounds check done by hand in text() is left to table_text here, with the fallback text as
  // its last argument. The number is written beside it, so an unknown code can still be
  // identified.
  json_label(out, "status_text", table_text(sc_text, r.status_code, "Unknown status code"));
  json_uint(out, "error_code", r.error_code);
  // One element per set bit among bits 0 to 5, and an empty array when none is set. Elements are
  // written with a null key, and the array has to be closed before another member follows.
  json_array(out, "error_text");
  for (int i = 0; i < static_cast<int>(std::size(ec_text)); ++i) {
    if (!(r.error_code & (1 << i))) continue;
    if (i == kAntennaFaultBit) {
      // The whole phrase is spelled out instead of being joined from ec_text, whose trailing
      // blanks serve the window's layout.
      json_str(out, nullptr, (r.error_code & kAntennaShort) ? "Antenna line fault: short" : "Antenna line fault: open");
    } else {
      json_label(out, nullptr, ec_text[i]);
    }
  }
  json_close(out);
}

// The unpacker receives only the pointer and no size, so this array must stay large enough for
// everything rpt_0x48 writes.
struct SYSTEM_MESSAGE {
  uint8_t message[23];
};

int unpack(const ROWAPKT* rpt, SYSTEM_MESSAGE* r) { return rpt_0x48(rpt, r->message); }

void text(const SYSTEM_MESSAGE& r) {
  rpt_printf("\nGPS message: ");
  // The size is passed along because the bytes come from the receiver and a closing 0 byte is not
  // taken for granted.
  rpt_received_text(r.message, sizeof r.message);
}

void json(const SYSTEM_MESSAGE& r, JSON_LINE* out) {
  // The text the window shows: up to the first 0 byte.
  json_cp437(out, "message", r.message, strnlen(reinterpret_cast<const char*>(r.message), sizeof r.message));
}

struct RCVR_ID_AND_STATUS {
  uint8_t machine_id, status_1, status_2;
};

int unpack(const ROWAPKT* rpt, RCVR_ID_AND_STATUS* r) {
  return rpt_0x4B(rpt, &r->machine_id, &r->status_1, &r->status_2);
}

void text(const RCVR_ID_AND_STATUS& r) {
  rpt_printf("\nMachine/Code ID: %d   Status: (0x%02X) %s", r.machine_id, r.status_1,
             (r.status_2 & 0x01) ? "  Superpkts supported" : "");
  // A set bit 0 or 2 still gets a line here, with an empty text and its mask. Bits 4 to 7 get no
  // line and show only in the status byte above.
  for (int i = 0; i < static_cast<int>(std::size(as1_text)); ++i) {
    if (r.status_1 & (1 << i)) rpt_printf("\n   %s (0x%02X)", as1_text[i], 1 << i);
  }
}

void json(const RCVR_ID_AND_STATUS& r, JSON_LINE* out) {
  json_uint(out, "machine_id", r.machine_id);
  json_uint(out, "status_1", r.status_1);
  json_array(out, "status_1_text");
  for (int i = 0; i < static_cast<int>(std::size(as1_text)); ++i) {
    // Unlike the window, the array leaves out bits whose text is empty. For 0x0B, bits 0, 1 and 3
    // are set, but only the texts of bits 1 and 3 are written.
    if ((r.status_1 & (1 << i)) && as1_text[i][0]) json_label(out, nullptr, as1_text[i]);
  }
  json_close(out);
  json_uint(out, "status_2", r.status_2);
  json_bool(out, "superpackets_supported", r.status_2 & 0x01);
}

struct OSCILLATOR_OFFSET {
  float osc_offset;
};

int unpack(const ROWAPKT* rpt, OSCILLATOR_OFFSET* r) { return rpt_0x4D(rpt, &r->osc_offset); }

// Hz over the L1 carrier in MHz gives parts per million.
constexpr double kL1Mhz = 1575.42;

void text(const OSCILLATOR_OFFSET& r) {
  // An offset of 1575.42 Hz comes out as 1.000 PPM. The division runs in double because kL1Mhz is
  // a double.
  rpt_printf("\nOscillator offset: %.2f Hz = %.3f PPM", r.osc_offset, r.osc_offset / kL1Mhz);
}

void json(const OSCILLATOR_OFFSET& r, JSON_LINE* out) {
  // The scale is handed over as a factor, hence the reciprocal: about 0.000635 ppm for each Hz,
  // matching the division in text().
  json_scaled(out, "osc_offset_hz", "osc_offset_ppm", r.osc_offset, 1.0 / kL1Mhz);
}

struct TIME_SET_RESPONSE {
  uint8_t response;
};

int unpack(const ROWAPKT* rpt, TIME_SET_RESPONSE* r) { return rpt_0x4E(rpt, &r->response); }

// Compares with the ASCII letters, so 'Y' is the byte 89 and 'N' is 78. Any other value, 0
// included, gives the error text. Both writers use this function and so agree.
const char* response_text(uint8_t response) {
  if (response == 'Y') return "Time set accepted";
  if (response == 'N') return "Time set rejected or not required";
  return "Time set response error";
}

void text(const TIME_SET_RESPONSE& r) { rpt_printf("\n%s", response_text(r.response)); }

void json(const TIME_SET_RESPONSE& r, JSON_LINE* out) {
  // Written as a number, not a letter: an accepted time set gives 89.
  json_uint(out, "response", r.response);
  json_str(out, "response_text", response_text(r.response));
}

struct LAST_FIX_INFO {
  uint8_t source_code, diag_code;
  int16_t week_num;
  float time_of_fix;
};

int unpack(const ROWAPKT* rpt, LAST_FIX_INFO* r) {
  return rpt_0x57(rpt, &r->source_code, &r->diag_code, &r->week_num, &r->time_of_fix);
}

// Codes past the table are as unknown as the codes 2 to 8 it names so.
const char* source_name(uint8_t source_code) { return table_text(source_text, source_code, "unknown"); }

void text(const LAST_FIX_INFO& r) {
  rpt_printf("\n%s (%d);   diag code: %2Xh", source_name(r.source_code), r.source_code, r.diag_code);
  // show_time hands back a text it keeps and reuses, so call it once per print statement.
  rpt_printf("\n    Time of last fix:%s", show_time(r.time_of_fix));
  rpt_printf("\n    Week of last fix: %d", r.week_num);
}

void json(const LAST_FIX_INFO& r, JSON_LINE* out) {
  json_uint(out, "source_code", r.source_code);
  json_str(out, "source_text", source_name(r.source_code));
  json_uint(out, "diag_code", r.diag_code);
  // Time and week go out together through the shared time writer, rather than as two plain
  // numbers.
  json_time(out, r.time_of_fix, r.week_num, kOffsetOfClock);
}

struct SAVE_STATUS {
  uint32_t flash_write;
};

int unpack(const ROWAPKT* rpt, SAVE_STATUS* r) { return rpt_0x8F26(rpt, &r->flash_write); }

// Zero means success and every other value means failure, the reverse of a usual boolean.
const char* flash_text(uint32_t flash_write) { return flash_write ? "failed" : "successful"; }

void text(const SAVE_STATUS& r) { rpt_printf("\nFlash write %s", flash_text(r.flash_write)); }

void json(const SAVE_STATUS& r, JSON_LINE* out) {
  // Keeps the received number, since the text folds all nonzero values into one.
  json_uint(out, "flash_write", r.flash_write);
  json_str(out, "flash_write_text", flash_text(r.flash_write));
}

}  // namespace

// The record type given to report_kind selects the unpack, text and json overloads above, so a new
// kind needs all three. These constants are visible to other files only because the header
// declares them extern first; a namespace-scope const is otherwise local to its file.
const RPT_KIND rpt_SW_version = report_kind<SW_VERSION>("software_version");
const RPT_KIND rpt_rcvr_health = report_kind<RCVR_HEALTH>("receiver_health");
const RPT_KIND rpt_GPS_system_message = report_kind<SYSTEM_MESSAGE>("system_message");
const RPT_KIND rpt_rcvr_id_and_status = report_kind<RCVR_ID_AND_STATUS>("machine_id_and_status");
const RPT_KIND rpt_oscillator_offset = report_kind<OSCILLATOR_OFFSET>("oscillator_offset");
const RPT_KIND rpt_GPS_time_set_response = report_kind<TIME_SET_RESPONSE>("time_set_response");
const RPT_KIND rpt_last_fix_info = report_kind<LAST_FIX_INFO>("last_fix_info");
const RPT_KIND rpt_8F26 = report_kind<SAVE_STATUS>("settings_save_status");
