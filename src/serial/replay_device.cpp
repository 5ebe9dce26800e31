// The replay device. A timer thread reads the log and hands it to the ring
// in pieces: a piece that ends with a time-bearing report (0x41, 0x4A of 20
// bytes, 0x84, 0x8F-20) is due when the program's clock has gone as far
// past the first such report as the report's GPS time, divided by the
// speed; other bytes go at the line speed times the speed. The program's
// clock is the one tests can set, so a replay runs headless on a fake clock.

#include "serial/replay_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/fd_holder.h"
#include "platform/log_reader.h"
#include "protocol/unpack.h"
#include "serial/fd_device.h"

namespace {

constexpr char kNotSent[] = "-- replay: not sent --";
constexpr char kEndOfReplay[] = "End of replay";
constexpr double kMinSpeed = 0.01, kMaxSpeed = 10000.0;
constexpr double kWeekSeconds = 604800.0;
// A jump forward by more than this in the log's times is a gap between two
// recordings, played without the wait.
constexpr double kMaxGapSeconds = 3600.0;
// A time more than this behind the last is the start of another recording
// (a receiver started again, a log appended to); the log's clock goes on
// from it. A fix a little older than the time report before it is not.
constexpr double kMaxBehindSeconds = 10.0;
// Bytes between time reports go in pieces this large, so text paced by the
// line speed flows instead of coming in bursts.
constexpr int kLinePiece = 64;
// A time-bearing report is at most a packet's worth of bytes, DLE-stuffed.
constexpr int kPieceSize = 2 * kMaxPacketData + 8 + kLinePiece;
// Longest the timer sleeps before it looks at the clock again, which a test
// may have moved on.
constexpr int kLookAgainMs = 20;
constexpr int kLineBaud = 9600;
// With follow on, how often the end of the log is looked at for more, as
// tail -f does.
constexpr int kFollowLookMs = 100;

double speed = 1.0;  // set before the device opens
bool follow = false;  // at the end of the log, wait for it to grow
char path_shown[kDevicePathSize];
LOG_READER log;
bool open_now;
long long file_size;
std::atomic<long long> delivered{0};
// How much of a compressed file the decompression has taken in: its
// stream's length is not known before the end.
std::atomic<long long> taken_in{0};
int stop_pipe[2] = {-1, -1};
std::thread timer;
// Where the last replay of `path_shown` stopped, so that reopening the port
// (a port dialog) goes on from there instead of starting over.
long long resume_at;
double ms_per_byte;  // at the line speed

// The GPS time of week of a time-bearing report, or -1.
double report_time(const ROWAPKT* p) {
  float f1, f2;
  int16_t week;
  double d[4];
  if (p->code == 0x41 && rpt_0x41(p, &f1, &f2, &week) == 0) return f1;
  float lat, lon, alt, bias, tof;
  if (p->code == 0x4A && rpt_0x4A(p, &lat, &lon, &alt, &bias, &tof) == 0) return tof;
  if (p->code == 0x84 && rpt_0x84(p, &d[0], &d[1], &d[2], &d[3], &tof) == 0) return tof;
  if (p->code == 0x8F && p->len > 0 && p->buf[0] == 0x20) {
    uint8_t sub, info, nsvs, prn[8];
    double lla[3], vel[3], t;
    int16_t iodc[8], datum;
    if (rpt_0x8F20(p, &sub, &info, &lla[0], &lla[1], &lla[2], vel, &t, &week, &nsvs, prn, iodc, &datum) == 0) return t;
  }
  return -1.0;
}

// The log's clock mapped onto the program's: when each piece is due.
struct PACER {
  uint32_t start_ms;  // the program's clock when the replay began
  double due_ms;      // due time of the last piece, ms after start_ms
  double time_ms;     // due time of the last time report by the log's clock
  bool anchored;      // a time report has been seen
  double last_time;   // its GPS time, unwrapped across week rollovers
  double week_base;   // seconds added to times of week after a rollover
};

double line_due(PACER* p, int bytes) {
  if (speed != kReplayAsFastAsPossible) p->due_ms += bytes * ms_per_byte / speed;
  return p->due_ms;
}

double time_due(PACER* p, double tow) {
  double t = tow + p->week_base;
  if (p->anchored && t < p->last_time - kWeekSeconds / 2) {
    p->week_base += kWeekSeconds;
    t += kWeekSeconds;
  }
  if (!p->anchored) {
    p->anchored = true;
    p->last_time = t;
    p->time_ms = p->due_ms;
    return p->due_ms;
  }
  // Times a little behind the last (a fix older than the time report) do
  // not move the clock back; a long jump forward is not waited for.
  const double dt = t - p->last_time;
  if (dt > 0 && dt <= kMaxGapSeconds && speed != kReplayAsFastAsPossible) p->time_ms += dt * 1000.0 / speed;
  if (dt > 0 || dt < -kMaxBehindSeconds) p->last_time = t;
  // The bytes since the last time report went out at the line speed during
  // the same seconds, so they do not add to the log's clock; only more of
  // them than the line carries in that time holds the report back.
  if (p->time_ms > p->due_ms) p->due_ms = p->time_ms;
  return p->due_ms;
}

// Waits until the piece due at `due_ms` may go; false when the replay is
// to stop.
bool wait_until(const PACER& p, double due_ms) {
  for (;;) {
    const double now = static_cast<uint32_t>(clock_ms() - p.start_ms);
    if (now >= due_ms) return true;
    const double left = due_ms - now;
    pollfd f = {stop_pipe[0], POLLIN, 0};
    const int r = poll(&f, 1, left < kLookAgainMs ? static_cast<int>(std::ceil(left)) : kLookAgainMs);
    if (r > 0) return false;
  }
}

// At the end of a log that is followed: waits a while for the writer; false
// when the replay is to stop.
bool wait_for_more() {
  pollfd f = {stop_pipe[0], POLLIN, 0};
  return poll(&f, 1, kFollowLookMs) == 0;
}

// Hands `n` bytes to the ring as room frees; false when the replay is to stop.
bool deliver(const uint8_t* bytes, int n) {
  while (n > 0) {
    const int took = serial_receive(bytes, n);
    bytes += took;
    n -= took;
    delivered.fetch_add(took, std::memory_order_relaxed);
    if (n > 0 && !serial_wait_for_room(stop_pipe[0])) return false;
  }
  return true;
}

void replay_main() {
  PACER pacer = {clock_ms(), 0.0, 0.0, false, 0.0, 0.0};
  ROWAPKT framing{};
  uint8_t in[4096], piece[kPieceSize];
  int piece_len = 0;
  ssize_t n;
  for (;;) {
    n = log_read(&log, in, sizeof in);
    taken_in.store(log.file_offset, std::memory_order_relaxed);
    if (n == 0 && follow) {
      // What came so far goes now; the rest of its packet may follow later.
      if (piece_len > 0 && (!wait_until(pacer, line_due(&pacer, piece_len)) || !deliver(piece, piece_len))) return;
      piece_len = 0;
      if (!wait_for_more()) return;
      continue;
    }
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      piece[piece_len++] = in[i];
      rowa_input_proc(&framing, in[i]);
      double due = -1.0;
      if (framing.status == PS_COMPLETE) {
        const double tow = report_time(&framing);
        framing.status = PS_OUTSIDE;
        if (tow >= 0.0 && tow < kWeekSeconds) due = time_due(&pacer, tow);
      }
      // Bytes inside a packet wait for its end, up to the room there is.
      const bool in_packet = framing.status != PS_OUTSIDE;
      if (due < 0 && (piece_len >= kPieceSize || (!in_packet && piece_len >= kLinePiece)))
        due = line_due(&pacer, piece_len);
      if (due < 0) continue;
      if (!wait_until(pacer, due) || !deliver(piece, piece_len)) return;
      piece_len = 0;
    }
  }
  if (piece_len > 0 && (!wait_until(pacer, line_due(&pacer, piece_len)) || !deliver(piece, piece_len))) return;
  // A damaged or cut compressed log ends the replay with its reason.
  static char notice[kLogReaderError + 32];
  if (n < 0) snprintf(notice, sizeof notice, "%s: %s", kEndOfReplay, log.err);
  serial_device_ended(n < 0 ? notice : kEndOfReplay);
}

// Starts the replay of the log just opened, from where the last replay of
// the same file stopped (`same`).
static int start_replay(const char* path, bool same, const PORT_DEF* pdef, char* err, size_t errlen) {
  struct stat st;
  if (fstat(log.fd, &st) != 0 || !S_ISREG(st.st_mode)) return device_fail(err, errlen, "%s: not a log file", path);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return device_fail(err, errlen, "%s: cannot start the replay: %s", path, std::strerror(errno));
  }
  FD_HOLDER stop_read(pipe_fds[0]), stop_write(pipe_fds[1]);
  if (!same) resume_at = 0;
  if (resume_at > 0 && !log_skip(&log, resume_at)) return device_fail(err, errlen, "%s: %s", path, log.err);
  stop_pipe[0] = stop_read.release();
  stop_pipe[1] = stop_write.release();
  open_now = true;
  file_size = st.st_size;
  delivered.store(resume_at, std::memory_order_relaxed);
  taken_in.store(log.file_offset, std::memory_order_relaxed);
  // A character is a start bit, the data bits, a parity bit if any and the
  // stop bits.
  const int bits = 1 + (pdef->databits + 5) + (pdef->parity_code ? 1 : 0) + (pdef->stopbits + 1);
  ms_per_byte = bits * 1000.0 / kLineBaud;
  timer = std::thread(replay_main);
  return 0;
}

int replay_open(const char* path, const PORT_DEF* pdef, char* err, size_t errlen) {
  const bool same = std::strcmp(path, path_shown) == 0;
  snprintf(path_shown, sizeof path_shown, "%s", path);
  if (!log_open(&log, path)) return device_fail(err, errlen, "%s: %s", path, log.err);
  if (start_replay(path, same, pdef, err, errlen) == 0) return 0;
  log_close(&log);
  return -1;
}

int replay_write_byte(uint8_t, int) { return -1; }

void replay_close() {
  if (!open_now) return;
  const char stop = 1;
  [[maybe_unused]] const ssize_t w = write(stop_pipe[1], &stop, 1);
  timer.join();
  resume_at = delivered.load(std::memory_order_relaxed);
  log_close(&log);
  open_now = false;
  close(stop_pipe[0]);
  close(stop_pipe[1]);
  stop_pipe[0] = stop_pipe[1] = -1;
}

// The file's own name: the status line has no room for its directories.
int replay_describe(char* buf, size_t n) {
  const long long done =
      log.compressed ? taken_in.load(std::memory_order_relaxed) : delivered.load(std::memory_order_relaxed);
  // The size read at the start is all of it: bytes written since (a log
  // still being written) do not take it past 100.
  const int percent = file_size > 0 && done < file_size ? static_cast<int>(done * 100 / file_size) : 100;
  const char* slash = std::strrchr(path_shown, '/');
  snprintf(buf, n, "replay %s %d %%", slash ? slash + 1 : path_shown, percent);
  return 0;
}

const SERIAL_DEVICE kReplayDevice = {replay_open, replay_write_byte, replay_close, replay_describe, kNotSent};

}  // namespace

const SERIAL_DEVICE* replay_device() { return &kReplayDevice; }

int replay_set_speed(double s) {
  if (s != kReplayAsFastAsPossible && !(s >= kMinSpeed && s <= kMaxSpeed)) return -1;
  speed = s;
  return 0;
}

void replay_set_follow(bool on) { follow = on; }

bool replay_parse_speed(const char* text, double* out) {
  if (std::strcmp(text, "max") == 0) {
    *out = kReplayAsFastAsPossible;
    return true;
  }
  char* end;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end || errno || !(v >= kMinSpeed && v <= kMaxSpeed)) return false;
  *out = v;
  return true;
}
