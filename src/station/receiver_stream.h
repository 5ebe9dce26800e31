#pragma once
// The receiver's byte stream in the station: every byte the driver received
// is counted, framed and handed, in order, to the stream's observers (the
// raw log, the consoles, the monitoring), and the commands of the consoles
// go out through here. The receiver's accepted port change is followed.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"
#include "serial/serial.h"

// Someone who takes the receiver's stream.
struct STREAM_OBSERVER {
  // Received bytes in order, cut after every complete packet; `first_start`
  // is the index of the first byte in `bytes` that begins a packet (or an
  // NMEA sentence), `n` when none does. `pos` is the stream position of
  // bytes[0]: its place in the stream of all runs on the log directory
  // (stream_start). Null: not wanted.
  void (*bytes)(const uint8_t* bytes, size_t n, size_t first_start, uint64_t pos);
  // A complete packet, right after its last byte went to `bytes`: its
  // first byte (the DLE that opened it) was at stream place `start_pos`,
  // its last just before `end_pos`.
  void (*packet)(const ROWAPKT* pkt, uint64_t start_pos, uint64_t end_pos);
  // Everything received so far has been handed over; a good moment to
  // write out what was gathered. Null: not wanted.
  void (*flush)();
};

constexpr int kStreamObserverMax = 8;
// How long after the receiver accepted a new port setting the station sets
// its own line to it, as the console does for its PC port.
constexpr uint32_t kPortFollowMs = 1000;
// How long the station waits for the receiver's answer to a port change
// before it gives up following it.
constexpr uint32_t kPortAnswerMs = 3000;

// Adds an observer, which the caller keeps; false when the table is full.
bool stream_observe(const STREAM_OBSERVER* observer);

// Opens the device with `pdef` (a copy is kept for reopening and for a port
// change), watches its wake-up in the service loop and adds the stream's
// clocks; the first byte received is stream place `from` (where the last
// run on the log ended). A device that cannot be opened is said once and
// tried again every half second until it opens.
void stream_start(const PORT_DEF* pdef, uint64_t from);

// Frames `n` bytes of an earlier run's stream, the first at place `pos`,
// for `observer` alone, as received bytes are framed; `fresh` (or bytes
// that do not follow the last ones given) begins the framing anew, as at
// the start of a run.
void stream_replay(const STREAM_OBSERVER* observer, const uint8_t* bytes, size_t n, uint64_t pos, bool fresh);

// Reads everything waiting in the driver's ring and hands it over.
void stream_drain();

// Sends one whole packet to the receiver; false when the device is gone
// or did not take it. A port setting (0xBC with its ten bytes) for port 1
// that the receiver then reports back as its own is followed.
bool stream_send_packet(const ROWAPKT* pkt);

// The place of the next byte in the stream: `from` of stream_start and
// the bytes received since.
uint64_t stream_position();

// The line settings in use (changed by a followed port change).
const PORT_DEF* stream_line();

// Closes the device; the observers are forgotten.
void stream_stop();
