#pragma once
// A serial device without hardware, for tests: it records every byte sent,
// can be told to refuse bytes or the open, and receives only what the test
// feeds in through serial_receive.

#include <cstdint>

#include "serial/serial.h"

constexpr int kLoopbackSentSize = 4096;  // bytes recorded; further bytes are refused

// The loopback device, to pass to serial_use_device.
const SERIAL_DEVICE* loopback_device();

// Copies up to `max` of the bytes sent since the last loopback_clear into
// `out`, oldest first; returns how many were copied.
int loopback_sent(uint8_t* out, int max);

// Forgets the bytes sent and ends every failure set with the calls below.
void loopback_clear();

// While `fail` is nonzero, write_byte refuses every byte.
void loopback_fail_writes(int fail);

// While `reason` is not null, open fails with "<path>: <reason>".
void loopback_fail_open(const char* reason);

// How many opens were refused since the program started.
int loopback_refused_opens();

// Nonzero while the device is open.
int loopback_is_open();

// The settings of the latest open, or nullptr before the first.
const PORT_DEF* loopback_settings();
