#pragma once
// The serial devices of this machine, for rowaterm --list: the stable
// /dev/serial/by-id names, then the USB adapters and the built-in ports that
// have a UART, each marked when another program holds it.

#include <cstdio>

#include "serial/serial.h"

constexpr int kMaxListedDevices = 128;  // entries kept; more are left out

struct SERIAL_ENTRY {
  char path[kDevicePathSize];    // what to pass to --device=
  char target[kDevicePathSize];  // the device a by-id name points to; "" for the others
  bool in_use;                   // another program holds its lock
};

// Fills `out` (room for `max`) with the devices found under `root` (the
// file system root, "" for the real one; tests give a fake /dev, /sys, /proc
// and /run tree) and returns how many: the by-id names first, then ttyUSB*,
// ttyACM* and the ttyS* whose UART the kernel reports, each group in
// natural order (ttyS2 before ttyS10).
int list_serial_devices(const char* root, SERIAL_ENTRY* out, int max);

// Writes the list to `f`, one device a line ("... -> TARGET" for a by-id
// name, " (in use)" when held), or "no serial devices found".
void print_serial_devices(FILE* f, const char* root);
