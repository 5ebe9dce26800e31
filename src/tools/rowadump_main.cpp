// rowadump: decodes raw logs of the received byte stream into the text the
// report window would show, as UTF-8 on standard output, into JSON lines,
// into the track of its position fixes, or into a summary of them.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log_reader.h"
#include "platform/version.h"
#include "tools/parallel_dump.h"
#include "tools/summary.h"
#include "tools/time_window.h"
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
    "  --summary         one page on the logs: span, fix and gaps, satellites, wander\n"
    "  --gap=S           with --summary: list spans without a fix or data over S s\n"
    "  --from=TIME       only from TIME on (ISO 8601 UTC, or GPS WEEK:SECONDS)\n"
    "  --to=TIME         only up to TIME\n"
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
  void (*new_stream)(const char* file);  // `file` null for a single file, but for the summary
  void (*feed)(const uint8_t* bytes, size_t n);
  void (*flush)();
  bool names_every_file;  // the summary names even a single file
};

// The text and JSON within a time window: the window decides which bytes
// reach the pipeline.
static void windowed_new_stream(const char* file) {
  window_new_stream();
  pdump_new_stream(file);
}

static const DECODER kPipeline = {pdump_new_stream, pdump_feed, pdump_flush};
static const DECODER kWindowedPipeline = {windowed_new_stream, window_feed, pdump_flush};
static const DECODER kTrack = {track_new_stream, track_feed, track_flush};
static const DECODER kSummary = {summary_new_stream, summary_feed, summary_flush, true};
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
    decoder->new_stream(decoder->names_every_file ? name : shown_name);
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

static int refused(const char* why) {
  fprintf(stderr, "rowadump: %s\nTry 'rowadump --help'.\n", why);
  return 2;
}

// "no position fixes in T2347-072.ROW" or "... in the 3 logs".
static void say_no_fixes(const char* const* files, int nfiles) {
  if (nfiles == 1)
    fprintf(stderr, "rowadump: no position fixes in %s\n", std::strcmp(files[0], "-") ? files[0] : "standard input");
  else
    fprintf(stderr, "rowadump: no position fixes in the %d logs\n", nfiles);
}

int main(int argc, char** argv) {
  PDUMP_FORMAT format = PDUMP_TEXT;
  int track = -1;  // a TRACK_FORMAT when a track is asked for
  bool summary = false;
  double gap_s = -1.0;
  double from_s = -INFINITY, to_s = INFINITY;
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
    } else if (std::strcmp(a, "--summary") == 0) {
      summary = true;
    } else if (std::strncmp(a, "--gap=", 6) == 0) {
      char* end;
      gap_s = std::strtod(a + 6, &end);
      if (end == a + 6 || *end || !(gap_s >= 0 && gap_s <= 1e7)) {
        fprintf(stderr, "rowadump: bad gap '%s': give seconds, 0 or more\n", a + 6);
        return 2;
      }
    } else if (std::strncmp(a, "--from=", 7) == 0 || std::strncmp(a, "--to=", 5) == 0) {
      const bool from = a[2] == 'f';
      const char* t = a + (from ? 7 : 5);
      if (!window_parse_time(t, from ? &from_s : &to_s)) {
        fprintf(stderr, "rowadump: bad time '%s': give ISO 8601 UTC (2025-01-01T03:00:00Z) or GPS WEEK:SECONDS\n", t);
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
  if (track >= 0 && summary) return refused("--summary and --track give different outputs; choose one");
  if (gap_s >= 0 && !summary) return refused("--gap sets what the summary lists; give --summary too");
  if (!(from_s < to_s)) return refused("--from must come before --to");
  const bool windowed = std::isfinite(from_s) || std::isfinite(to_s);
  if (summary) {
    decoder = &kSummary;
    summary_start(SUMMARY_OPTIONS{format == PDUMP_JSON, gap_s >= 0 ? gap_s : 10.0, from_s, to_s}, write_stdout);
  } else if (track >= 0) {
    decoder = &kTrack;
    track_start(static_cast<TRACK_FORMAT>(track), write_stdout, from_s, to_s);
  } else {
    pdump_start(-1, write_stdout, format);
    if (windowed) {
      decoder = &kWindowedPipeline;
      window_start(from_s, to_s, pdump_feed, pdump_skip);
    }
  }
  int status = 0;
  // Objects name their file only when there are several.
  for (int i = 0; i < nfiles; ++i) {
    if (!decode_file(files[i], nfiles > 1 ? files[i] : nullptr)) status = 2;
  }
  if (summary) {
    summary_finish();
    return output_status(status);
  }
  if (track < 0) {
    // A packet cut by the end of the last file is decided too.
    if (windowed) window_new_stream();
    pdump_finish();
    return output_status(status);
  }
  const TRACK_COUNTS c = track_finish();
  // A log without a single position (a receiver set to NMEA without the
  // position sentences, a log of something else) says so; fixes left out
  // for want of a time are told below.
  if (c.points == 0 && c.no_time == 0 && c.bad_position == 0 && write_error == 0) say_no_fixes(files, nfiles);
  if (c.no_time > 0) fprintf(stderr, "rowadump: %ld fixes without a valid time left out of the track\n", c.no_time);
  if (c.bad_position > 0)
    fprintf(stderr, "rowadump: %ld fixes without a valid position left out of the track\n", c.bad_position);
  return output_status(status);
}
