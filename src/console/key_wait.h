#pragma once
// The next key, the serial line served meanwhile: how the main loop, every
// prompt, menu and view waits for a key, so that reports keep arriving and
// being shown while the user types. Program control installs its wait loop
// at start; the units below it reach the loop only through here.

#include <cstdint>

// Makes `wait`, which serves the line until a key is pressed and returns
// that key, the wait loop of read_rpts_wait_for_kbhit (null: the front
// end's next key, the line not served); no scan code is pending afterwards.
void install_key_wait(int (*wait)());

// Services the serial line until a key is pressed, then returns the key
// 0..255 (an extended key arrives as 0, then its scan code).
int read_rpts_wait_for_kbhit();

// One key as read_key gives it.
struct KEY {
  uint8_t code;
  bool scan_code;  // the byte after an extended key's 0, no key of its own
};

// The next key through read_rpts_wait_for_kbhit, and whether it is an
// extended key's scan code: the byte after a 0 that read_key gave.
KEY read_key();
