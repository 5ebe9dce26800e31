#pragma once
// A receiver behind a raw TCP serial port server: the device path
// "tcp:HOST:PORT" (HOST a name, an IPv4 address or a bracketed IPv6 address)
// is a connection to that server. The line settings belong to the server;
// the port definition is not used.

#include "serial/serial.h"

constexpr int kTcpConnectTimeoutMs = 5000;  // longest a connection attempt may take

// Sets how long a connection attempt may take, kTcpConnectTimeoutMs until
// set; a test of the limit sets a short one rather than wait it out.
void tcp_set_connect_limit(int ms);

// The TCP device, to pass to serial_use_device.
const SERIAL_DEVICE* tcp_device();

// True when `path` names a TCP connection ("tcp:" and the rest).
bool tcp_is_device_path(const char* path);
