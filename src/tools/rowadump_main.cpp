// rowadump: decodes raw logs of the received byte stream into the text the
// report window would show, as UTF-8 on standard output.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "tools/stream_decoder.h"

static const char help_text[] =
    "Usage: rowadump [FILE...]\n"
    "Decodes raw ROWATERM logs (the received bytes, unchanged) into the text the\n"
    "report window shows for them. With no FILE, or when FILE is -, reads\n"
    "standard input. Exit status: 0, or 2 when a file could not be read.\n";

// Output goes through one fixed buffer; constant memory whatever the input.
static char out_buf[1 << 16];
static size_t out_len;
static bool out_started;    // anything, text or line break, has been written
static bool line_has_text;  // the current output line is not empty

static void flush_out() {
  size_t done = 0;
  while (done < out_len) {
    const ssize_t n = write(STDOUT_FILENO, out_buf + done, out_len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed pipe: nothing more can be shown
    done += static_cast<size_t>(n);
  }
  out_len = 0;
}

static void out_bytes(const char* s, size_t n) {
  if (out_len + n > sizeof out_buf) flush_out();
  std::memcpy(out_buf + out_len, s, n);
  out_len += n;
}

static void dump_line_break() {
  // A break before anything at all has been written would only make an
  // empty first line.
  if (out_started) out_bytes("\n", 1);
  out_started = true;
  line_has_text = false;
}

static void dump_put(uint8_t c) {
  if (out_len + 4 > sizeof out_buf) flush_out();
  if (c >= 0x20 && c < 0x7F) {
    out_buf[out_len++] = static_cast<char>(c);
  } else {
    out_len += static_cast<size_t>(cp437_to_utf8(c, out_buf + out_len));
  }
  out_started = true;
  line_has_text = true;
}

static void dump_text(const char* s, size_t n) {
  if (n == 0) return;
  // Report text is nearly all ASCII, which UTF-8 keeps as it is.
  size_t i = 0;
  while (i < n && static_cast<uint8_t>(s[i]) >= 0x20 && static_cast<uint8_t>(s[i]) < 0x7F) ++i;
  if (i == n) {
    if (out_len + n > sizeof out_buf) flush_out();
    std::memcpy(out_buf + out_len, s, n);
    out_len += n;
    out_started = true;
    line_has_text = true;
    return;
  }
  for (i = 0; i < n; ++i) dump_put(static_cast<uint8_t>(s[i]));
}

static const TEXT_SINK dump_sink = {dump_line_break, dump_put, dump_text};

// Decodes one stream; a packet never spans two files.
static int decode_fd(int fd) {
  static uint8_t in[1 << 16];
  decoder_reset();
  for (;;) {
    const ssize_t n = read(fd, in, sizeof in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t i = 0; i < n; ++i) decoder_feed(in[i], &dump_sink);
  }
}

static bool decode_file(const char* name) {
  const bool is_stdin = std::strcmp(name, "-") == 0;
  const int fd = is_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
  int err = fd < 0 ? errno : decode_fd(fd);
  if (fd >= 0 && !is_stdin) close(fd);
  if (err == 0) return true;
  flush_out();
  fprintf(stderr, "rowadump: cannot open '%s': %s\n", is_stdin ? "-" : name, std::strerror(err));
  return false;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      fputs(help_text, stdout);
      return 0;
    }
  }
  int status = 0;
  if (argc < 2) {
    if (!decode_file("-")) status = 2;
  } else {
    for (int i = 1; i < argc; ++i) {
      if (!decode_file(argv[i])) status = 2;
    }
  }
  if (line_has_text) out_bytes("\n", 1);
  flush_out();
  return status;
}
