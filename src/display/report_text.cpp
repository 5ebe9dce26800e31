// The report dispatcher: table heading, formatter by id (and subcode for
// 0x8F), or the notice and hex dump for reports it cannot show.

#include "display/report_text.h"

#include <cmath>
#include <initializer_list>
#include <cstring>
#include <cstdarg>
#include <cstdio>

#include "display/fastfmt.h"
#include "display/panel_text.h"
#include "display/report_kind.h"
#include "display/report_table.h"

const char* const dayname[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The dispatcher's state is per thread, so the offline decoder can format
// reports on several threads at once; the console uses one.
static thread_local RPT_OUTCOME parsed = RPT_SHOWN;
static thread_local char* pbuf = nullptr;
static thread_local const char* pbuf_end = nullptr;

int rpt_printf(const char* fmt, ...) {
  const long room = pbuf_end - pbuf;
  if (room <= 0) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = fast_vsnprintf(pbuf, static_cast<size_t>(room), fmt, ap);
  va_end(ap);
  if (n < 0) return 0;
  // A cut text keeps its NUL in the last byte, so the write position stops
  // on that NUL and the buffer stays terminated.
  if (n >= room) n = static_cast<int>(room - 1);
  pbuf += n;
  return n;
}

void rpt_newline() {
  // The last byte stays free for the terminating NUL.
  if (pbuf_end - pbuf > 1) *pbuf++ = '\n';
}

void rpt_received_text(const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n && s[i] != 0; ++i) {
    const bool marked = s[i] == '\n' || s[i] == kGlyphMark;
    const long need = marked ? 2 : 1;
    // The last byte stays free for the terminating NUL.
    if (pbuf_end - pbuf <= need) break;
    if (marked) *pbuf++ = static_cast<char>(kGlyphMark);
    *pbuf++ = static_cast<char>(s[i] == '\n' ? kMarkedLineFeed : s[i]);
  }
  if (pbuf < pbuf_end) *pbuf = '\0';
}

RPT_OUTCOME rpt_parsed() { return parsed; }

struct TABLE_HEADING {
  uint8_t code;
  const char* title;
  const char* columns;
};

static const TABLE_HEADING table_headings[] = {
    {0x5A, "\nRaw Measurement Data", "\n   SV  Sample   SNR  Code Phase   Doppler    Seconds     Time of Meas"},
    {0x5B, "\nEphemeris Status", "\n    SV     Time collected     Health  IODE        t oe         Fit   URA"},
    {0x5C, "\nTracking Info", "\n   SV  C S Acq Eph   SNR     Time of Meas       Elev  Azim   Old Msec BadD DCol"},
    {0x85, "\nDifferential Correction Status",
     "\n    SV  Status  StaH  SV H  IODE1  IODE2  Z-count time        PRC    RRC    DRC"},
    {0, nullptr, nullptr},
};

int print_msg_table_header(uint8_t rptcode, char* HdrStr, size_t HdrSize, uint8_t force) {
  static thread_local uint8_t last_rptcode = 0;
  int numchars = 0;
  if ((force || rptcode != last_rptcode) && HdrSize > 0) {
    for (const TABLE_HEADING* h = table_headings; h->title; ++h) {
      if (h->code == rptcode) {
        numchars = snprintf(HdrStr, HdrSize, "%s%s", h->title, h->columns);
        // A cut heading counts what stands in the buffer, so a caller that
        // advances by it stops on the terminating NUL.
        if (numchars >= static_cast<int>(HdrSize)) numchars = static_cast<int>(HdrSize) - 1;
        break;
      }
    }
  }
  last_rptcode = rptcode;
  return numchars;
}

// fmod(x, m) for x >= 0 and a whole m, exactly, without its long division:
// x - m * floor(x / m) is exact for these sizes, and the quotient rounded up
// to the next whole number is corrected.
static double wrap(double x, double m) {
  const double r = x - m * std::floor(x / m);
  return r < 0 ? r + m : r;
}

char* show_time(float time_of_week) {
  static thread_local char timestring[80];
  if (time_of_week == -1.0f) {
    fast_snprintf(timestring, sizeof timestring, "   <No time yet>   ");
  } else if (!(time_of_week >= 0.0f && time_of_week < 604800.0f)) {
    // A NaN from a corrupt report fails both tests and is a bad time too,
    // so the day index below always lies inside `dayname`.
    fast_snprintf(timestring, sizeof timestring, "     <Bad time>     ");
  } else {
    const double tow = time_of_week;
    const int days = static_cast<int>(tow / 86400.0);
    const int hours = static_cast<int>(wrap(tow / 3600.0, 24.0));
    const int minutes = static_cast<int>(wrap(tow / 60.0, 60.0));
    const float seconds = static_cast<float>(wrap(tow, 60.0));
    // " %s %02d:%02d:%05.2f   ", put together by hand: every tracking
    // report shows a time, and this is the bulk of a decoded log.
    char* p = timestring;
    *p++ = ' ';
    for (const char* d = dayname[days]; *d;) *p++ = *d++;
    *p++ = ' ';
    for (const int two : {hours, minutes}) {
      *p++ = static_cast<char>('0' + two / 10);
      *p++ = static_cast<char>('0' + two % 10);
      *p++ = ':';
    }
    p += fast_snprintf(p, sizeof timestring - static_cast<size_t>(p - timestring) - 3, "%05.2f", seconds);
    std::memcpy(p, "   ", 4);
  }
  return timestring;
}

static void unknown_rpt(const ROWAPKT* rpt) {
  if (parsed == RPT_BAD_LENGTH) {
    rpt_printf("\nROWA report packet ID %2Xh, length %d: Bad length", rpt->code, rpt->len);
  } else if (parsed == RPT_NO_FORMATTER) {
    rpt_printf("\nROWA report packet ID %2Xh, length %d: translation not supported", rpt->code, rpt->len);
  }
  // Written digit by digit: dumps are the bulk of a stream's unknown
  // reports, and a formatted write per byte would dominate decoding.
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < rpt->len; ++i) {
    if (i % 20 == 0) rpt_newline();
    if (pbuf_end - pbuf < 4) break;
    pbuf[0] = ' ';
    pbuf[1] = hex[rpt->buf[i] >> 4];
    pbuf[2] = hex[rpt->buf[i] & 0x0F];
    pbuf[3] = '\0';
    pbuf += 3;
  }
}

void rpt_packet(const ROWAPKT* rpt, char* obuf, const char* obuf_end) {
  pbuf = obuf;
  pbuf_end = obuf_end;
  parsed = RPT_SHOWN;
  if (pbuf < pbuf_end) *pbuf = '\0';
  // The heading is written before the formatter, so it also stands above a
  // bad-length notice. It is made aside and appended like any other text,
  // so a write position near the end of the buffer cuts it there.
  char heading[256];
  if (print_msg_table_header(rpt->code, heading, sizeof heading, 0) > 0) rpt_printf("%s", heading);

  const RPT_KIND* kind = find_rpt_kind(rpt);
  // A 0x4A of a length its table does not list shows nothing at all.
  if (kind || rpt->code != 0x4A) {
    RPT_RECORD rec;
    if (!kind) {
      parsed = RPT_NO_FORMATTER;
    } else if (kind->unpack(rpt, rec.bytes)) {
      parsed = RPT_BAD_LENGTH;
    } else {
      kind->text(rec.bytes);
      if (rpt_observer && kind->observe) kind->observe(rec.bytes, rpt_observer);
    }
    if (parsed != RPT_SHOWN) unknown_rpt(rpt);
  }
  pbuf = nullptr;
  pbuf_end = nullptr;
}
