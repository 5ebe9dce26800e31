#pragma once
// What a report formatter sees of the dispatcher: the write position, the
// outcome flag and the bounded appenders. Only formatters include this.

#include <cstdint>

#include "protocol/struct.h"

// A formatter unpacks `rpt`; on refusal it sets `parsed` to 2 and writes
// nothing, otherwise it appends its text with rpt_printf.
typedef void (*RPT_FORMATTER)(const ROWAPKT* rpt);

// One row of a dispatch table; a row with a null `fn` ends the table.
struct RPT_ENTRY {
  uint8_t code;
  RPT_FORMATTER fn;
};

extern thread_local int parsed;

// Appends formatted text at the write position and advances it by what was
// written; text that would pass the end of the buffer is cut there.
int rpt_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends one line feed without a terminating NUL, as the hex dump does.
void rpt_newline();
