// DLE framing in both directions. The state machine keeps no state outside
// the record it is given, so several records can be fed independently.

#include <cstring>

#include "protocol/build.h"
#include "protocol/unpack.h"

// Appends one data byte; a 257th byte drops the packet whole, so `buf` is
// never written past its end and an oversized packet is never reported.
static void store_byte(ROWAPKT* rpt, uint8_t b) {
  if (rpt->len >= kMaxPacketData) {
    rpt->status = PS_OUTSIDE;
    rpt->len = 0;
    return;
  }
  rpt->buf[rpt->len++] = b;
}

void rowa_input_proc(ROWAPKT* rpt, int inbyte) {
  if (inbyte & 0xFF00) return;
  const uint8_t b = static_cast<uint8_t>(inbyte & 0xFF);

  switch (rpt->status) {
    case PS_START_DLE:
      rpt->len = 0;
      if (b == DLE) return;  // a run of DLEs keeps waiting for the id
      if (b == ETX || b == 0x00) {
        rpt->status = PS_OUTSIDE;
        return;
      }
      rpt->code = b;
      rpt->status = PS_DATA;
      return;

    case PS_DATA:
      if (b == DLE) {
        rpt->status = PS_DATA_DLE;
        return;
      }
      store_byte(rpt, b);
      return;

    case PS_DATA_DLE:
      if (b == DLE) {
        rpt->status = PS_DATA;
        store_byte(rpt, DLE);
      } else if (b == ETX) {
        rpt->status = PS_COMPLETE;
      } else {
        // DLE + anything else inside a packet means the closing DLE ETX was
        // lost: the unfinished packet is abandoned and a new one begins.
        rpt->code = b;
        rpt->len = 0;
        rpt->status = PS_DATA;
      }
      return;

    default:  // PS_OUTSIDE, PS_COMPLETE and any unknown value
      rpt->len = 0;
      rpt->status = (b == DLE) ? PS_START_DLE : PS_OUTSIDE;
      return;
  }
}

size_t rowa_input_run(ROWAPKT* rpt, const uint8_t* in, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (rpt->status == PS_DATA) {
      // Data bytes up to the next DLE go in as one copy, as long as they fit.
      const void* dle = std::memchr(in + i, DLE, n - i);
      const size_t run = (dle ? static_cast<const uint8_t*>(dle) : in + n) - (in + i);
      if (rpt->len + run <= static_cast<size_t>(kMaxPacketData)) {
        std::memcpy(rpt->buf + rpt->len, in + i, run);
        rpt->len = static_cast<int16_t>(rpt->len + run);
        i += run;
        if (i == n) break;
      }
    }
    rowa_input_proc(rpt, in[i++]);
    if (rpt->status != PS_DATA && rpt->status != PS_DATA_DLE && rpt->status != PS_START_DLE) break;
  }
  return i;
}

int rowa_packet_began(uint8_t before, const ROWAPKT* rpt, uint8_t b) {
  if (rpt->status == PS_START_DLE) return 0;
  if (before == PS_DATA_DLE && rpt->status == PS_DATA && b != DLE) return 1;
  return -1;
}

void send_cmd(const ROWAPKT* cmd, int (*sendb)(int)) {
  sendb(DLE);
  sendb(cmd->code);  // the id is never stuffed
  for (int16_t i = 0; i < cmd->len; ++i) {
    if (cmd->buf[i] == DLE) sendb(DLE);
    sendb(cmd->buf[i]);
  }
  sendb(DLE);
  sendb(ETX);
}
