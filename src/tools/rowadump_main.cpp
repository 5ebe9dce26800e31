// rowadump: decodes raw logs of the received byte stream into the text the
// report window would show, as UTF-8 on standard output, into JSON lines,
// or into the track of its position fixes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log_reader.h"
#include "platform/version.h"
#include "tools/parallel_dump.h"
#include "tools/track.h"

// One line an option; the bash completion reads the options from here.
static const char help_text[] =
    "Usage: rowadump [options] [FILE...]\n"
    "Decodes raw ROWATERM logs (the received bytes, unchanged) into the text the\n"
    "report window shows for them, as UTF-8. With no FILE, or when FILE is -,\n"
    "reads standard input. Exit status: 0, or 2 when a file could not be read or\n"
    "the output could not be written.\n"
    "\n"
    "  --json            one JSON object a line for every report and raw text line\n"
    "  --track=gpx|csv   the position fixes as a GPX 1.1 track or as CSV, in UTC\n"
    "  -h, --help        show this text and end\n"
    "  --version         show the version and end\n";

// Why the output could not be written (a full disk, an I/O error), or 0.
static int write_error = 0;

static void write_stdout(const char* s, size_t n) {
  while (n > 0 && write_error == 0) {
    const ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EPIPE) return;  // a closed pipe: nothing more can be shown
    if (w <= 0) {
      write_error = w < 0 ? errno : EIO;
      return;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// A decoded log that did not reach its file in full is a failure, not a
// success with a shorter file.
static int output_status(int status) {
  if (write_error == 0) return status;
  fprintf(stderr, "rowadump: cannot write the output: %s\n", std::strerror(write_error));
  return 2;
}

// Where the streams go: the text or JSON pipeline, or the track.
struct DECODER {
  void (*new_stream)(const char* file);
  void (*feed)(const uint8_t* bytes, size_t n);
  void (*flush)();
};

static const DECODER kPipeline = {pdump_new_stream, pdump_feed, pdump_flush};
static const DECODER kTrack = {track_new_stream, track_feed, track_flush};
static const DECODER* decoder = &kPipeline;

// Decodes one log, plain or compressed; false (the reason on standard
// error) when it could not be read to its end. `shown_name` is the name
// JSON objects give the file, or null.
static bool decode_file(const char* name, const char* shown_name) {
  static LOG_READER log;
  static uint8_t in[1 << 16];
  const bool is_stdin = std::strcmp(name, "-") == 0;
  const bool opened = log_open(&log, name, is_stdin ? STDIN_FILENO : -1);
  bool ok = opened;
  if (ok) {
    decoder->new_stream(shown_name);
    ssize_t n;
    while ((n = log_read(&log, in, sizeof in)) > 0) decoder->feed(in, static_cast<size_t>(n));
    ok = n == 0;
  }
  log_close(&log);
  if (ok) return true;
  // What came before the failing file is shown before its message.
  decoder->flush();
  fprintf(stderr, "rowadump: cannot %s '%s': %s\n", opened ? "read" : "open", name, log.err);
  return false;
}

int main(int argc, char** argv) {
  PDUMP_FORMAT format = PDUMP_TEXT;
  int track = -1;  // a TRACK_FORMAT when a track is asked for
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
    } else if (std::strncmp(a, "--track=", 8) == 0) {
      if (std::strcmp(a + 8, "gpx") == 0) {
        track = TRACK_GPX;
      } else if (std::strcmp(a + 8, "csv") == 0) {
        track = TRACK_CSV;
      } else {
        fprintf(stderr, "rowadump: unknown track format '%s': use gpx or csv\n", a + 8);
        return 2;
      }
    } else {
      fprintf(stderr, "rowadump: unknown option '%s'\nTry 'rowadump --help'.\n", a);
      return 2;
    }
  }
  if (nfiles == 0) {
    files = stdin_only;
    nfiles = 1;
  }
  if (track >= 0 && format == PDUMP_JSON) {
    fputs("rowadump: --json and --track give different outputs; choose one\n", stderr);
    return 2;
  }
  if (track >= 0) {
    decoder = &kTrack;
    track_start(static_cast<TRACK_FORMAT>(track), write_stdout);
  } else {
    pdump_start(-1, write_stdout, format);
  }
  int status = 0;
  // Objects name their file only when there are several.
  for (int i = 0; i < nfiles; ++i) {
    if (!decode_file(files[i], nfiles > 1 ? files[i] : nullptr)) status = 2;
  }
  if (track < 0) {
    pdump_finish();
    return output_status(status);
  }
  const TRACK_COUNTS c = track_finish();
  if (c.no_time > 0) fprintf(stderr, "rowadump: %ld fixes without a valid time left out of the track\n", c.no_time);
  if (c.bad_position > 0)
    fprintf(stderr, "rowadump: %ld fixes without a valid position left out of the track\n", c.bad_position);
  return output_status(status);
}
