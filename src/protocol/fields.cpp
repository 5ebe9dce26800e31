// Big-endian field encoding, written with shifts so the result does not
// depend on the host's byte order. Values pass bit for bit, NaNs included.

#include <cstring>

#include "protocol/build.h"
#include "protocol/unpack.h"

// Converts between host values and wire fields: four-byte reads and writes share one pair of shift
// helpers, and floating-point values travel through an integer of the same size. Nothing here
// checks a length, so the caller must have the field's 2, 4 or 8 bytes in place.
static uint32_t get_be32(const uint8_t* bp) {
  return (uint32_t{bp[0]} << 24) | (uint32_t{bp[1]} << 16) | (uint32_t{bp[2]} << 8) | uint32_t{bp[3]};
}

static void put_be32(uint32_t v, uint8_t* out) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

int16_t bGetShort(const uint8_t* bp) { return static_cast<int16_t>((uint16_t{bp[0]} << 8) | uint16_t{bp[1]}); }

int32_t bGetLong(const uint8_t* bp) { return static_cast<int32_t>(get_be32(bp)); }

uint32_t bGetULong(const uint8_t* bp) { return get_be32(bp); }

float bGetSingle(const uint8_t* bp) {
  const uint32_t bits = get_be32(bp);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double bGetDouble(const uint8_t* bp) {
  // The first half is widened before the shift, because shifting a 32-bit value by 32 is
  // undefined.
  const uint64_t bits = (uint64_t{get_be32(bp)} << 32) | get_be32(bp + 4);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void bPutShort(const void* in, uint8_t* out) {
  uint16_t v;
  // Copies exactly two bytes, so `in` may point to a signed or unsigned 16-bit value.
  std::memcpy(&v, in, sizeof v);
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
}

void bPutFloat(const float* in, uint8_t* out) {
  uint32_t bits;
  std::memcpy(&bits, in, sizeof bits);
  put_be32(bits, out);
}

void bPutULong(const void* in, uint8_t* out) {
  uint32_t v;
  // `in` must point to a 32-bit object; only half of a 64-bit one would be sent.
  std::memcpy(&v, in, sizeof v);
  put_be32(v, out);
}
