#include "tools/parallel_dump.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "display/panel_text.h"
#include "display/json_line.h"
#include "display/report_text.h"
#include "display/rpt_json.h"
#include "platform/cp437.h"
#include "protocol/unpack.h"
#include "tools/stream_decoder.h"

namespace {

// An event is a completed packet or a run of bytes outside packets; packet
// data and raw bytes live in the batch's input arena.
struct EVENT {
  bool is_packet;
  uint8_t code;
  int16_t len;      // packet data length, or raw byte count
  uint32_t offset;  // in the arena
  long long at;     // JSON: where the packet's DLE or the raw line starts in the input
};

constexpr size_t kArenaSize = 1 << 16;
constexpr int kMaxEvents = 4096;
constexpr size_t kOutSize = 1 << 20;
// Worst case of the text of one packet (a full report buffer, every byte a
// three-byte UTF-8 glyph, plus line feeds) and of one raw byte (a line feed
// and a glyph): a batch closes before its text could overflow.
constexpr size_t kPacketTextBound = 4 * kOutbufSize;
constexpr size_t kRawTextBound = 4;
// JSON holds a raw run as one event a line, and any event's object fits a
// JSON line.
constexpr size_t kJsonEventBound = kJsonLineSize;
// Raw text lines hold at most 76 characters.
constexpr int kRawLineMax = 128;
constexpr int kMaxWorkers = 16;
constexpr int kSlots = kMaxWorkers + 2;

enum SLOT_STATE { FREE, FILLING, READY, WORKING, DONE };

struct BATCH {
  SLOT_STATE state;
  long seq;
  // What the stream was like where the batch begins.
  uint8_t prev_code;  // id of the last packet before it (runs of table headings)
  int16_t nprintchar;
  GPS_CLOCK clock;   // JSON: the time reports before it
  const char* file;  // JSON: the stream's file name, or null
  // Input.
  EVENT events[kMaxEvents];
  int nevents;
  uint8_t arena[kArenaSize];
  size_t arena_len;
  size_t text_bound;
  // Output.
  char out[kOutSize];
  size_t out_len;
  bool leading_break;  // its first line break was held back: nothing preceded it in the batch
  bool wrote;
  bool line_has_text;
};

BATCH slots[kSlots];
std::mutex mu;
std::condition_variable work_cv, done_cv;
std::thread workers[kMaxWorkers];
int nworkers;
bool stopping;
void (*write_out)(const char*, size_t);
PDUMP_FORMAT format;

// Framing state, on the calling thread.
ROWAPKT rpt;
int16_t count;  // raw-line count as the stream goes
uint8_t last_code;
BATCH* filling;
long next_seq, next_write;
bool global_started, global_line_has_text;
// JSON framing state: input offset, start of the packet being framed, the
// time reports so far, the stream's name and the raw line being collected.
long long in_offset, packet_at;
GPS_CLOCK stream_clock;
const char* stream_file;
uint8_t raw_line[kRawLineMax];
int raw_line_len;
long long raw_line_at;

// What a worker writes into while it formats one batch.
thread_local BATCH* cur;

void w_break() {
  if (!cur->wrote) {
    cur->leading_break = true;
  } else if (cur->out_len < kOutSize) {
    cur->out[cur->out_len++] = '\n';
  }
  cur->wrote = true;
  cur->line_has_text = false;
}

void w_put(uint8_t c) {
  if (cur->out_len + 3 > kOutSize) return;
  if (c >= 0x20 && c < 0x7F) {
    cur->out[cur->out_len++] = static_cast<char>(c);
  } else {
    cur->out_len += static_cast<size_t>(cp437_to_utf8(c, cur->out + cur->out_len));
  }
  cur->wrote = true;
  cur->line_has_text = true;
}

// True when each of the eight bytes of `x` is printable ASCII, 0x20 to
// 0x7E. Per byte b, with its top bit clear: (b + 0x60) reaches bit 7 from
// b = 0x20 on, (b + 0x01) only for b = 0x7F; the sums stay inside the byte.
bool all_plain(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kTop = 0x8080808080808080ULL;
  const uint64_t low = x & kLow7;
  const uint64_t from_space = low + 0x6060606060606060ULL;
  const uint64_t is_del = low + 0x0101010101010101ULL;
  return (~x & from_space & ~is_del & kTop) == kTop;
}

void w_text(const char* s, size_t n) {
  if (n == 0 || cur->out_len + 3 * n > kOutSize) return;
  // Report text is nearly all ASCII, which UTF-8 keeps as it is.
  char* d = cur->out + cur->out_len;
  size_t i = 0;
  // Eight bytes at a time while all eight are printable ASCII (the room
  // check above leaves space for three bytes a glyph).
  for (uint64_t x; i + 8 <= n && (std::memcpy(&x, s + i, 8), all_plain(x)); i += 8) {
    std::memcpy(d, &x, 8);
    d += 8;
  }
  for (; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      *d++ = static_cast<char>(c);
    } else {
      d += cp437_to_utf8(c, d);
    }
  }
  cur->out_len = static_cast<size_t>(d - cur->out);
  cur->wrote = true;
  cur->line_has_text = true;
}

const TEXT_SINK worker_sink = {w_break, w_put, w_text};

void put_json(const JSON_LINE* line) {
  if (cur->out_len + line->len > kOutSize) return;
  std::memcpy(cur->out + cur->out_len, line->buf, line->len);
  cur->out_len += line->len;
}

void format_json_batch(BATCH* b) {
  cur = b;
  b->out_len = 0;
  b->leading_break = b->wrote = b->line_has_text = false;
  static thread_local JSON_LINE line;
  GPS_CLOCK batch_clock = b->clock;
  line.clock = &batch_clock;
  ROWAPKT p;
  for (int i = 0; i < b->nevents; ++i) {
    const EVENT& e = b->events[i];
    json_begin(&line);
    json_int(&line, "offset", e.at);
    if (b->file) json_utf8(&line, "file", b->file);
    if (e.is_packet) {
      p.code = e.code;
      p.len = e.len;
      p.status = PS_COMPLETE;
      std::memcpy(p.buf, b->arena + e.offset, static_cast<size_t>(e.len));
      // A time report's own time is completed from itself.
      gps_clock_update(&batch_clock, &p);
      rpt_json(&p, &line);
    } else {
      json_cp437(&line, "raw", b->arena + e.offset, static_cast<size_t>(e.len));
    }
    json_end(&line, e.at);
    put_json(&line);
  }
}

void format_batch(BATCH* b) {
  if (format == PDUMP_JSON) {
    format_json_batch(b);
    return;
  }
  cur = b;
  b->out_len = 0;
  b->leading_break = b->wrote = b->line_has_text = false;
  // Carry on the run of table headings from the report before the batch.
  char scratch[kOutbufSize];
  print_msg_table_header(b->prev_code, scratch, sizeof scratch, 0);
  int16_t nprint = b->nprintchar;
  ROWAPKT p;
  for (int i = 0; i < b->nevents; ++i) {
    const EVENT& e = b->events[i];
    if (e.is_packet) {
      p.code = e.code;
      p.len = e.len;
      p.status = PS_COMPLETE;
      std::memcpy(p.buf, b->arena + e.offset, static_cast<size_t>(e.len));
      decode_report(&p, &worker_sink);
      nprint = 0;
    } else {
      for (int k = 0; k < e.len; ++k) raw_text(b->arena[e.offset + k], &nprint, &worker_sink);
    }
  }
}

void worker_main() {
  for (;;) {
    BATCH* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu);
      work_cv.wait(lock, [&] {
        if (stopping) return true;
        for (BATCH& s : slots) {
          if (s.state == READY) return true;
        }
        return false;
      });
      for (BATCH& s : slots) {
        if (s.state == READY && (!b || s.seq < b->seq)) b = &s;
      }
      if (!b) return;
      b->state = WORKING;
    }
    format_batch(b);
    {
      std::lock_guard<std::mutex> lock(mu);
      b->state = DONE;
    }
    done_cv.notify_all();
  }
}

void write_batch(BATCH* b) {
  // A break held back at the start of a batch is a real one once anything
  // has been written before it.
  if (b->leading_break && global_started) write_out("\n", 1);
  if (b->out_len) write_out(b->out, b->out_len);
  if (b->wrote) {
    global_started = true;
    global_line_has_text = b->line_has_text;
  }
}

// Writes out finished batches in order; with `all`, waits for every batch.
void drain(bool all) {
  for (;;) {
    BATCH* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu);
      auto next_done = [&]() -> BATCH* {
        for (BATCH& s : slots) {
          if (s.state == DONE && s.seq == next_write) return &s;
        }
        return nullptr;
      };
      auto pending = [&] {
        for (BATCH& s : slots) {
          if (s.state == READY || s.state == WORKING || s.state == DONE) return true;
        }
        return false;
      };
      if (all) {
        done_cv.wait(lock, [&] { return next_done() || !pending(); });
      }
      b = next_done();
      if (!b) return;
    }
    write_batch(b);
    std::lock_guard<std::mutex> lock(mu);
    b->state = FREE;
    ++next_write;
  }
}

void submit() {
  if (!filling || filling->nevents == 0) return;
  if (nworkers == 0) {
    // One processor: the batch is formatted and written here, in order.
    format_batch(filling);
    write_batch(filling);
    filling->state = FREE;
    filling = nullptr;
    ++next_write;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    filling->state = READY;
  }
  filling = nullptr;
  work_cv.notify_one();
  drain(false);
}

BATCH* take_free_slot() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu);
      for (BATCH& s : slots) {
        if (s.state == FREE) {
          s.state = FILLING;
          return &s;
        }
      }
    }
    // Every slot is busy: wait for the next batch in order, and write it out.
    {
      std::unique_lock<std::mutex> lock(mu);
      done_cv.wait(lock, [] {
        for (BATCH& s : slots) {
          if (s.state == DONE && s.seq == next_write) return true;
        }
        return false;
      });
    }
    drain(false);
  }
}

// The batch that takes the next event, opened or renewed as room requires.
BATCH* room_for(size_t bytes, size_t text) {
  if (filling && (filling->nevents == kMaxEvents || filling->arena_len + bytes > kArenaSize ||
                  filling->text_bound + text > kOutSize)) {
    submit();
  }
  if (!filling) {
    filling = take_free_slot();
    filling->seq = next_seq++;
    filling->prev_code = last_code;
    filling->nprintchar = count;
    filling->clock = stream_clock;
    filling->file = stream_file;
    filling->nevents = 0;
    filling->arena_len = 0;
    filling->text_bound = 0;
  }
  return filling;
}

size_t event_bound(size_t text_bound) { return format == PDUMP_JSON ? kJsonEventBound : text_bound; }

void add_packet(const ROWAPKT* p) {
  BATCH* b = room_for(static_cast<size_t>(p->len), event_bound(kPacketTextBound));
  EVENT& e = b->events[b->nevents++];
  e = {true, p->code, p->len, static_cast<uint32_t>(b->arena_len), packet_at};
  std::memcpy(b->arena + b->arena_len, p->buf, static_cast<size_t>(p->len));
  b->arena_len += static_cast<size_t>(p->len);
  b->text_bound += event_bound(kPacketTextBound);
  last_code = p->code;
  count = 0;
  if (format == PDUMP_JSON) gps_clock_update(&stream_clock, p);
}

void discard(uint8_t) {}
void discard_break() {}
void discard_text(const char*, size_t) {}
// Follows the raw-line count on the framing thread, so every batch knows
// where its raw text starts on the line.
const TEXT_SINK count_only = {discard_break, discard, discard_text};

void add_raw(uint8_t byte) {
  BATCH* b = room_for(1, kRawTextBound);
  EVENT* last = b->nevents ? &b->events[b->nevents - 1] : nullptr;
  if (!last || last->is_packet || last->len == INT16_MAX) {
    last = &b->events[b->nevents++];
    *last = {false, 0, 0, static_cast<uint32_t>(b->arena_len), 0};
  }
  b->arena[b->arena_len++] = byte;
  ++last->len;
  b->text_bound += kRawTextBound;
  raw_text(byte, &count, &count_only);
}

// A finished raw line of JSON output becomes an event of its own.
void end_raw_line() {
  if (raw_line_len == 0) return;
  BATCH* b = room_for(static_cast<size_t>(raw_line_len), kJsonEventBound);
  EVENT& e = b->events[b->nevents++];
  e = {false, 0, static_cast<int16_t>(raw_line_len), static_cast<uint32_t>(b->arena_len), raw_line_at};
  std::memcpy(b->arena + b->arena_len, raw_line, static_cast<size_t>(raw_line_len));
  b->arena_len += static_cast<size_t>(raw_line_len);
  b->text_bound += kJsonEventBound;
  raw_line_len = 0;
}

// raw_text decides where the report window breaks raw lines and puts each
// byte at most once; JSON keeps the byte as received (raw_text shows a
// control byte as a letter), so the sink stores the byte being echoed.
uint8_t raw_byte;
void line_put(uint8_t) {
  if (raw_line_len == 0) raw_line_at = in_offset;
  if (raw_line_len < kRawLineMax) raw_line[raw_line_len++] = raw_byte;
}
void line_text(const char*, size_t) {}
const TEXT_SINK json_line_sink = {end_raw_line, line_put, line_text};

void feed_json(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i, ++in_offset) {
    const uint8_t before = rpt.status;
    rowa_input_proc(&rpt, bytes[i]);
    if (const int back = rowa_packet_began(before, &rpt, bytes[i]); back >= 0) packet_at = in_offset - back;
    if (rpt.status == PS_COMPLETE) {
      end_raw_line();
      add_packet(&rpt);
      rpt.status = PS_OUTSIDE;
    } else if (rpt.status == PS_OUTSIDE) {
      raw_byte = bytes[i];
      raw_text(bytes[i], &count, &json_line_sink);
    }
  }
}

// The processors this process may run on (taskset, cgroups), at least 1.
int usable_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

}  // namespace

void pdump_start(int n, void (*out)(const char*, size_t), PDUMP_FORMAT fmt) {
  write_out = out;
  format = fmt;
  in_offset = packet_at = 0;
  stream_clock = {};
  stream_file = nullptr;
  raw_line_len = 0;
  stopping = false;
  filling = nullptr;
  next_seq = next_write = 0;
  global_started = global_line_has_text = false;
  last_code = 0;
  for (BATCH& s : slots) s.state = FREE;
  // The framing thread mostly waits for the text, so one worker a processor
  // it may run on; on a single one, threads would only take turns with it.
  if (n < 0) n = usable_cpus();
  if (n == 1) n = 0;
  nworkers = n > kMaxWorkers ? kMaxWorkers : n;
  for (int i = 0; i < nworkers; ++i) {
    workers[i] = std::thread(worker_main);
  }
  pdump_new_stream();
}

void pdump_new_stream(const char* file) {
  // A batch never spans two streams, so the next one starts its raw text
  // with the count cleared.
  end_raw_line();
  submit();
  stream_file = file;
  std::memset(&rpt, 0, sizeof rpt);
  count = 0;
}

void pdump_feed(const uint8_t* bytes, size_t n) {
  if (format == PDUMP_JSON) {
    feed_json(bytes, n);
    return;
  }
  for (size_t i = 0; i < n;) {
    i += rowa_input_run(&rpt, bytes + i, n - i);
    if (rpt.status == PS_COMPLETE) {
      add_packet(&rpt);
      rpt.status = PS_OUTSIDE;
    } else if (rpt.status == PS_OUTSIDE) {
      add_raw(bytes[i - 1]);
    }
  }
}

void pdump_skip(size_t n, const ROWAPKT* packet) {
  if (format != PDUMP_JSON) return;
  end_raw_line();
  in_offset += static_cast<long long>(n);
  if (!packet || packet->code != 0x41) return;
  // A batch takes the clock where it begins: the next one begins here.
  submit();
  gps_clock_update(&stream_clock, packet);
}

void pdump_flush() {
  end_raw_line();
  submit();
  drain(true);
}

void pdump_finish() {
  pdump_flush();
  if (global_line_has_text) write_out("\n", 1);
  {
    std::lock_guard<std::mutex> lock(mu);
    stopping = true;
  }
  work_cv.notify_all();
  for (int i = 0; i < nworkers; ++i) workers[i].join();
}
