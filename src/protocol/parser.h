#pragma once
// Receive side of the protocol: framing, big-endian field readers and the
// report unpackers.

#include <cstdint>

#include "protocol/struct.h"

// Feeds one byte (0..255) to the framing state machine of `rpt`; a value with
// any of bits 8..15 set means "no byte" and changes nothing.
void rowa_input_proc(ROWAPKT* rpt, int inbyte);

// Big-endian readers: each returns the field that starts at `bp`.
int16_t bGetShort(const uint8_t* bp);
int32_t bGetLong(const uint8_t* bp);
uint32_t bGetULong(const uint8_t* bp);
float bGetSingle(const uint8_t* bp);
double bGetDouble(const uint8_t* bp);
