/*
 * Checks the functions that move numbers between packet bytes and C++ types, high byte first.
 * Readers return a value from a byte pointer; writers take the value's address and a buffer, so
 * some checks write and then read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "protocol/build.h"
#include "protocol/unpack.h"

namespace {

TEST(Fields, Readers) {
  // The third value shows the byte order: 1 * 256 + 2 is 258, while swapped bytes would give 513.
  const uint8_t s1[] = {0x80, 0x00}, s2[] = {0x7F, 0xFF}, s3[] = {0x01, 0x02};
  EXPECT_EQ(bGetShort(s1), -32768);
  EXPECT_EQ(bGetShort(s2), 32767);
  EXPECT_EQ(bGetShort(s3), 258);

  const uint8_t l[] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(bGetLong(l), -2);
  EXPECT_EQ(bGetULong(l), 4294967294u);

  const uint8_t one[] = {0x3F, 0x80, 0, 0}, mone[] = {0xBF, 0x80, 0, 0};
  EXPECT_EQ(bGetSingle(one), 1.0f);
  EXPECT_EQ(bGetSingle(mone), -1.0f);

  const uint8_t d1[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bGetDouble(d1), 1.0);
  const uint8_t dz[] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bGetDouble(dz), 0.0);
  // Negative zero compares equal to 0.0, so only the sign bit proves it survived.
  EXPECT_TRUE(std::signbit(bGetDouble(dz)));
}

// A NaN equals nothing, itself included, so the bytes are compared.
TEST(Fields, NanPassesBitForBit) {
  const uint8_t qnan[] = {0x7F, 0xC0, 0x00, 0x01};
  float f = bGetSingle(qnan);
  EXPECT_TRUE(std::isnan(f));
  uint8_t back[4];
  bPutFloat(&f, back);
  EXPECT_EQ(0, std::memcmp(back, qnan, 4));
}

TEST(Fields, Writers) {
  uint8_t out[4];
  int16_t s = 1024;
  bPutShort(&s, out);
  EXPECT_EQ(out[0], 0x04);
  EXPECT_EQ(out[1], 0x00);
  s = -1;
  bPutShort(&s, out);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);

  float f = 0.0f;
  bPutFloat(&f, out);
  EXPECT_EQ(bGetULong(out), 0u);
  f = -1.0f;
  bPutFloat(&f, out);
  const uint8_t mone[] = {0xBF, 0x80, 0, 0};
  EXPECT_EQ(0, std::memcmp(out, mone, 4));

  uint32_t u = 0x01020304u;
  bPutULong(&u, out);
  const uint8_t be[] = {1, 2, 3, 4};
  EXPECT_EQ(0, std::memcmp(out, be, 4));
  int32_t l = -2;
  bPutULong(&l, out);
  EXPECT_EQ(bGetLong(out), -2);
}

}  // namespace
