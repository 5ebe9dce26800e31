#include "console/pc_port.h"

#include <cstdio>

#include "console/prompts.h"
#include "console/windows.h"
#include "display/text_tables.h"
#include "platform/screen.h"
#include "serial/tcp_device.h"

PORT_DEF pdef;
int16_t pc_baud_rate, pc_data_bits, pc_parity, pc_stop_bits;
int16_t pc_change_com;

void change_PC_serial_settings(int baud_code, int databits, int parity_code, int stopbits) {
  pc_baud_rate = static_cast<int16_t>(baud_code);
  pc_data_bits = static_cast<int16_t>(databits);
  pc_parity = static_cast<int16_t>(parity_code);
  pc_stop_bits = static_cast<int16_t>(stopbits);
  pc_change_com = 1;
}

void pc_port_reset() {
  pdef = PORT_DEF{};
  pc_change_com = 0;
  pc_baud_rate = pc_data_bits = pc_parity = pc_stop_bits = 0;
}

// Parity by parity code / 8: the UART's parity bits are 0 none, 8 odd,
// 24 even; code 16 is not offered.
static const char* const parity_dos[4] = {"NONE", "ODD ", "", "EVEN"};

// Shown for a code that lies past its table's end, so a port definition
// the dialog never produced is still shown without reading outside a table.
static const char kUnknownSetting[] = "?";

struct PORT_SETTING {
  int16_t baud_code, databits, parity_code, stopbits;
};

static const PORT_SETTING k4800_8none1 = {6, 3, 0, 0};
static const PORT_SETTING k9600_8odd1 = {7, 3, 8, 0};

static bool port_is(const PORT_DEF* pdef, const PORT_SETTING& s) {
  return pdef->baud_code == s.baud_code && pdef->databits == s.databits && pdef->parity_code == s.parity_code &&
         pdef->stopbits == s.stopbits;
}

static void store_setting(PORT_DEF* pdef, const PORT_SETTING& s) {
  pdef->baud_code = s.baud_code;
  pdef->databits = s.databits;
  pdef->parity_code = s.parity_code;
  pdef->stopbits = s.stopbits;
}

// Offers `s` as a one-answer shortcut unless the port already has it; true
// when it was taken.
static bool offer_shortcut(PORT_DEF* pdef, const PORT_SETTING& s, const char* question) {
  if (port_is(pdef, s)) return false;
  scr_puts(question);
  if (!ask_verify()) return false;
  store_setting(pdef, s);
  return true;
}

// The speed is shown as its figure, not by the dialog's table: a line set
// on the command line may run at a speed the dialog does not offer (75 to
// 2400, 57600 and up), and the current setting still names it. For the
// speeds offered the figure is the table's text.
static void show_setting(const char* fmt, const PORT_SETTING& s) {
  char speed[12];
  const long baud = baud_speed(s.baud_code);
  if (baud != 0) {
    snprintf(speed, sizeof speed, "%ld", baud);
  } else {
    snprintf(speed, sizeof speed, "%s", kUnknownSetting);
  }
  scr_printf(fmt, speed, table_text(databit_text_app, static_cast<unsigned>(s.databits), kUnknownSetting),
             table_text(parity_dos, static_cast<unsigned>(s.parity_code / 8), kUnknownSetting),
             table_text(stopbit_text, static_cast<unsigned>(s.stopbits), kUnknownSetting));
}

static int aborted() {
  show_crlf();
  scr_puts("-- aborted --");
  return 1;
}

int set_buf_serial_port(PORT_DEF* pdef) {
  set_cmd_esc(0);
  scr_puts("Change port parameters?");
  scr_clreol();
  if (!ask_verify()) return 1;

  if (offer_shortcut(pdef, k4800_8none1, "Set to 4800 8-none-1?")) return 0;
  if (cmd_esc()) return 1;
  if (offer_shortcut(pdef, k9600_8odd1, "Set to 9600 8-odd-1?")) return 0;
  if (cmd_esc()) return 1;

  set_cmd_esc(0);
  show_crlf();
  const PORT_SETTING current = {pdef->baud_code, pdef->databits, pdef->parity_code, pdef->stopbits};
  show_setting("Current serial I\\O setting: %s, %s-%s-%s", current);
  show_crlf();

  PORT_SETTING chosen{};
  chosen.baud_code = static_cast<int16_t>(pick_one("Baud rate: ", st_baud_text_app, 10));
  if (cmd_esc()) return aborted();
  chosen.databits = static_cast<int16_t>(pick_one("Data bits: ", databit_text_app, 4));
  if (cmd_esc()) return aborted();
  chosen.parity_code = static_cast<int16_t>(pick_one("Parity: ", parity_dos, 4) * 8);
  if (cmd_esc()) return aborted();
  chosen.stopbits = static_cast<int16_t>(pick_one("Stop bits: ", stopbit_text, 2));
  if (cmd_esc()) return aborted();

  show_setting("Set port to %s, %s-%s-%s?", chosen);
  if (!ask_verify_nocmdcrlf()) return aborted();

  // Confirmed settings are applied even when they equal the current ones:
  // the port is then opened afresh, which also brings back a device that
  // went away and returned.
  store_setting(pdef, chosen);
  return 0;
}

bool pc_port_set_on_server(const PORT_DEF* pdef) {
  const char* path = serial_device_path(pdef->port);
  if (!tcp_is_device_path(path)) return false;
  scr_printf("The line settings of %s are set on the server.", path);
  show_crlf();
  return true;
}
