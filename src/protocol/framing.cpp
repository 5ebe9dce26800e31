// DLE framing in both directions. The state machine keeps no state outside
// the record it is given, so several records can be fed independently.

#include "protocol/format.h"
#include "protocol/parser.h"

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
