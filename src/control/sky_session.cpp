// The sky view's place in the console: its state, fed by the report
// observer, its queries and its redraws.

#include "control/sky_session.h"

#include "console/key_wait.h"
#include "console/line_io.h"
#include "control/status_line.h"
#include "display/rpt_observer.h"
#include "display/sky_view.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "protocol/build.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint32_t kQueryIntervalMs = 2000;
// At most ten redraws a second.
constexpr uint32_t kRedrawIntervalMs = 100;

SKY_STATE state;
bool open_now;
bool queried;  // the first queries of this opening went out
uint32_t last_query_ms;
bool drawn;  // drawn since this opening
uint32_t last_draw_ms;
uint32_t drawn_version;  // the state's version when last drawn
int age_change_ms;       // from the last draw until an age shown changes; -1 none

void on_tracking(uint8_t sv_prn, uint8_t acq_flag, float signal_level, float elev, float azim) {
  sky_note_tracking(&state, clock_ms(), sv_prn, acq_flag, signal_level, elev, azim);
}

void on_signals(uint8_t nsvs, const uint8_t* sv_prn, const float* snr) {
  sky_note_signals(&state, clock_ms(), nsvs, sv_prn, snr);
}

void on_selection(uint8_t manual_mode, uint8_t nsvs, uint8_t ndim, const uint8_t* sv_prn, float pdop, float hdop,
                  float vdop, float tdop) {
  sky_note_selection(&state, clock_ms(), manual_mode != 0, nsvs, ndim, sv_prn, pdop, hdop, vdop, tdop);
}

void on_position(uint8_t code, double lat, double lon, double alt) {
  sky_note_position(&state, clock_ms(), code, lat, lon, alt);
}

void on_time(float time_of_week, int16_t week_num, float) { sky_note_time(&state, clock_ms(), time_of_week, week_num); }

const RPT_OBSERVER observer = {on_tracking, on_signals, on_selection, on_position, on_time};

// The queries answer as unsolicited reports: no reply counter is armed, so
// a command's own replies are counted as before. While the device is gone
// nothing is sent, and the next queries go out two seconds later.
void send_queries(uint32_t now) {
  ROWAPKT cmd;
  cmd_0x3C(&cmd, 0);  // satellite 0: all of them
  send_packet(&cmd);
  cmd_0x27(&cmd);
  send_packet(&cmd);
  queried = true;
  last_query_ms = now;
}

// Milliseconds until the next redraw may and should happen, -1 for none.
int redraw_wait(uint32_t now) {
  if (!drawn) return 0;
  const uint32_t since = now - last_draw_ms;
  int wait;
  if (state.version != drawn_version) {
    wait = 0;
  } else if (age_change_ms >= 0) {
    wait = since >= static_cast<uint32_t>(age_change_ms) ? 0 : static_cast<int>(age_change_ms - since);
  } else {
    return -1;
  }
  const int pace = since >= kRedrawIntervalMs ? 0 : static_cast<int>(kRedrawIntervalMs - since);
  return wait > pace ? wait : pace;
}

void draw(uint32_t now) {
  const int page = scr_write_page(kViewPage);
  sky_view_draw(&state, now);
  scr_write_page(page);
  drawn = true;
  last_draw_ms = now;
  drawn_version = state.version;
  age_change_ms = sky_view_age_change_ms(&state, now);
}

void close_view() {
  open_now = false;
  scr_show_page(kConsolePage);
  status_line_suspend(false);
}

}  // namespace

void sky_view_start() {
  sky_clear(&state);
  open_now = false;
  rpt_observer = &observer;
}

void sky_view_stop() {
  if (open_now) close_view();
  rpt_observer = nullptr;
}

void sky_view_run() {
  open_now = true;
  queried = false;
  drawn = false;
  // The view owns the whole screen; the status line waits on the console's page.
  status_line_suspend(true);
  scr_show_page(kViewPage);
  sky_view_tick();
  for (;;) {
    // An extended key's scan code (83, 'S', for Delete) is no key of its own.
    const KEY key = read_key();
    if (!key.scan_code && (key.code == kSkyViewKey || key.code == kEsc)) break;
  }
  close_view();
}

void sky_view_tick() {
  if (!open_now) return;
  const uint32_t now = clock_ms();
  if (!queried || now - last_query_ms >= kQueryIntervalMs) send_queries(now);
  if (redraw_wait(now) == 0) draw(now);
}

int sky_view_wait_ms() {
  if (!open_now) return -1;
  const uint32_t now = clock_ms();
  const uint32_t since = now - last_query_ms;
  const int query = !queried || since >= kQueryIntervalMs ? 0 : static_cast<int>(kQueryIntervalMs - since);
  const int redraw = redraw_wait(now);
  return redraw >= 0 && redraw < query ? redraw : query;
}

void sky_view_redraw() { drawn = false; }

bool sky_view_is_open() { return open_now; }

const SKY_STATE* sky_view_state() { return &state; }
