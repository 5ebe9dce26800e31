#pragma once
// The simulated receiver on a pseudo-terminal: a background thread serves it
// on the master side, and any program opens the slave side as it would open
// a serial device.

#include <cstddef>

#include "sim/sim.h"

// Starts the receiver with `opt` on a new pseudo-terminal in raw mode, served
// by a background thread (reports paced by the clock, never busy-waiting),
// and writes the path of the slave side to `path` (`pathlen` bytes). Returns
// 0, or -1 with a one-line reason in `err` (`errlen` bytes) and nothing
// started. A seed of 0 is replaced by one drawn from the clock.
int sim_start_pty(const SIM_OPTIONS* opt, char* path, size_t pathlen, char* err, size_t errlen);

// Stops the thread and closes the pseudo-terminal; does nothing when none runs.
void sim_stop();

// Returns true once the slave side, after having been opened, has stayed
// closed for the options' grace period.
bool sim_pty_peer_gone();
