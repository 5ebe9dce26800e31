#include "station/receiver_stream.h"

#include <cstring>

#include "platform/clock.h"
#include "protocol/build.h"
#include "protocol/unpack.h"
#include "station/say.h"
#include "station/service_loop.h"

// Bytes taken from the ring between two hand-overs to the observers.
constexpr size_t kChunkBytes = 4096;
constexpr uint8_t kPortCfgCode = 0xBC;
constexpr int16_t kPortCfgLen = 10;
// Port number, the two speeds, data bits, parity and stop bits: the part
// of a port setting that the line follows.
constexpr size_t kPortLineBytes = 6;

static const STREAM_OBSERVER* observers[kStreamObserverMax];
static int nobservers = 0;
static PORT_DEF line;
static int watched_wake_fd = -1;
// The framing of received bytes: the packet being put together and the
// place of its first byte, which may have come in an earlier read.
struct FRAMING {
  ROWAPKT rpt;
  uint64_t packet_start;
};
static FRAMING framing;
static uint64_t position = 0;
static uint32_t losses_told = 0, returns_told = 0;
constexpr uint32_t kOpenRetryMs = 500;
static bool waiting_for_open = false;
static uint32_t open_tried_ms = 0;

// A port change sent for port 1, waiting for the receiver's answer, and
// then for the moment the station follows it.
enum class FOLLOW { kNone, kAnswer, kSwitch };
static FOLLOW follow = FOLLOW::kNone;
static uint32_t follow_since_ms = 0;
static uint8_t follow_cfg[kPortCfgLen];

bool stream_observe(const STREAM_OBSERVER* observer) {
  if (nobservers >= kStreamObserverMax) return false;
  observers[nobservers++] = observer;
  return true;
}

uint64_t stream_position() { return position; }
const PORT_DEF* stream_line() { return &line; }

static void hand_over(const uint8_t* bytes, size_t n, size_t first_start) {
  for (int i = 0; i < nobservers; ++i)
    if (observers[i]->bytes) observers[i]->bytes(bytes, n, first_start, position);
  position += n;
}

// Whether the receiver's report `pkt` confirms the port change sent.
static bool confirms_follow(const ROWAPKT* pkt) {
  return follow == FOLLOW::kAnswer && pkt->code == kPortCfgCode && pkt->len == kPortCfgLen &&
         std::memcmp(pkt->buf, follow_cfg, kPortLineBytes) == 0;
}

static void on_packet(const ROWAPKT* pkt, uint64_t start_pos) {
  if (confirms_follow(pkt)) {
    follow = FOLLOW::kSwitch;
    follow_since_ms = clock_ms();
  }
  for (int i = 0; i < nobservers; ++i)
    if (observers[i]->packet) observers[i]->packet(pkt, start_pos, position);
}

// Where framed bytes go: the bytes cut after each packet, and the packet
// with the place it began at.
struct FRAME_SINK {
  void (*bytes)(const uint8_t* bytes, size_t n, size_t first_start);
  void (*packet)(const ROWAPKT* pkt, uint64_t start_pos);
};

static const FRAME_SINK live_sink = {hand_over, on_packet};

// Frames one chunk, whose first byte is stream place `pos`, byte by byte
// with the framing state `f`: the sink gets it cut after each complete
// packet, so a report's consequences (an hourly file switch) fall exactly
// between its last byte and the next one.
static void frame_chunk(FRAMING* f, const uint8_t* chunk, size_t n, uint64_t pos, const FRAME_SINK& sink) {
  ROWAPKT* parser = &f->rpt;
  size_t seg = 0;
  size_t first_start = n;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = chunk[i];
    const uint8_t before = parser->status;
    const bool outside = before != PS_START_DLE && before != PS_DATA && before != PS_DATA_DLE;
    // A DLE outside a packet is where the framing begins one; '$' there
    // begins an NMEA sentence, so a receiver that speaks only NMEA still
    // has places where a console may begin.
    if (outside && (b == DLE || b == '$') && first_start == n) first_start = i;
    rowa_input_proc(parser, b);
    if (const int back = rowa_packet_began(before, parser, b); back >= 0) f->packet_start = pos + i - back;
    if (parser->status != PS_COMPLETE) continue;
    sink.bytes(chunk + seg, i + 1 - seg, first_start == n ? i + 1 - seg : first_start - seg);
    seg = i + 1;
    first_start = n;
    sink.packet(parser, f->packet_start);
    parser->status = PS_OUTSIDE;
  }
  if (n > seg) sink.bytes(chunk + seg, n - seg, first_start == n ? n - seg : first_start - seg);
}

// The framing of an earlier run's bytes, for one observer.
static const STREAM_OBSERVER* replay_observer;
static FRAMING replay_framing;
static uint64_t replay_pos;

static void replay_bytes(const uint8_t* bytes, size_t n, size_t first_start) {
  if (replay_observer->bytes) replay_observer->bytes(bytes, n, first_start, replay_pos);
  replay_pos += n;
}

static void replay_packet(const ROWAPKT* pkt, uint64_t start_pos) {
  if (replay_observer->packet) replay_observer->packet(pkt, start_pos, replay_pos);
}

static const FRAME_SINK replay_sink = {replay_bytes, replay_packet};

void stream_replay(const STREAM_OBSERVER* observer, const uint8_t* bytes, size_t n, uint64_t pos, bool fresh) {
  // Bytes that do not follow the last ones cannot continue its packet.
  if (fresh || observer != replay_observer || pos != replay_pos) replay_framing = {};
  replay_observer = observer;
  replay_pos = pos;
  frame_chunk(&replay_framing, bytes, n, pos, replay_sink);
}

static void tell_link_changes() {
  const uint32_t losses = serial_loss_count();
  const uint32_t returns = serial_back_count();
  while (losses_told != losses || returns_told != returns) {
    // Told in the order they happened: a loss, then a return, and so on.
    if (losses_told == returns_told) {
      say(SAY_LEVEL::kWarning, "device %s lost; opening it again every half second", serial_device_label(line.port));
      ++losses_told;
    } else {
      say(SAY_LEVEL::kInfo, "device %s is back", serial_device_label(line.port));
      ++returns_told;
    }
  }
}

void stream_drain() {
  uint8_t chunk[kChunkBytes];
  for (;;) {
    serial_clear_wake();
    size_t n = 0;
    for (int c; n < kChunkBytes && (c = get_char(line.port)) >= 0;) chunk[n++] = static_cast<uint8_t>(c);
    frame_chunk(&framing, chunk, n, position, live_sink);
    if (n < kChunkBytes) break;
  }
  tell_link_changes();
  for (int i = 0; i < nobservers; ++i)
    if (observers[i]->flush) observers[i]->flush();
}

static void on_wake(int, short, void*) { stream_drain(); }

static void watch_device() {
  if (watched_wake_fd >= 0) loop_unwatch(watched_wake_fd);
  watched_wake_fd = serial_wake_fd();
  loop_watch(watched_wake_fd, POLLIN, on_wake, nullptr);
}

// Opens the line with its settings. A device that cannot be opened at all
// (not there yet, refused) is tried again every kOpenRetryMs, as the driver
// does for one that went away, and said once until it opens.
static void open_line() {
  SIO_ERROR error;
  open_tried_ms = clock_ms();
  if (initsio(&line, &error)) {
    if (waiting_for_open) say(SAY_LEVEL::kInfo, "device %s is open", serial_device_label(line.port));
    waiting_for_open = false;
    losses_told = serial_loss_count();
    returns_told = serial_back_count();
    watch_device();
    return;
  }
  if (!waiting_for_open)
    say(SAY_LEVEL::kError, "%s; trying again every half second", error.detail[0] ? error.detail : error.message);
  waiting_for_open = true;
}

static int sendb(int b) { return put_char(line.port, static_cast<uint8_t>(b)); }

bool stream_send_packet(const ROWAPKT* pkt) {
  if (!serial_connected()) return false;
  send_cmd(pkt, sendb);
  if (pkt->code == kPortCfgCode && pkt->len == kPortCfgLen && pkt->buf[0] == 0) {
    std::memcpy(follow_cfg, pkt->buf, sizeof follow_cfg);
    follow = FOLLOW::kAnswer;
    follow_since_ms = clock_ms();
  }
  return true;
}

// Receiver port codes (0xBC: speed index, data bits, parity, stop bits) to
// the driver's. The receiver's speed indexes 0..9 are the driver's baud
// codes; any other is not followed.
static bool line_of_port_cfg(const uint8_t* cfg, PORT_DEF* out) {
  if (cfg[1] > 9 || cfg[1] != cfg[2] || cfg[3] > 3 || cfg[4] > 2 || cfg[5] > 1) return false;
  *out = line;
  out->baud_code = cfg[1];
  out->databits = cfg[3];
  out->parity_code = kParityCodes[cfg[4]];
  out->stopbits = cfg[5];
  return true;
}

static void switch_line() {
  follow = FOLLOW::kNone;
  PORT_DEF next;
  if (!line_of_port_cfg(follow_cfg, &next)) {
    say(SAY_LEVEL::kWarning, "the receiver took port settings the station cannot set; its line stays as it is");
    return;
  }
  // Whatever waits in the ring was received at the old settings and is
  // handed over before the driver empties it.
  stream_drain();
  line = next;
  open_line();
  say(SAY_LEVEL::kInfo, "following the receiver's port change: %ld baud, %d data bits, parity code %d, %d stop bits",
      baud_speed(line.baud_code), line.databits + 5, line.parity_code, line.stopbits + 1);
}

static int follow_wait_ms(uint32_t now) {
  if (follow == FOLLOW::kNone) return -1;
  return loop_due_in_ms(now, follow_since_ms, follow == FOLLOW::kAnswer ? kPortAnswerMs : kPortFollowMs);
}

static void follow_tick(uint32_t) {
  if (follow == FOLLOW::kAnswer) {
    follow = FOLLOW::kNone;
    say(SAY_LEVEL::kWarning, "the receiver did not confirm the port change sent to it; the line stays as it is");
    return;
  }
  switch_line();
}

static const LOOP_CLOCK follow_clock = {follow_wait_ms, follow_tick};

static int open_wait_ms(uint32_t now) {
  return waiting_for_open ? loop_due_in_ms(now, open_tried_ms, kOpenRetryMs) : -1;
}

static void open_tick(uint32_t) { open_line(); }

static const LOOP_CLOCK open_clock = {open_wait_ms, open_tick};

void stream_start(const PORT_DEF* pdef, uint64_t from) {
  line = *pdef;
  framing = {};
  position = from;
  follow = FOLLOW::kNone;
  waiting_for_open = false;
  losses_told = serial_loss_count();
  returns_told = serial_back_count();
  loop_add_clock(&follow_clock);
  loop_add_clock(&open_clock);
  open_line();
}

void stream_stop() {
  if (watched_wake_fd >= 0) loop_unwatch(watched_wake_fd);
  watched_wake_fd = -1;
  // What arrived up to now still reaches the observers.
  stream_drain();
  closeserial();
  nobservers = 0;
}
