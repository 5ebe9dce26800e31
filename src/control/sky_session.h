#pragma once
// The sky view as the console runs it: it follows the reports as they are
// shown, opens on the key S in place of the console's screen, asks the
// receiver for tracking status and signal levels every two seconds while
// open, redraws at most ten times a second when something changed, and
// gives the console's screen back, unchanged but for the reports that
// arrived, on S or Esc.

#include <cstdint>

#include "display/sky_state.h"

// The key that opens the view from the main loop.
constexpr uint8_t kSkyViewKey = 'S';

// Forgets what the view knew and starts following the reports.
void sky_view_start();

// Closes the view if it is open and stops following the reports; for the
// exit paths.
void sky_view_stop();

// Shows the view and runs it until S or Esc is pressed, the serial line
// serviced meanwhile; then shows the console's screen again.
void sky_view_run();

// While the view is open: sends its queries when due and redraws it when
// due. Called by the wait loop on every pass that is not on hold.
void sky_view_tick();

// While the view is open: draws it again at the next tick, for a screen
// laid out anew.
void sky_view_redraw();

// Milliseconds until sky_view_tick has something to do, or -1 while the
// view is closed.
int sky_view_wait_ms();

// True while the view is shown.
bool sky_view_is_open();

// What the view knows from the reports followed since sky_view_start.
const SKY_STATE* sky_view_state();
