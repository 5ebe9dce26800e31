// rowadump: decodes raw logs of the received byte stream into the text the
// report window would show, as UTF-8 on standard output.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/rowa_utl.h"
#include "tools/parallel_dump.h"

static const char help_text[] =
    "Usage: rowadump [FILE...]\n"
    "Decodes raw ROWATERM logs (the received bytes, unchanged) into the text the\n"
    "report window shows for them. With no FILE, or when FILE is -, reads\n"
    "standard input. Exit status: 0, or 2 when a file could not be read.\n"
    "  --version  show the version\n";

static void write_stdout(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // a closed pipe: nothing more can be shown
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Decodes one stream; returns 0 or the errno of a failed read.
static int decode_fd(int fd) {
  static uint8_t in[1 << 16];
  pdump_new_stream();
  for (;;) {
    const ssize_t n = read(fd, in, sizeof in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    pdump_feed(in, static_cast<size_t>(n));
  }
}

static bool decode_file(const char* name) {
  const bool is_stdin = std::strcmp(name, "-") == 0;
  const int fd = is_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
  const int err = fd < 0 ? errno : decode_fd(fd);
  if (fd >= 0 && !is_stdin) close(fd);
  if (err == 0) return true;
  // What came before the failing file is shown before its message.
  pdump_flush();
  fprintf(stderr, "rowadump: cannot open '%s': %s\n", name, std::strerror(err));
  return false;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      fputs(help_text, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      printf("rowadump %s\n", kVersion);
      return 0;
    }
  }
  pdump_start(0, write_stdout);
  int status = 0;
  if (argc < 2) {
    if (!decode_file("-")) status = 2;
  } else {
    for (int i = 1; i < argc; ++i) {
      if (!decode_file(argv[i])) status = 2;
    }
  }
  pdump_finish();
  return status;
}
