#pragma once
// Decodes a received byte stream into the text the report window shows for
// it, through the console's own framing, dispatcher and line rules.

#include <cstdint>

#include "display/panel_text.h"
#include "protocol/packet.h"

// Starts a new stream: the framing state and the raw-line count are cleared
// (the dispatcher's table-heading run goes on).
void decoder_reset();

// Writes the text of the complete report `rpt` to `sink`, as the report
// window shows it; safe to call from several threads at once.
void decode_report(const ROWAPKT* rpt, const TEXT_SINK* sink);

// Feeds one received byte; a completed report or an echoed byte is written
// to `sink` as code page 437 text.
void decoder_feed(uint8_t b, const TEXT_SINK* sink);
