#pragma once
// The station's events for Server-Sent Events clients: each received report
// as its JSON object, and the station's own link, log and console events,
// kept in a bounded buffer as ready SSE frames. An event's id is its place
// in the receiver stream: "P" for the report that ends at byte P, "P.N" for
// the Nth station event noted at that place, so ids only grow and a client
// that reconnects can be given exactly what it missed.

#include <cstddef>
#include <cstdint>

#include "monitor/text_out.h"
#include "protocol/packet.h"

// A place in the event sequence; events_key 0 is before every event.
using EVENT_KEY = unsigned long long;

// Sizes of the buffer: frames' bytes and number of events.
struct EVENT_LIMITS {
  size_t bytes;
  size_t events;
};
constexpr EVENT_LIMITS kEventLimits = {4u << 20, 16384};

// Empties the buffer and sets its size (at most kEventLimits); ids start
// again from the stream's beginning.
void events_reset(EVENT_LIMITS limits);

// Empties the buffer, keeping its size, for the events of an earlier run
// on the same log, which follow with their places; the time completion
// starts again from them. The stream places before `from` are gone, so a
// reader from one of them gets one "gap" of the bytes it missed, as for
// events that left the buffer.
void events_resume(unsigned long long from);

// Whether events have left the buffer for lack of room since it was last
// emptied.
bool events_overflowed();

// Ends the events of earlier runs at stream place `end`, where this run's
// stream begins: every place up to `end` is one the buffer knows (an
// earlier run's station events among them, which are not kept), and the
// station events this run notes at `end` come after the `end_events` that
// the last run noted there.
void events_resumed(unsigned long long end, unsigned end_events);

// How many station events were noted at stream place `pos` after its
// report (0 when the newest event is not at `pos`).
unsigned events_at(unsigned long long pos);

// Brings the time completion up to date with report `rpt` without adding
// an event, as events_note_report would.
void events_note_time(const ROWAPKT* rpt);

// Adds report `rpt`, whose last byte is byte `stream_end` of the receiver
// stream (counted from 1) and whose first is at `stream_start`, as an event
// "report": the object `rowadump --json` writes for it, "offset" the
// report's place in the stream.
void events_note_report(const ROWAPKT* rpt, unsigned long long stream_start, unsigned long long stream_end);

// Adds a station event of type `type` ("link", "log", "console") at stream
// place `stream_pos`: the object {"type":…,"event":`what`,"detail":`detail`}
// (`detail` may be null).
void events_note_station(const char* type, const char* what, const char* detail, unsigned long long stream_pos);

// The station events kept for a page opened now: the latest kRecentEvents.
constexpr int kRecentEvents = 64;

// Writes the kept station events, oldest first, as a JSON array of their
// objects, each with "t", the Unix time it was noted at.
void events_recent_json(TEXT_OUT* out);

// Sets what events_flush calls (may be null).
void events_on_add(void (*wake)(bool station));

// Calls the wake set by events_on_add when events were added since the
// last flush; the adding thread calls it once everything received so far
// has been noted, so the readers are woken once for a batch of events.
// `station` says whether station events were among them, which readers of
// kEventsStation alone wait for.
void events_flush();

// Parses an SSE id ("P" or "P.N") into its key; false when `id` is no id.
bool event_key_parse(const char* id, EVENT_KEY* key);

enum EVENT_READ { kEventsNone, kEventsCopied, kEventsGap };
// Which events a reader follows: all, or the station's own (no reports).
enum EVENT_KINDS { kEventsAll, kEventsStation };

// Copies whole frames of the events after `after` into `dst` (`cap`
// bytes), as many as fit, and moves `after` to the last one copied. When
// events after `after` have already left the buffer, writes one "gap" frame
// instead (saying from which id to which and how many stream bytes) and
// moves `after` to just before the oldest event kept. An `after` that is no
// place of this buffer's (an id beyond the place the stream of this run
// began, or one it never gave) is one "gap" frame of an unknown number of
// bytes too, and every event kept follows it. With kEventsStation the reports are
// passed over (`after` moves past them all the same).
EVENT_READ events_read(EVENT_KEY* after, char* dst, size_t cap, size_t* len, EVENT_KINDS kinds = kEventsAll);

// The key of the newest event, or 0.
EVENT_KEY events_newest();
