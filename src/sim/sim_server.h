#pragma once
// The simulated receiver served to one other end at a time by a background
// thread: the receiver runs on the clock, what the other end sends is fed
// in, what the receiver sends goes out, and while nobody is there the
// output is dropped, as bytes sent down an unplugged cable are. The ends
// (a pseudo-terminal, a TCP port) differ only in how a peer comes and goes.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sim/sim.h"

// How the server meets its other end.
struct SIM_LINK {
  // The descriptor to talk to the peer on, or -1 while there is none;
  // called on every turn of the server, so it also takes an arriving peer
  // and notices one that left.
  int (*peer)();
  // Forgets the peer after its descriptor reported the end of the
  // connection.
  void (*drop)();
  // Releases the end's descriptors once the server thread has stopped.
  void (*release)();
  // Becomes readable when a peer arrives; -1 when arrivals are only seen by
  // calling `peer` a few times a second.
  int arrival_fd;
  // The peer's descriptor is a socket, written with send().
  bool socket;
};

// Makes `opt` ready for a run that starts now: a seed of 0 is replaced by
// one drawn from the clock. Returns the Unix milliseconds the receiver's
// clock starts at: the options' fixed time, else the host's.
int64_t sim_pick_start(SIM_OPTIONS* opt);

// Starts the receiver with `opt` served on `link` (kept, not copied) by a
// background thread. Returns 0, or -1 with a one-line reason in `err` and
// nothing started (the link is released). A seed of 0 is replaced by one
// drawn from the clock.
int sim_serve(const SIM_OPTIONS* opt, const SIM_LINK* link, char* err, size_t errlen);

// True while a receiver is being served.
bool sim_serving();

// Appends every byte the receiver sends to a peer to `f` as it goes out
// (nullptr: none); the server writes and flushes it from its thread.
void sim_record(FILE* f);

// From now on the receiver's output is dropped, as while nobody listens,
// but the peer stays connected and can read what was sent; a graceful stop
// pauses like this first, so the other end loses nothing sent to it.
void sim_quiesce();

// Stops the thread and releases the link; does nothing when none runs.
void sim_stop();

// Returns true once a peer, after having come, has stayed away for the
// options' grace period.
bool sim_peer_gone();
