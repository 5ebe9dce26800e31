#pragma once
// The line rules of report text and echoed raw bytes, apart from where the
// text goes: the screen's windows, or a plain text stream.

#include <cstddef>
#include <cstdint>

// Where the text goes: a line break, one code page 437 byte, and a run of
// them (the bulk of report text, written a line at a time).
struct TEXT_SINK {
  void (*line_break)();
  void (*put)(uint8_t c);
  void (*text)(const char* s, size_t n);
};

// Report text keeps a line feed copied from a packet apart from the line
// feeds that end its lines: it is written as kGlyphMark, kMarkedLineFeed,
// and the mark byte itself as kGlyphMark twice. panel_text gives the sink
// the byte that was copied.
constexpr uint8_t kGlyphMark = 0x1B;
constexpr uint8_t kMarkedLineFeed = 'n';

// Writes report text line by line: every line starts with a line break and
// no break follows the last one; a leading line feed makes no empty line.
// Marked pairs reach the sink as the one byte they stand for, a line feed
// as its glyph. Replaces the line feeds of `obuf` by NULs while it goes.
void panel_text(char* obuf, const TEXT_SINK* sink);

// Echoes one raw byte with the raw-text rules: CR and LF end a line that has
// text, '$' and '>' start a new one, lines hold at most 76 characters, and
// control bytes show as the letter 0x40 above them. `nprintchar` counts the
// characters on the current line.
void raw_text(int newbyte, int16_t* nprintchar, const TEXT_SINK* sink);
