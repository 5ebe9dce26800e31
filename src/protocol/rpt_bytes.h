#pragma once
// Shared step of the unpackers whose fields are runs of plain bytes.

#include <cstdint>
#include <initializer_list>

#include "protocol/packet.h"

// Returns 1, writing nothing, unless `rpt` holds exactly `length` data bytes;
// otherwise copies the bytes from offset `first` on into `out` in order and
// returns 0.
inline int unpack_bytes(const ROWAPKT* rpt, int16_t length, int16_t first, std::initializer_list<uint8_t*> out) {
  if (rpt->len != length || first + static_cast<int>(out.size()) > length) return 1;
  const uint8_t* p = &rpt->buf[first];
  for (uint8_t* o : out) *o = *p++;
  return 0;
}
