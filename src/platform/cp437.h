#pragma once
// Code page 437, the PC's text-mode character set, as Unicode. Every byte has
// a visible glyph: 0x01-0x1F and 0x7F are the PC's symbol glyphs, 0x00 shows
// as a space and 0xFF as a no-break space, so no control code ever reaches a
// terminal from a screen cell.

#include <cstdint>

// The Unicode code point of the glyph for byte `b`.
uint32_t cp437_unicode(uint8_t b);

// Writes the UTF-8 encoding of byte `b`'s glyph into `out` (not
// NUL-terminated) and returns its length, 1 to 3.
int cp437_to_utf8(uint8_t b, char out[4]);

// The UTF-8 encoding of byte `b`'s glyph as a NUL-terminated static string.
const char* cp437_utf8(uint8_t b);

// The printable byte (0x20-0x7E or 0x80-0xFF) whose glyph is code point
// `cp`, or -1 when there is none; the symbol glyphs of the control bytes are
// not mapped back, so typed text never turns into control codes.
int cp437_from_unicode(uint32_t cp);
