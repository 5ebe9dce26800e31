#pragma once
// The repeat-query timer.

// Sends the repeat query when it is due.
void timekeeper();

// Milliseconds until the repeat timer is next due, or -1 when no repeat runs.
int timekeeper_wait_ms();
