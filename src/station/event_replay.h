#pragma once
// The events of the earlier runs on the log directory, replayed from the
// log's tail at the start, so that a client that comes back after a
// restart with an id of the last run gets exactly the reports it missed.

#include "rawlog/stream_index.h"

// Bytes of the log's tail whose reports are replayed: no more than the
// event buffer holds as frames, which are longer than the bytes they come
// from. An eighth of them is tried first, which fills the buffer when the
// reports are as long again as JSON as a receiver's usual ones are.
constexpr unsigned long long kReplayBytes = 4ull << 20;
constexpr unsigned long long kReplayFirstBytes = kReplayBytes / 8;
// Bytes framed before those, for the framing and the time completion to be
// as they were then: enough for a few time reports at the fastest line.
constexpr unsigned long long kReplayMargin = 256ull << 10;

// Notes the report events of `tail` (station_log_tail of kReplayBytes +
// kReplayMargin) into the event buffer, emptied for them, through the
// stream's framing and events_note_report as the live stream does, with
// the ids they had; a read that fails leaves none. Every place of the
// earlier runs up to tail.end is known to the buffer after.
void events_replay(const STREAM_TAIL& tail);
