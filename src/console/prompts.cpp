#include "console/prompts.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/windows.h"
#include "console/key_wait.h"
#include "platform/screen.h"

int16_t cmd_abort = 0;

static constexpr int kBackspace = 0x08;
static constexpr int kReturn = 0x0D;
static constexpr int kNumberLine = 30;
static constexpr int kHexLine = 90;
static constexpr int kMaxHexFields = 20;

int cmd_esc() { return cmd_abort; }

void set_cmd_esc(int x) { cmd_abort = static_cast<int16_t>(x); }

int esc_out(int c) {
  const int abort_key = (c < 0x20 || c > 0x7E) && c != kBackspace && c != kReturn;
  set_cmd_esc(abort_key);
  return abort_key;
}

int get_prompt_string(char* kbbuf, int maxi) {
  int count = 0;
  while (count < maxi) {
    const int key = read_rpts_wait_for_kbhit();
    if (key == kBackspace) {
      // The cursor may step back into the prompt text; what it passes over
      // stays visible until typed over.
      scr_putch(kBackspace);
      if (count > 0) --count;
    } else if (key == kReturn) {
      break;
    } else if (esc_out(key)) {
      count = 0;
      break;
    } else {
      scr_putch(static_cast<uint8_t>(key));
      kbbuf[count++] = static_cast<char>(key);
    }
  }
  kbbuf[count] = '\0';
  show_crlf();
  set_cmd_esc(count == 0);
  return count;
}

// Reads the answer line of a numeric prompt; false when it was empty or
// aborted (the flag is then set).
static bool read_number_line(const char* prompt, char* line) {
  scr_clreol();
  scr_puts(prompt);
  return get_prompt_string(line, kNumberLine) > 0;
}

int16_t ask_byte(const char* prompt) {
  char line[kNumberLine + 1];
  if (!read_number_line(prompt, line)) return 0;
  char* end;
  const long v = std::strtol(line, &end, 10);
  set_cmd_esc(end == line);
  if (end == line) return 0;
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// The length of the number at the start of `s` in plain or exponent
// notation: optional sign, digits with an optional point (at least one
// digit), then optionally e or E with an optionally signed exponent. Other
// spellings (hexadecimal, inf, nan) are not numbers here, so a dialog's range
// check always sees a finite value.
static size_t decimal_prefix(const char* s) {
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (s[i] == '.') {
    ++i;
    while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (s[i] == 'e' || s[i] == 'E') {
    size_t j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      i = j;
    }
  }
  return i;
}

double ask_dbl(const char* prompt) {
  char line[kNumberLine + 1];
  if (!read_number_line(prompt, line)) return 0.0;
  const char* start = line;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  const size_t n = decimal_prefix(start);
  char number[kNumberLine + 1];
  std::memcpy(number, start, n);
  number[n] = '\0';
  const double v = n ? std::strtod(number, nullptr) : 0.0;
  // A number too large for a double counts as no number.
  const bool ok = n > 0 && std::isfinite(v);
  set_cmd_esc(!ok);
  return ok ? v : 0.0;
}

static bool offered(const char* const* code_txt, int nopts, int i) {
  return i >= 0 && i < nopts && code_txt[i][0] != '\0';
}

// The option at or after `current`, cyclically; -1 when every text is empty.
static int next_offered(const char* const* code_txt, int nopts, int current) {
  for (int tries = 0; tries < nopts; ++tries) {
    if (current >= nopts) current -= nopts;
    if (offered(code_txt, nopts, current)) return current;
    ++current;
  }
  return -1;
}

int pick_one(const char* prompt, const char* const* code_txt, int nopts) {
  set_cmd_esc(0);
  scr_printf("%s(<Space> cycle, <CR> select, ^Z abort)", prompt);
  const int first = read_rpts_wait_for_kbhit();
  scr_clreol();
  if (esc_out(first)) return 0;
  int current = offered(code_txt, nopts, first - '0') ? first - '0' : 0;
  scr_printf("\r%s                                      ", prompt);
  for (;;) {
    scr_printf("\r%s", prompt);
    current = next_offered(code_txt, nopts, current);
    if (current < 0) {
      // A table without any text offers nothing to choose.
      show_crlf();
      set_cmd_esc(1);
      return 0;
    }
    scr_highvideo();
    scr_printf("%s (%d)", code_txt[current], current);
    scr_lowvideo();
    scr_clreol();
    for (;;) {
      const int key = read_rpts_wait_for_kbhit();
      if (key == kReturn) {
        show_crlf();
        return current;
      }
      if (key == ' ') {
        ++current;
        break;
      }
      if (esc_out(key)) {
        show_crlf();
        return 0;
      }
      if (key >= '0' && key <= '9' && offered(code_txt, nopts, key - '0')) {
        current = key - '0';
        break;
      }
    }
  }
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint8_t ask_hex_string(const char* prompt, uint8_t* h, uint8_t maxchar) {
  scr_clreol();
  scr_puts(prompt);
  show_crlf();
  char line[kHexLine + 1];
  if (get_prompt_string(line, kHexLine) == 0) return 0;

  // Fields of one or two hex digits; blanks between them are skipped but
  // not needed, so "1234" is the two bytes 0x12 and 0x34.
  uint8_t values[kMaxHexFields];
  int fields = 0;
  const char* p = line;
  while (fields < kMaxHexFields) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const int hi = hex_digit(*p);
    if (hi < 0) break;
    int v = hi;
    ++p;
    if (const int lo = hex_digit(*p); lo >= 0) {
      v = v * 16 + lo;
      ++p;
    }
    values[fields++] = static_cast<uint8_t>(v);
  }
  if (fields == 0) {
    set_cmd_esc(1);
    return 0;
  }
  const int kept = fields < maxchar ? fields : maxchar;
  std::memcpy(h, values, static_cast<size_t>(kept));
  return static_cast<uint8_t>(kept);
}

int ask_verify_nocmdcrlf() {
  scr_puts(" (Y/N) ");
  const int key = read_rpts_wait_for_kbhit();
  if (esc_out(key)) return 0;
  const int yes = key == 'Y' || key == 'y';
  scr_puts(yes ? "YES" : "NO");
  return yes;
}

int ask_verify() {
  const int yes = ask_verify_nocmdcrlf();
  if (!cmd_esc()) show_crlf();
  return yes;
}
