// The simulated receiver run to a file. Nothing sends commands, so the
// receiver's output depends only on the times of its own events: running
// them one after another, with no waiting, gives the bytes a live run
// would have given at the same clock.

#include "sim/sim_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/sim_server.h"

int sim_write_file(const SIM_OPTIONS* opt, uint64_t seconds, const char* path, char* err, size_t errlen) {
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::snprintf(err, errlen, "cannot write '%s': %s", path, std::strerror(errno));
    return -1;
  }
  errno = 0;
  SIM_OPTIONS o = *opt;
  sim_init(&o, sim_pick_start(&o));
  const uint64_t end_ms = seconds * 1000;
  static uint8_t out[1 << 16];
  bool ok = true;
  // The queue is drained after every event, as a listening peer drains it,
  // so that none of the receiver's packets is dropped for want of room.
  for (uint64_t t = 0; ok && t < end_ms; t = sim_next_event_ms()) {
    sim_advance(t);
    for (size_t n; ok && (n = sim_to_pc(out, sizeof out)) > 0;) ok = std::fwrite(out, 1, n, f) == n;
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::snprintf(err, errlen, "cannot write '%s': %s", path, std::strerror(errno ? errno : EIO));
    return -1;
  }
  return 0;
}
