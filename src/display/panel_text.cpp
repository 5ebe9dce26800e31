#include "display/panel_text.h"

#include <cstring>

void panel_text(char* obuf, const TEXT_SINK* sink) {
  char* pos = obuf;
  if (*pos == '\n') ++pos;
  while (pos && *pos != '\0') {
    sink->line_break();
    char* next = std::strchr(pos, '\n');
    if (next) {
      *next = '\0';
      sink->text(pos, static_cast<size_t>(next - pos));
      ++next;
    } else {
      sink->text(pos, std::strlen(pos));
    }
    pos = next;
  }
}

void raw_text(int newbyte, int16_t* nprintchar, const TEXT_SINK* sink) {
  const uint8_t b = static_cast<uint8_t>(newbyte);
  const bool line_end = b == 0x0A || b == 0x0D;
  const bool line_start = b == '$' || b == '>';
  if (!line_end) ++*nprintchar;
  if (line_end || line_start || *nprintchar > 75) {
    if (*nprintchar != 0) sink->line_break();
    *nprintchar = 0;
  }
  if (!line_end) sink->put(b < 0x20 ? static_cast<uint8_t>(0x40 + b) : b);
}
