#pragma once
// The offline decoder's pipeline: the calling thread reads and frames the
// stream and writes the text out in order, while worker threads turn
// batches of packets and raw bytes into text. The output is byte for byte
// what the single-threaded stream decoder writes.

#include <cstddef>
#include <cstdint>

// Starts the workers (0: one a processor) and
// makes `write_out` the function that receives the text, in order.
void pdump_start(int workers, void (*write_out)(const char* s, size_t n));

// Starts a new stream (a new file): framing state and raw-line count cleared.
void pdump_new_stream();

// Frames `n` received bytes of the current stream.
void pdump_feed(const uint8_t* bytes, size_t n);

// Writes out everything fed so far (before an error message, say).
void pdump_flush();

// Writes out the rest, ends the text with a line feed when its last line is
// not empty, and stops the workers.
void pdump_finish();
