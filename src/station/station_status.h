#pragma once
// The station's one status line for the service manager: the link, the
// receiver's fix and the consoles, kept up to date from the stream.

#include <cstddef>

// The stream observer that follows the fix and sends the status line after
// every hand-over of received bytes (only when it changed).
struct STREAM_OBSERVER;
const STREAM_OBSERVER* status_observer();

// Forgets the fix, for a fresh start.
void status_reset();

// Writes the status line to `buf` ("receiver connected, 3-D fix with 6
// satellites, 2 consoles").
void status_line_text(char* buf, size_t n);

// Sends the status line now if it changed.
void status_update();
