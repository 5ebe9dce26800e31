#pragma once
// Transmit side of the protocol: framing, big-endian field writers and the
// command builders.

#include <cstdint>

#include "protocol/struct.h"

// Writes `cmd` (code, len, buf) to the line through `sendb`, one call per
// wire byte: DLE, id, data with every 0x10 doubled, DLE, ETX.
void send_cmd(const ROWAPKT* cmd, int (*sendb)(int));

// Big-endian writers: each writes the host value at `in` to the field at `out`.
void bPutShort(const void* in, uint8_t* out);
void bPutFloat(const float* in, uint8_t* out);
void bPutULong(const void* in, uint8_t* out);
