#pragma once
// The PC clock as the program sees it: elapsed milliseconds since start and
// the calendar time. Tests can replace both with a settable clock.

#include <cstdint>
#include <ctime>

// Milliseconds elapsed since the program started (monotonic).
uint32_t clock_ms();

// The current calendar time (UTC seconds since 1970).
time_t clock_now();

// Sleeps `ms` milliseconds; the fake clock only moves on by that much.
void clock_sleep_ms(uint32_t ms);

// Switches to a fake clock that returns exactly these values until called
// again; `fake` false goes back to the real clock.
void clock_set_fake(bool fake, uint32_t ms, time_t now);
