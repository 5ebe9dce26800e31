/*
 * Turns the program's arguments into a filled STATION_OPTIONS, or ends early with the help text,
 * the version or a one-line error. The defaults go in first, then the arguments are taken from
 * left to right, so a repeated setting replaces the earlier one, except for the receiver, which
 * must be named exactly once. The small helpers find the text after the equals sign, check it and
 * convert it; one that refuses a value leaves its target as it was. After kDone or kRefused the
 * options may be partly filled.
 */
#include "station/station_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/version.h"
#include "station/consoles.h"

// One line an option; the bash completion reads the options from here.
static const char kHelp[] =
    "Usage: rowastation --device=PATH|--device=tcp:HOST:PORT|--simulate [options]\n"
    "Logs a GPS receiver that speaks the ROWA packet protocol and lets consoles\n"
    "attach over TCP, with no terminal of its own. Ends on SIGTERM or SIGINT;\n"
    "SIGHUP reopens the log file.\n"
    "\n"
    "  --device=PATH          the receiver's serial device (or tcp:HOST:PORT)\n"
    "  --simulate             the built-in simulated receiver\n"
    "  --line=BAUD,DATA,PARITY,STOP  line settings (default 9600,8,O,1)\n"
    "  --log-dir=DIR          hourly raw logs Twww-hhh.ROW go here (default .)\n"
    "  --compress             compress each closed hour's log to NAME.zst\n"
    "  --keep-days=N          remove logs older than N days (default: keep all)\n"
    "  --listen=[HOST:]PORT   serve consoles that may command the receiver\n"
    "  --listen-ro=[HOST:]PORT  serve consoles that only watch\n"
    "  --max-consoles=N       consoles attached at once (default 16)\n"
    "  --console-queue=BYTES  how far a console may fall behind (default 262144)\n"
    "  --name=NAME            the station's name on its page (default the host name)\n"
    "  --http                 serve the page, metrics, state, events and logs on 127.0.0.1:8437\n"
    "  --http=[HOST:]PORT     the same on another port or address (0: any free port)\n"
    "  --stale=S              leave receiver values older than S s out (default 10)\n"
    "  --poll=S               ask for satellites every S s, 0 never (default 5)\n"
    "  --help                 show this text and end\n"
    "  --version              show the version and end\n";

// Seconds from 0 (when `zero` allows it) up to a day.
static bool parse_seconds(const char* s, bool zero, double* out) {
  // strtod would also take leading spaces, a sign, inf and nan; asking for a digit first shuts
  // these out, and an empty value too.
  if (*s < '0' || *s > '9') return false;
  char* end;
  const double v = std::strtod(s, &end);
  // Text left after the number refuses the value, so 10s fails. With `zero` false, 0 fails but 0.5
  // passes.
  if (*end || !(v >= 0 && v <= 86400) || (v == 0 && !zero)) return false;
  *out = v;
  return true;
}

static const PORT_DEF kDefaultLine = {1, 7, 3, 0, 8};

static bool parse_count(const char* s, unsigned long long lo, unsigned long long hi, unsigned long long* out) {
  // strtoull accepts a minus sign and wraps the number, so -1 would come back as the largest
  // value; the digit check refuses it first.
  if (*s < '0' || *s > '9') return false;
  char* end;
  // strtoull reports overflow through errno but does not clear it on success, so an older error
  // would make a good number fail below.
  errno = 0;
  const unsigned long long v = std::strtoull(s, &end, 10);
  if (*end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The value of `--name=VALUE` in `arg`, or null when `arg` is another option.
static const char* value_of(const char* arg, const char* name) {
  const size_t n = std::strlen(name);
  // The equals sign must follow the name directly, which keeps --listen-ro=PORT from matching
  // listen. All n characters have matched before arg[2 + n] is read, so the read stays inside the
  // string.
  if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, n) != 0 || arg[2 + n] != '=') return nullptr;
  // For --poll=5 the name has 4 characters, so the value starts at arg + 7. The result points into
  // the argument itself and may be empty.
  return arg + 3 + n;
}

static bool copy_value(const char* v, char* to, size_t size) {
  // The terminator needs a byte too: listen, with 300 bytes, takes at most 299 characters. A
  // longer value is refused rather than cut short.
  if (*v == '\0' || std::strlen(v) >= size) return false;
  std::memcpy(to, v, std::strlen(v) + 1);
  return true;
}

OPTIONS_RESULT parse_station_options(int argc, char** argv, STATION_OPTIONS* opt, FILE* out, FILE* err) {
  // Must come before the defaults, which it would otherwise wipe.
  std::memset(opt, 0, sizeof *opt);
  opt->line = kDefaultLine;
  opt->max_consoles = kConsolesDefault;
  opt->console_queue = kConsoleQueueDefault;
  opt->monitor = monitor_default_options();
  // Counts --simulate and --device together, so giving both, or one of them twice, makes 2 and is
  // refused after the loop, as is giving neither.
  int devices = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v;
    unsigned long long n;
    bool ok = true;
    const char* expected = "";
    // Acts where it stands: a bad argument before it is refused first, and arguments after it are
    // not looked at.
    if (std::strcmp(a, "--help") == 0) {
      std::fputs(kHelp, out);
      return OPTIONS_RESULT::kDone;
    } else if (std::strcmp(a, "--version") == 0) {
      std::fprintf(out, "rowastation %s\n", kVersion);
      return OPTIONS_RESULT::kDone;
    } else if (std::strcmp(a, "--simulate") == 0) {
      opt->simulate = true;
      ++devices;
    } else if ((v = value_of(a, "device"))) {
      ok = copy_value(v, opt->device, sizeof opt->device);
      expected = "a device path or tcp:HOST:PORT";
      ++devices;
    } else if ((v = value_of(a, "line"))) {
      ok = parse_line_settings(v, &opt->line);
      expected = "BAUD,DATA,PARITY,STOP such as 9600,8,O,1 (75 to 230400 baud, 5 to 8 bits, parity N, O or E)";
    } else if ((v = value_of(a, "log-dir"))) {
      ok = copy_value(v, opt->log_dir, sizeof opt->log_dir);
      expected = "a directory";
    } else if (std::strcmp(a, "--compress") == 0) {
      opt->compress = true;
    } else if ((v = value_of(a, "keep-days"))) {
      ok = parse_count(v, 1, 36500, &n);
      // n has a value only when parse_count succeeded.
      if (ok) opt->keep_days = static_cast<double>(n);
      expected = "a number of days from 1 to 36500";
    } else if ((v = value_of(a, "listen"))) {
      ok = copy_value(v, opt->listen, sizeof opt->listen);
      expected = "[HOST:]PORT";
    } else if ((v = value_of(a, "listen-ro"))) {
      ok = copy_value(v, opt->listen_ro, sizeof opt->listen_ro);
      expected = "[HOST:]PORT";
    } else if ((v = value_of(a, "name"))) {
      ok = copy_value(v, opt->monitor.name, sizeof opt->monitor.name);
      expected = "a name of 1 to 255 bytes";
    } else if (std::strcmp(a, "--http") == 0) {
      // Leaves the address alone, so one set by an earlier --http=PORT stays in force.
      opt->monitor.http = true;
    } else if ((v = value_of(a, "http"))) {
      char why[300];
      ok = http_parse_address(v, &opt->monitor.address, why, sizeof why);
      opt->monitor.http = true;
      expected = "[HOST:]PORT, an IPv6 address in brackets, port 0 for any free one";
    } else if ((v = value_of(a, "stale"))) {
      ok = parse_seconds(v, false, &opt->monitor.stale_s);
      expected = "seconds, more than 0";
    } else if ((v = value_of(a, "poll"))) {
      ok = parse_seconds(v, true, &opt->monitor.poll_s);
      expected = "seconds, 0 for never";
    } else if ((v = value_of(a, "max-consoles"))) {
      ok = parse_count(v, 1, kConsolesMax, &n);
      if (ok) opt->max_consoles = static_cast<int>(n);
      // The limits in this text are written by hand and must change together with kConsolesMax;
      // the same goes for the console queue below.
      expected = "a number from 1 to 32";
    } else if ((v = value_of(a, "console-queue"))) {
      ok = parse_count(v, kConsoleQueueMin, kConsoleQueueMax, &n);
      if (ok) opt->console_queue = static_cast<size_t>(n);
      expected = "a number of bytes from 1024 to 16777216";
    } else {
      std::fprintf(err, "rowastation: unknown option '%s'; see rowastation --help\n", a);
      return OPTIONS_RESULT::kRefused;
    }
    if (!ok) {
      std::fprintf(err, "rowastation: bad value in '%s': give %s\n", a, expected);
      return OPTIONS_RESULT::kRefused;
    }
  }
  if (devices != 1) {
    std::fprintf(err, "rowastation: name the receiver once: --device=PATH, --device=tcp:HOST:PORT or --simulate\n");
    return OPTIONS_RESULT::kRefused;
  }
  return OPTIONS_RESULT::kRun;
}
