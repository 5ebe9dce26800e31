// The two byte-level functions through which the program reads and writes
// the serial line; every received byte is logged when a log is open.

#include <cerrno>
#include <cstdio>

#include "control/serial_io.h"

#include "console/pc_port.h"
#include "control/logging.h"
#include "protocol/build.h"
#include "serial/serial.h"

PACKET_COUNTS packet_counts;

static int logged_getb() {
  const int b = get_char(pdef.port);
  // Buffered: a system call only when the stream's buffer is full or the
  // wait loop writes the log out. Only the main flow uses the stream, so
  // the byte goes in without taking the stream's lock.
  if (b >= 0 && rowastream && putc_unlocked(b, rowastream) == EOF) log_write_failed(errno);
  return b;
}

int sendb(int outbyte) { return put_char(pdef.port, static_cast<uint8_t>(outbyte)); }

static int counted_send_packet(const ROWAPKT* cmd) {
  if (!serial_connected() || serial_not_sent_text()) return -1;
  send_cmd(cmd, sendb);
  ++packet_counts.sent;
  return 0;
}

const LINE_IO logged_line = {logged_getb, counted_send_packet, log_write_out};
