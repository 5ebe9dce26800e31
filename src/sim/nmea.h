#pragma once
// NMEA 0183 output of the simulated receiver, sent instead of (or besides)
// the binary reports when its port is set to the NMEA protocol.

#include <cstddef>
#include <cstdint>

#include "sim/rcvr_state.h"

// Mask bits of the sentences (command 0x7A, report 0x7B).
constexpr uint32_t kNmeaGga = 1u << 0;
constexpr uint32_t kNmeaGll = 1u << 1;
constexpr uint32_t kNmeaVtg = 1u << 2;
constexpr uint32_t kNmeaGsv = 1u << 3;
constexpr uint32_t kNmeaGsa = 1u << 4;
constexpr uint32_t kNmeaZda = 1u << 5;
constexpr uint32_t kNmeaRmc = 1u << 8;

// Largest output of one second: every sentence, GSV in three parts.
constexpr size_t kNmeaMaxOutput = 10 * 84;

// Returns the checksum of the `n` characters at `body` (those between '$'
// and '*'): all of them combined with exclusive or.
uint8_t nmea_checksum(const char* body, size_t n);

// Writes the sentences that the NMEA mask of `st` selects for its latest fix
// (ordered by mask bit, each "$...*hh" and CR LF) to `out`, at most `cap`
// bytes, and returns the number of bytes written; a sentence that would not
// fit is left out whole.
size_t nmea_output(const SIM_STATE* st, char* out, size_t cap);
