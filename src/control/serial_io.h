#pragma once
// The line as program control gives it to every unit: each received byte
// goes into an open log, each packet sent is counted.

#include <cstdint>

#include "console/line_io.h"

// Packets since the program started: reports received on the main stream,
// commands sent, and reports shown as "Bad length".
struct PACKET_COUNTS {
  uint32_t received;
  uint32_t sent;
  uint32_t bad_length;
};
extern PACKET_COUNTS packet_counts;

// The logged, counted line, for install_line_io.
extern const LINE_IO logged_line;

// Sends one byte on the line; the result of put_char.
int sendb(int outbyte);
