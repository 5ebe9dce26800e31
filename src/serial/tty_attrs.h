#pragma once
// How the terminal device turns a port definition into line attributes;
// kept apart so the composition can be checked without a device (a
// pseudo-terminal ignores the character size and parity enable bits).

#include <termios.h>

#include "serial/serial.h"

// Turns `t` (the device's current attributes) into a raw line with the
// speed, character size, parity and stop bits of `pdef`, no flow control and
// modem status ignored; returns 0, or -1 with `t` unchanged for a speed or
// data bit code outside 0..9 and 0..3 or a parity code other than 0, 8, 24.
int tty_line_attrs(const PORT_DEF* pdef, termios* t);
