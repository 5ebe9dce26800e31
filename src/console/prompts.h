#pragma once
// Parameter prompts: a line with simple editing, numbers parsed from it,
// choices cycled with the space bar, hexadecimal byte strings and yes/no
// answers. Every prompt reads its keys through the wait loop, so reports keep
// arriving while the user types, and writes in the current window. A prompt
// that was given up (an abort key, an empty line, nothing parsable) returns 0
// and raises the shared abort flag, which the caller tests with cmd_esc().

#include <cstdint>

// The abort flag: nonzero when the last prompt, or a dialog that set it, was
// aborted or gave no usable answer.
extern int16_t cmd_abort;

// The abort flag.
int cmd_esc();

// Sets the abort flag to `x`.
void set_cmd_esc(int x);

// 1 when `c` is an abort key (any code outside 0x20..0x7E except backspace
// and carriage return), else 0; the flag is set to the same value.
int esc_out(int c);

// Reads a line of at most `maxi` characters into `kbbuf` (room for `maxi` + 1
// bytes) and NUL-terminates it; returns its length, 0 for an empty or
// aborted line (flag set), and ends the line on screen.
int get_prompt_string(char* kbbuf, int maxi);

// Asks for a signed decimal integer; values beyond the 16-bit range are
// clamped to it.
int16_t ask_byte(const char* prompt);

// Asks for a decimal floating-point number (plain or exponent notation).
double ask_dbl(const char* prompt);

// Offers the non-empty texts of `code_txt[0..nopts-1]`, cycled with the space
// bar or picked by their index digit; returns the index chosen with carriage
// return.
int pick_one(const char* prompt, const char* const* code_txt, int nopts);

// Asks on the next line for up to 20 bytes in hexadecimal; stores at most
// `maxchar` of them in `h` and returns how many.
uint8_t ask_hex_string(const char* prompt, uint8_t* h, uint8_t maxchar);

// Asks " (Y/N) "; 1 for yes, 0 for no or an abort key; ends the line.
int ask_verify();

// As ask_verify, leaving the cursor after the answer.
int ask_verify_nocmdcrlf();
