#include "console/pc_time.h"

#include <cstdint>
#include <ctime>

#include "console/prompts.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "platform/screen.h"

// Hours by which the PC clock runs ahead of GMT; -24 while none is entered.
static double timezone_hrs = -24.0;
// 1 once an offset has been entered.
static int timezone_set = 0;

// Days of a common year that precede each month.
static const int days_of_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

static const char* const timezone_explanation[5] = {
    "Before setting the clock, the timezone offset must be entered.  If the PC is",
    "configured for local time, time must be adjusted to GPS (GMT) time with the",
    "proper timezone offset, equal to the number of timezones east of Greenwich.",
    "Timezones west of Greenwich are negative.  Add +1 for Daylight time.",
    "(Value must be between -14 and 14).",
};

void pc_time_reset() {
  timezone_hrs = -24.0;
  timezone_set = 0;
}

double raw_PC_time() {
  const time_t now = clock_now();
  struct tm t {};
  localtime_r(&now, &t);
  const int year = t.tm_year + 1900;
  const int month = t.tm_mon + 1;
  // One 29 February for every four years from 1976 on, counted from March of
  // the leap year; exact from 1980 to 2099.
  const int leap_days = ((year - 1976) * 12 + month - 3) / 48;
  const int32_t gpsday = days_of_month[t.tm_mon] + t.tm_mday + (year - 1980) * 365 - 6 + leap_days;
  return ((static_cast<double>(gpsday) * 24.0 + t.tm_hour) * 60.0 + t.tm_min) * 60.0 + t.tm_sec;
}

void GPS_time_from_PC(double* gpstime) {
  switch_window(1);

  const time_t now = clock_now();
  struct tm t {};
  localtime_r(&now, &t);
  // The standard calendar text, ending in a line feed; strftime keeps it
  // within the buffer whatever the year.
  char calendar[64];
  if (std::strftime(calendar, sizeof calendar, "%a %b %e %H:%M:%S %Y\n", &t) == 0) calendar[0] = '\0';
  scr_clreol();
  show_crlf();
  scr_printf("Current PC time is %s\r", calendar);
  scr_clreol();

  if (timezone_set) {
    scr_clreol();
    show_crlf();
    scr_printf("Local offset relative to GMT is %.1f hours", timezone_hrs);
  } else {
    for (const char* line : timezone_explanation) {
      show_crlf();
      scr_puts(line);
    }
    show_crlf();
    show_crlf();
    timezone_set = 1;
    do {
      timezone_hrs = ask_dbl("Enter timezone (PST=-8, PDT=-7, EST=-5, GMT=0, JST=9): ");
      if (cmd_esc()) {
        pc_time_reset();
        scr_puts("Timezone set failure");
        return;
      }
    } while (timezone_hrs < -14.0 || timezone_hrs > 14.0);
  }
  show_crlf();
  *gpstime = raw_PC_time() - timezone_hrs * 3600.0;
}
