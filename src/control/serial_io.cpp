// The two byte-level functions through which the program reads and writes
// the serial line; every received byte is logged when a log is open.

#include "control/serial_io.h"

#include "console/pc_port.h"
#include "protocol/build.h"
#include "rawlog/rawlog.h"
#include "serial/serial.h"

PACKET_COUNTS packet_counts;

static int logged_getb() {
  const int b = get_char(pdef.port);
  if (b >= 0) log_putb(static_cast<uint8_t>(b));
  return b;
}

int sendb(int outbyte) { return put_char(pdef.port, static_cast<uint8_t>(outbyte)); }

static int counted_send_packet(const ROWAPKT* cmd) {
  if (!serial_connected() || serial_not_sent_text()) return -1;
  send_cmd(cmd, sendb);
  ++packet_counts.sent;
  return 0;
}

const LINE_IO logged_line = {logged_getb, counted_send_packet};
