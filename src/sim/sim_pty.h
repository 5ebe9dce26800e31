#pragma once
// The simulated receiver on a pseudo-terminal: a background thread serves it
// on the master side, and any program opens the slave side as it would open
// a serial device.

#include <cstddef>

#include "sim/sim.h"
#include "sim/sim_server.h"

// Starts the receiver with `opt` on a new pseudo-terminal in raw mode, served
// by a background thread (sim_server.h), and writes the path of the slave
// side to `path` (`pathlen` bytes). Returns 0, or -1 with a one-line reason
// in `err` (`errlen` bytes) and nothing started. Stopped with sim_stop.
int sim_start_pty(const SIM_OPTIONS* opt, char* path, size_t pathlen, char* err, size_t errlen);
