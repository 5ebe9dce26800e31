/*
 * Splits the text at its commas and checks speed, data bits, parity and stop bits in that order,
 * so the reason given is that of the first wrong part. The output fields are written only after
 * the last check, which is what leaves them unchanged on a refusal.
 */
#include "serial/line_settings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The reason of a refusal, for a caller that wants it.
static void say(char* why, size_t n, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
static void say(char* why, size_t n, const char* fmt, ...) {
  if (!why || n == 0) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(why, n, fmt, ap);
  va_end(ap);
}

bool parse_line_settings(const char* text, PORT_DEF* out, char* why, size_t n) {
  char copy[64];
  const size_t len = std::strlen(text);
  // The length limit leaves room for the NUL in `copy`, and exactly three commas mean the split
  // below never sets a part to null.
  if (len >= sizeof copy || std::count(text, text + len, ',') != 3) {
    say(why, n, "give four parts, BAUD,DATA,PARITY,STOP, e.g. 9600,8,N,1");
    return false;
  }
  std::memcpy(copy, text, len + 1);
  const char* part[4];
  char* p = copy;
  for (int i = 0; i < 4; ++i) {
    part[i] = p;
    p = std::strchr(p, ',');
    if (p) *p++ = '\0';
  }
  int code = -1;
  for (int c = 0; c < kBaudCodes; ++c) {
    char speed[12];
    snprintf(speed, sizeof speed, "%ld", kBaudSpeeds[c]);
    // Compared as text, so "09600" or " 9600" is refused.
    if (std::strcmp(part[0], speed) == 0) code = c;
  }
  if (code < 0) {
    say(why, n, "speed '%s': give 75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 or 230400",
        part[0]);
    return false;
  }
  const char* data = part[1];
  if (!(data[0] >= '5' && data[0] <= '8' && data[1] == '\0')) {
    say(why, n, "data bits '%s': give 5, 6, 7 or 8", data);
    return false;
  }
  static constexpr char kParityLetters[] = "NOE";
  const char* parity = part[2];
  const char up = parity[0] >= 'a' && parity[0] <= 'z' ? static_cast<char>(parity[0] - 'a' + 'A') : parity[0];
  // strchr would also match the NUL that ends the letters, so an empty part is ruled out first.
  const char* letter = up != '\0' && parity[1] == '\0' ? std::strchr(kParityLetters, up) : nullptr;
  if (!letter) {
    say(why, n, "parity '%s': give N, O or E", parity);
    return false;
  }
  const char* stop = part[3];
  if (!((stop[0] == '1' || stop[0] == '2') && stop[1] == '\0')) {
    say(why, n, "stop bits '%s': give 1 or 2", stop);
    return false;
  }
  out->baud_code = static_cast<int16_t>(code);
  // Stored as an offset from 5: "8" gives 3.
  out->databits = static_cast<int16_t>(data[0] - '5');
  out->parity_code = kParityCodes[letter - kParityLetters];
  out->stopbits = static_cast<int16_t>(stop[0] - '1');
  return true;
}
