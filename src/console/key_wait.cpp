#include "console/key_wait.h"

#include "platform/frontend.h"

static int (*key_wait)() = nullptr;
static bool scan_code_next = false;

void install_key_wait(int (*wait)()) {
  key_wait = wait;
  scan_code_next = false;
}

int read_rpts_wait_for_kbhit() { return key_wait ? key_wait() : frontend()->getkey(); }

KEY read_key() {
  const KEY key = {static_cast<uint8_t>(read_rpts_wait_for_kbhit()), scan_code_next};
  // The byte after an extended key's 0 is its scan code (83, 'S', for
  // Delete), and a 0 that is a scan code starts nothing.
  scan_code_next = key.code == 0 && !key.scan_code;
  return key;
}
