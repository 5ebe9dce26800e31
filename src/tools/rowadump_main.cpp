// rowadump: decodes raw logs of the received byte stream into the text the
// report window would show, as UTF-8 on standard output, or into JSON lines.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/rowa_utl.h"
#include "tools/parallel_dump.h"

// One line an option; the bash completion reads the options from here.
static const char help_text[] =
    "Usage: rowadump [options] [FILE...]\n"
    "Decodes raw ROWATERM logs (the received bytes, unchanged) into the text the\n"
    "report window shows for them, as UTF-8. With no FILE, or when FILE is -,\n"
    "reads standard input. Exit status: 0, or 2 when a file could not be read.\n"
    "\n"
    "  --json            one JSON object a line for every report and raw text line\n"
    "  -h, --help        show this text and end\n"
    "  --version         show the version and end\n";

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
static int decode_fd(int fd, const char* shown_name) {
  static uint8_t in[1 << 16];
  pdump_new_stream(shown_name);
  for (;;) {
    const ssize_t n = read(fd, in, sizeof in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    pdump_feed(in, static_cast<size_t>(n));
  }
}

// `shown_name` is the name JSON objects give the file, or null.
static bool decode_file(const char* name, const char* shown_name) {
  const bool is_stdin = std::strcmp(name, "-") == 0;
  const int fd = is_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
  const int err = fd < 0 ? errno : decode_fd(fd, shown_name);
  if (fd >= 0 && !is_stdin) close(fd);
  if (err == 0) return true;
  // What came before the failing file is shown before its message.
  pdump_flush();
  fprintf(stderr, "rowadump: cannot open '%s': %s\n", name, std::strerror(err));
  return false;
}

int main(int argc, char** argv) {
  PDUMP_FORMAT format = PDUMP_TEXT;
  // File names are gathered at the front of argv, behind the options read.
  const char* stdin_only[] = {"-"};
  const char** files = const_cast<const char**>(argv + 1);
  int nfiles = 0;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options_done || a[0] != '-' || std::strcmp(a, "-") == 0) {
      files[nfiles++] = a;
    } else if (std::strcmp(a, "--") == 0) {
      options_done = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      fputs(help_text, stdout);
      return 0;
    } else if (std::strcmp(a, "--version") == 0) {
      printf("rowadump %s\n", kVersion);
      return 0;
    } else if (std::strcmp(a, "--json") == 0) {
      format = PDUMP_JSON;
    } else {
      fprintf(stderr, "rowadump: unknown option '%s'\nTry 'rowadump --help'.\n", a);
      return 2;
    }
  }
  if (nfiles == 0) {
    files = stdin_only;
    nfiles = 1;
  }
  pdump_start(0, write_stdout, format);
  int status = 0;
  // Objects name their file only when there are several.
  for (int i = 0; i < nfiles; ++i) {
    if (!decode_file(files[i], nfiles > 1 ? files[i] : nullptr)) status = 2;
  }
  pdump_finish();
  return status;
}
