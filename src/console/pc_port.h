#pragma once
// The PC serial port settings dialog: speed and character format of the PC's
// port, chosen from two common settings or one by one.

#include "serial/serial.h"

// Asks whether and how to change `pdef`'s speed, data bits, parity and stop
// bits (never its port number) and stores the answer there; returns 0 when
// it stored settings (a shortcut, or a confirmed choice, even one equal to
// the current settings), 1 after a no or an abort. The caller re-initialises
// the port on 0.
int set_buf_serial_port(PORT_DEF* pdef);

// True when the line settings of `pdef`'s port belong to a serial port
// server at the other end of a TCP connection, where they are set; it then
// says so in the current window. False, and nothing shown, for a local port.
bool pc_port_set_on_server(const PORT_DEF* pdef);
