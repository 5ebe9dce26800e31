#pragma once
// The offline decoder's pipeline: the calling thread reads and frames the
// stream and writes the output in order, while worker threads turn batches
// of packets and raw bytes into text or JSON lines. The text is byte for
// byte what the single-threaded stream decoder writes.

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

enum PDUMP_FORMAT {
  PDUMP_TEXT,  // the report window's text
  PDUMP_JSON,  // one JSON object a line for each report and raw line
};

// Starts `workers` worker threads (-1: one a processor the process may run
// on, none when that is one; 0: none, the calling thread formats too) and
// makes `write_out` the function that receives the output in `format`, in
// order.
void pdump_start(int workers, void (*write_out)(const char* s, size_t n), PDUMP_FORMAT format = PDUMP_TEXT);

// Starts a new stream (a new file): framing state and raw-line count
// cleared. JSON objects of the stream name `file` (null: none); byte
// offsets go on counting from the stream before.
void pdump_new_stream(const char* file = nullptr);

// Frames `n` received bytes of the current stream.
void pdump_feed(const uint8_t* bytes, size_t n);

// Counts `n` bytes of the current stream left out (outside a time window),
// so JSON offsets go on pointing into the input; a GPS time report among
// them (`packet`, the packet they complete, or null) still sets the JSON
// objects' week and UTC offset.
void pdump_skip(size_t n, const ROWAPKT* packet);

// Writes out everything fed so far (before an error message, say).
void pdump_flush();

// Writes out the rest, ends the text with a line feed when its last line is
// not empty, and stops the workers.
void pdump_finish();
