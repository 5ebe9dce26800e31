#pragma once
// Consoles attached over TCP: each gets the receiver's stream from the start
// of the next packet after it connected, through a bounded queue of its own;
// what a read-write console sends is framed for that console alone and goes
// to the receiver a whole packet at a time. A console that falls too far
// behind is dropped, never waited for.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

constexpr int kConsolesDefault = 16;
constexpr int kConsolesMax = 32;
constexpr size_t kConsoleQueueDefault = 262144;
constexpr size_t kConsoleQueueMin = 1024;
constexpr size_t kConsoleQueueMax = 16777216;

enum class CONSOLE_ACCESS { kReadWrite, kReadOnly };

// How many consoles may be attached at once (1..kConsolesMax) and how many
// bytes each may fall behind (kConsoleQueueMin..kConsoleQueueMax) before it
// is dropped; set before the first console attaches, once the service loop
// is reset (it adds its clock).
void consoles_configure(int limit, size_t queue_bytes);

// Where a read-write console's complete packets go; returns false when the
// receiver did not take the packet.
void consoles_set_sender(bool (*send)(const ROWAPKT* pkt));

// Listens on `spec` ("[HOST:]PORT", host 127.0.0.1 when left out) for
// consoles of `access` and watches the socket in the service loop; writes
// the bound address ("HOST:PORT") to `where`. False with the reason in
// `err`.
bool consoles_listen(const char* spec, CONSOLE_ACCESS access, char* where, size_t wherelen, char* err, size_t errlen);

// The stream observer that queues the receiver's bytes for the consoles.
struct STREAM_OBSERVER;
const STREAM_OBSERVER* consoles_observer();

// Consoles attached now, and dropped for falling behind since the start.
int consoles_attached();
uint32_t consoles_dropped();

// Closes every console and listener.
void consoles_close_all();
