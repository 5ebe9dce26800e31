#pragma once
// The serial line as the units below program control use it: a byte from
// the line, a packet onto it, and one way to serve the line until something
// happens. Program control installs its line at start, which logs every
// byte received and counts every packet sent.

#include "protocol/packet.h"

struct LINE_IO {
  int (*getb)();                           // the next received byte 0..255, or -1
  int (*send_packet)(const ROWAPKT* cmd);  // 0 when sent, -1 when not
};

// Makes `io` the line of getb and send_packet (null: none, nothing is
// received or sent).
void install_line_io(const LINE_IO* io);

// The next received byte 0..255 (also written to an open log), or -1.
int getb();

// Sends `cmd` and counts it; while the device is not connected, or when it
// takes no bytes at all (a replay), nothing is sent and the result is -1,
// else 0.
int send_packet(const ROWAPKT* cmd);

// What one pass over the received bytes did.
enum LINE_PASS {
  LINE_EMPTIED,  // it handled everything received
  LINE_MORE,     // it stopped with bytes left to handle, or the wait is over
  LINE_HELD,     // the line is on hold and was not read
};

// One wait that serves the line; every function gets `ctx`.
struct LINE_WAIT {
  bool (*done)(void* ctx);            // the wait is over; asked before every pass
  LINE_PASS (*serve)(void* ctx);      // handles received bytes
  void (*about_to_block)(void* ctx);  // everything received is handled; the wait blocks next
  int (*timeout_ms)(void* ctx);       // how long it may block, -1 without limit
  void* ctx;
};

// Serves the line until `w` is done: a pass over the received bytes after
// another; once the ring is empty (or the line is on hold), a block until
// the device's wake-up (not on hold), a key, an interrupt or the time-out.
void serve_line_until(const LINE_WAIT* w);
