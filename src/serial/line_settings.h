#pragma once
// Line settings as people write them: "BAUD,DATA,PARITY,STOP" (9600,8,N,1).

#include <cstddef>

#include "serial/serial.h"

// Reads `text` into the setting fields of `pdef` (baud_code, databits,
// parity_code, stopbits; the port stays); false, `pdef` unchanged, when a part
// is wrong, with that part and the values it may take in `why` (`n` bytes;
// null for no reason).
bool parse_line_settings(const char* text, PORT_DEF* pdef, char* why = nullptr, size_t n = 0);
