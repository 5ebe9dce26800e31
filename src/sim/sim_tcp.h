#pragma once
// The simulated receiver on a TCP port, as a raw serial port server would
// offer a receiver: one client at a time, every byte on the connection a
// byte of the serial line. A second client is refused by closing its
// connection at once.

#include <cstddef>

#include "sim/sim.h"
#include "sim/sim_server.h"

constexpr char kSimTcpDefaultHost[] = "127.0.0.1";

// Starts the receiver with `opt` listening on `host` (a name or a numeric
// address) and `port` (decimal; "0" picks a free one), served by a
// background thread (sim_server.h), and writes the device path a client
// opens, "tcp:ADDRESS:PORT" with the numeric address and the port actually
// bound, to `where` (`wherelen` bytes). Returns 0, or -1 with a one-line
// reason in `err` and nothing started. Stopped with sim_stop.
int sim_start_tcp(const SIM_OPTIONS* opt, const char* host, const char* port, char* where, size_t wherelen, char* err,
                  size_t errlen);
