// The keystroke dispatcher: every key opens a fresh command window, ends a
// repeat query and clears the reply counters before it is carried out.

#include <cstring>

#include "console/rowa_utl.h"
#include "control/rowaterm.h"
#include "platform/screen.h"

static void show_exit_prompt() {
  scr_highvideo();
  show_crlf();
  show_crlf();
  scr_puts("******** Press ESC to exit program; or press any other key to continue *********");
  show_crlf();
  show_crlf();
  scr_normvideo();
}

void change_PC_serial_settings(int baud_code, int databits, int parity_code, int stopbits) {
  pc_baud_rate = static_cast<int16_t>(baud_code);
  pc_data_bits = static_cast<int16_t>(databits);
  pc_parity = static_cast<int16_t>(parity_code);
  pc_stop_bits = static_cast<int16_t>(stopbits);
  pc_change_com = 1;
}

void do_command(uint8_t kbch) {
  repeat_report_code = 0;
  std::memset(reply, 0, sizeof reply);
  new_cmd_window();

  // Carriage return only opens the fresh command window; the receiver
  // commands are looked up in the keystroke tables.
  if (kbch == 0x1B) show_exit_prompt();

  switch_window(0);
}
