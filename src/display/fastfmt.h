#pragma once
// A formatted writer with the results of vsnprintf for the conversions the
// report texts use, several times faster for floating point: a decoded log
// is mostly numbers, and the C library's conversion dominated decoding.

#include <cstdarg>
#include <cstddef>

// Formats `fmt` with `ap` into `out` (at most `room` bytes, NUL included)
// exactly as vsnprintf would, and returns the length of the full text.
// Conversions it does not handle itself go to vsnprintf unchanged.
int fast_vsnprintf(char* out, size_t room, const char* fmt, va_list ap);

// The same with the arguments given directly, like snprintf.
int fast_snprintf(char* out, size_t room, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
