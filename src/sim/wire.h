#pragma once
// Field writers for the reports and data blocks the simulated receiver
// builds: each appends one big-endian field to the data of a packet record.
// A field that would not fit in the 256 data bytes is left out whole.

#include <cstdint>
#include <cstring>

#include "protocol/build.h"
#include "protocol/packet.h"

// Makes `p` an empty packet with id `code`.
inline void pkt_start(ROWAPKT* p, uint8_t code) {
  p->code = code;
  p->len = 0;
}

// Returns true when `n` more data bytes fit in `p`.
inline bool pkt_room(const ROWAPKT* p, int n) { return p->len + n <= kMaxPacketData; }

// Appends the byte `v` to `p`.
inline void put_u8(ROWAPKT* p, uint8_t v) {
  if (pkt_room(p, 1)) p->buf[p->len++] = v;
}

// Appends the 16-bit integer `v` to `p`.
inline void put_i16(ROWAPKT* p, int16_t v) {
  if (!pkt_room(p, 2)) return;
  bPutShort(&v, &p->buf[p->len]);
  p->len += 2;
}

// Appends the 32-bit integer `v` (signed values pass with the same bits) to `p`.
inline void put_u32(ROWAPKT* p, uint32_t v) {
  if (!pkt_room(p, 4)) return;
  bPutULong(&v, &p->buf[p->len]);
  p->len += 4;
}

// Appends the single `v` to `p`.
inline void put_f32(ROWAPKT* p, float v) {
  if (!pkt_room(p, 4)) return;
  bPutFloat(&v, &p->buf[p->len]);
  p->len += 4;
}

// Appends the double `v` to `p`, sign and exponent byte first.
inline void put_f64(ROWAPKT* p, double v) {
  if (!pkt_room(p, 8)) return;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(p, static_cast<uint32_t>(bits >> 32));
  put_u32(p, static_cast<uint32_t>(bits));
}

// Appends `n` bytes from `b` to `p`.
inline void put_bytes(ROWAPKT* p, const uint8_t* b, int n) {
  if (n < 0 || !pkt_room(p, n)) return;
  std::memcpy(&p->buf[p->len], b, static_cast<size_t>(n));
  p->len = static_cast<int16_t>(p->len + n);
}
