// Writes a raw receiver stream of the given size to standard output, for
// benchmarks: a second of reports at a time (time, positions, velocities,
// signal levels, tracking status, a fix superpacket) and NMEA sentences in
// between, with values that change from second to second.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "protocol/build.h"

// Fills one packet record over and over with made-up fields and sends it through a byte sink that
// collects the output in this buffer. The append helpers write at the packet's current length and
// advance it, so each report must begin by resetting that length. The main loop builds one second
// at a time, then writes the buffer out and empties it.
static uint8_t out[1 << 16];
static size_t out_len;

static int put(int b) {
  if (out_len == sizeof out) {
    fwrite(out, 1, out_len, stdout);
    out_len = 0;
  }
  out[out_len++] = static_cast<uint8_t>(b);
  return 0;
}

static void put_float(ROWAPKT* p, float v) {
  bPutFloat(&v, p->buf + p->len);
  p->len += 4;
}

static void put_double(ROWAPKT* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The high word goes first, then the low one, 8 bytes in all.
  const uint32_t hi = static_cast<uint32_t>(bits >> 32), lo = static_cast<uint32_t>(bits);
  bPutULong(&hi, p->buf + p->len);
  bPutULong(&lo, p->buf + p->len + 4);
  p->len += 8;
}

static void put_short(ROWAPKT* p, int16_t v) {
  bPutShort(&v, p->buf + p->len);
  p->len += 2;
}

static void start(ROWAPKT* p, uint8_t code) {
  p->code = code;
  p->len = 0;
}

static void one_second(long sec) {
  ROWAPKT p{};
  const float tow = static_cast<float>(sec % 604800);
  start(&p, 0x41);
  put_float(&p, tow);
  put_short(&p, 2345);
  put_float(&p, 18.0f);
  send_cmd(&p, put);

  start(&p, 0x4A);
  put_float(&p, 0.8267f + sec * 1e-9f);
  put_float(&p, 0.1631f);
  put_float(&p, 312.5f + (sec % 7));
  put_float(&p, 12345.6f);
  put_float(&p, tow);
  send_cmd(&p, put);

  start(&p, 0x84);
  put_double(&p, 0.82670001 + sec * 1e-11);
  put_double(&p, 0.16310002);
  put_double(&p, 312.51);
  put_double(&p, 12345.6789);
  put_float(&p, tow);
  send_cmd(&p, put);

  start(&p, 0x56);
  for (float v : {0.01f, -0.02f, 0.003f, 0.0001f}) put_float(&p, v);
  put_float(&p, tow);
  send_cmd(&p, put);

  start(&p, 0x47);
  p.buf[p.len++] = 8;
  for (int sv = 1; sv <= 8; ++sv) {
    p.buf[p.len++] = static_cast<uint8_t>(sv * 3);
    // Runs from 35 to 46: for sec 100000 and sv 1, 100001 % 12 is 5, giving 40.
    put_float(&p, 35.0f + (sv + sec) % 12);
  }
  send_cmd(&p, put);

  for (int sv = 1; sv <= 8; ++sv) {
    start(&p, 0x5C);
    // The same numbers as in report 0x47, 3 to 24, so the two reports agree.
    p.buf[p.len++] = static_cast<uint8_t>(sv * 3);
    p.buf[p.len++] = static_cast<uint8_t>((sv - 1) << 3);
    p.buf[p.len++] = 1;
    p.buf[p.len++] = 1;
    put_float(&p, 40.0f + sv);
    put_float(&p, tow - 0.5f);
    put_float(&p, 0.5f + sv * 0.1f);
    put_float(&p, 1.2f * sv);
    p.buf[p.len++] = 0;
    p.buf[p.len++] = 0;
    p.buf[p.len++] = 0;
    p.buf[p.len++] = 0;
    send_cmd(&p, put);
  }

  char line[128];
  // Second 100000 prints as 034640: 27 hours wrap to 3.
  const int n =
      snprintf(line, sizeof line, "$GPGGA,%02ld%02ld%02ld.00,4722.1234,N,00820.5678,E,1,08,0.9,312.5,M,47.0,M,,*5B\r\n",
               (sec / 3600) % 24, (sec / 60) % 60, sec % 60);
  for (int i = 0; i < n; ++i) put(line[i]);
}

int main(int argc, char** argv) {
  const long long want = argc > 1 ? atoll(argv[1]) : 50LL * 1000 * 1000;
  long long written = 0;
  // Stops only between seconds, so the output can exceed the wanted size by part of a second; a
  // size of 0 writes nothing.
  for (long sec = 100000; written < want; ++sec) {
    one_second(sec);
    // Holds the second's whole size only because put did not flush during it.
    written += static_cast<long long>(out_len);
    fwrite(out, 1, out_len, stdout);
    out_len = 0;
  }
  return 0;
}
