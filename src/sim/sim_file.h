#pragma once
// The simulated receiver written to a file instead of a line: the bytes it
// would send in a given time, made as fast as the machine goes, for tests,
// demonstrations and analyses rehearsed on long logs.

#include <cstddef>
#include <cstdint>

#include "sim/sim.h"

// Runs the receiver with `opt` (a seed of 0 drawn from the clock, the clock
// started as sim_pick_start says) for its first `seconds` and writes to
// `path` every byte it sends in that time, byte for byte what a peer
// listening from the start would have read. Returns 0, or -1 with a
// one-line reason in `err` (the file may then hold a part).
int sim_write_file(const SIM_OPTIONS* opt, uint64_t seconds, const char* path, char* err, size_t errlen);
