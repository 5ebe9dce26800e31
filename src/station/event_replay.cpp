#include "station/event_replay.h"

#include "monitor/event_buffer.h"
#include "station/receiver_stream.h"
#include "station/station_log.h"

namespace {

// Reports that end after here are events; those before bring the time
// completion into step.
unsigned long long note_from;

void on_packet(const ROWAPKT* pkt, uint64_t start_pos, uint64_t end_pos) {
  if (end_pos > note_from) {
    events_note_report(pkt, start_pos, end_pos);
  } else {
    events_note_time(pkt);
  }
}

const STREAM_OBSERVER observer = {nullptr, on_packet, nullptr};

void take(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh) {
  stream_replay(&observer, bytes, n, pos, fresh);
}

// Replays the reports of the last `bytes` of `tail`, after the margin;
// false when the log gave less than it should.
bool replay_last(const STREAM_TAIL& tail, unsigned long long bytes) {
  const unsigned long long held = tail.end - tail.from;
  const unsigned long long read_from = held > bytes + kReplayMargin ? tail.end - bytes - kReplayMargin : tail.from;
  // Where a run began the framing is as fresh as it was then; elsewhere
  // the margin comes first.
  const unsigned long long framed = read_from == tail.from && tail.run_start ? read_from : read_from + kReplayMargin;
  const unsigned long long back = tail.end > bytes ? tail.end - bytes : 0;
  const unsigned long long window = back < framed ? framed : back;
  note_from = window < tail.end ? window : tail.end;
  events_resume(note_from);
  return station_log_replay(tail, read_from, take);
}

}  // namespace

void events_replay(const STREAM_TAIL& tail) {
  const unsigned long long held = tail.end - tail.from;
  const bool whole = held <= kReplayFirstBytes;
  // A buffer that the shorter tail does not fill takes the longer one.
  bool read = replay_last(tail, kReplayFirstBytes);
  if (read && !whole && !events_overflowed()) read = replay_last(tail, kReplayBytes);
  if (!read) events_resume(tail.end);
  events_resumed(tail.end, tail.end_events);
}
