/*
 * Cuts a report buffer at its line feeds and sends each piece to the sink, undoing marked pairs
 * only after the cut; raw bytes are echoed singly, with the column count held by the caller.
 */
#include "display/panel_text.h"

#include <cstring>

// One line of report text with its marked pairs undone. A mark without a
// byte after it (a text cut at the end of the buffer) shows as itself.
static void line_text(const char* s, size_t n, const TEXT_SINK* sink) {
  const char* end = s + n;
  while (s < end) {
    const char* mark = static_cast<const char*>(std::memchr(s, kGlyphMark, static_cast<size_t>(end - s)));
    if (!mark) {
      sink->text(s, static_cast<size_t>(end - s));
      return;
    }
    if (mark > s) sink->text(s, static_cast<size_t>(mark - s));
    const bool pair = mark + 1 < end;
    const uint8_t next = pair ? static_cast<uint8_t>(mark[1]) : 0;
    sink->put(pair && next == kMarkedLineFeed ? '\n' : kGlyphMark);
    // A mark before any other byte is skipped alone, so that byte goes out with the next run.
    s = mark + (pair && (next == kMarkedLineFeed || next == kGlyphMark) ? 2 : 1);
  }
}

void panel_text(char* obuf, const TEXT_SINK* sink) {
  char* pos = obuf;
  if (*pos == '\n') ++pos;
  while (pos && *pos != '\0') {
    sink->line_break();
    char* next = std::strchr(pos, '\n');
    if (next) {
      *next = '\0';
      line_text(pos, static_cast<size_t>(next - pos), sink);
      ++next;
    } else {
      line_text(pos, std::strlen(pos), sink);
    }
    // Null after an unterminated last line, which ends the loop.
    pos = next;
  }
}

void raw_text(int newbyte, int16_t* nprintchar, const TEXT_SINK* sink) {
  const uint8_t b = static_cast<uint8_t>(newbyte);
  const bool line_end = b == 0x0A || b == 0x0D;
  const bool line_start = b == '$' || b == '>';
  if (!line_end) ++*nprintchar;
  // The byte that breaks the line is put after the reset and goes uncounted, so a wrapped line
  // holds 1 + 75 characters.
  if (line_end || line_start || *nprintchar > 75) {
    if (*nprintchar != 0) sink->line_break();
    *nprintchar = 0;
  }
  if (!line_end) sink->put(b < 0x20 ? static_cast<uint8_t>(0x40 + b) : b);
}
