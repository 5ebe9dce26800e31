#pragma once
// How the terminal device turns a port definition into line attributes;
// kept apart so the composition can be checked without a device (a
// pseudo-terminal ignores the character size and parity enable bits).

#include <sys/stat.h>
#include <termios.h>

#include <cstddef>

#include "serial/serial.h"

// Replaces `t` by a raw line with the speed, character size, parity and stop
// bits of `pdef`, no flow control and modem status ignored, nothing of what
// `t` held kept; returns 0, or -1 with `t` unchanged for a speed or data bit
// code outside 0..9 and 0..3 or a parity code other than 0, 8, 24.
int tty_line_attrs(const PORT_DEF* pdef, termios* t);

// Writes the reason why `path` (whose status is `st`) could not be opened
// with `error` (EACCES or EPERM) into `err`: the group to join when the
// device's group may read and write it, else its owner, group and mode and
// that an administrator must grant access. Returns -1.
int tty_permission_hint(const char* path, int error, const struct stat* st, char* err, size_t errlen);
