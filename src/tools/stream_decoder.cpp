/*
 * Collects received bytes in one static packet and writes its text when it completes; bytes
 * outside packets go to raw_text. The packet and raw count are shared by all calls, so streams
 * cannot be interleaved.
 */
#include "tools/stream_decoder.h"

#include <cstring>

#include "display/report_text.h"
#include "protocol/unpack.h"

static ROWAPKT rpt;
static int16_t nprintchar;

void decode_report(const ROWAPKT* report, const TEXT_SINK* sink) {
  char text[kOutbufSize];
  text[0] = '\0';
  rpt_packet(report, text, text + sizeof text);
  panel_text(text, sink);
}

void decoder_reset() {
  std::memset(&rpt, 0, sizeof rpt);
  nprintchar = 0;
}

void decoder_feed(uint8_t b, const TEXT_SINK* sink) {
  rowa_input_proc(&rpt, b);
  if (rpt.status == PS_COMPLETE) {
    decode_report(&rpt, sink);
    nprintchar = 0;
    rpt.status = PS_OUTSIDE;
  } else if (rpt.status == PS_OUTSIDE) {
    raw_text(b, &nprintchar, sink);
  }
}
