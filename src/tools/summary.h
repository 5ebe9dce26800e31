#pragma once
// rowadump --summary: one page (or one JSON object) on one or many logs:
// their span, packets and stray bytes, the time with and without a fix and
// where it was lost, the satellites and DOPs, the wander of the position
// and the receiver's clock, all within an optional time window.

#include <cstddef>
#include <cstdint>

struct SUMMARY_OPTIONS {
  bool json;
  double gap_s;         // spans without a fix, or without data, longer than this are listed
  double from_s, to_s;  // the window, GPS seconds since the epoch (-inf, +inf: all)
};

// Starts a summary with `opt`; `write_out` receives the text at the end.
void summary_start(const SUMMARY_OPTIONS& opt, void (*write_out)(const char* s, size_t n));

// Starts a new stream (a new file) named `file`.
void summary_new_stream(const char* file);

// Takes `n` received bytes of the current stream.
void summary_feed(const uint8_t* bytes, size_t n);

// Nothing is written before the end; the summary is one page.
void summary_flush();

// Writes the summary; returns the number of position fixes it used.
long summary_finish();
