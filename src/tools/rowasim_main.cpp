// rowasim: the simulated GPS receiver on a pseudo-terminal or a TCP port,
// for running rowaterm (or anything else that opens a serial device or
// connects to a serial port server) without hardware.

#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/tcp_listen.h"
#include "platform/version.h"
#include "sim/sim.h"
#include "sim/sim_file.h"
#include "sim/sim_pty.h"
#include "sim/sim_server.h"
#include "sim/sim_tcp.h"

namespace {

// Length of one wait for a signal in main's loop, so the peer is asked about roughly five times a
// second. It goes into tv_nsec with zero seconds beside it, so it must stay below 1000000000.
constexpr long kCheckPeerNs = 200 * 1000000L;
// On a signal the receiver falls silent this long before the line closes,
// so the other end reads everything sent to it.
constexpr long kQuietNs = 300 * 1000000L;

// One line an option; the bash completion reads the options from here.
const char kUsage[] =
    "Usage: rowasim [options]\n"
    "Runs a simulated GPS receiver on a pseudo-terminal (or a TCP port) and\n"
    "prints the path to open, e.g. with rowaterm --device=PATH. Ends on SIGINT\n"
    "or SIGTERM, or when the other end has been closed and not reopened within\n"
    "the grace time. With --duration and --out, writes what the receiver sends\n"
    "in that time to a file instead, as fast as it can, and ends. --outage may\n"
    "be given up to 16 times.\n"
    "\n"
    "  --lat=DEG           antenna latitude, degrees north (default 46.948)\n"
    "  --lon=DEG           antenna longitude, degrees east (default 7.4474)\n"
    "  --alt=M             antenna height above the WGS-84 ellipsoid (default 603)\n"
    "  --nmea              start with NMEA 0183 sentences instead of binary reports\n"
    "  --garbage           put stray bytes between packets now and then\n"
    "  --lose-etx          now and then drop the DLE ETX that closes a packet\n"
    "  --delay=MS          carry out and answer every command MS milliseconds late\n"
    "  --silent            carry out commands but never answer them\n"
    "  --seed=N            random seed: the same seed and clock give the same bytes\n"
    "  --fixed-time=EPOCH  start the receiver's clock at Unix time EPOCH\n"
    "  --outage=START+SECONDS  no satellites usable from START s on for SECONDS s\n"
    "  --grace=MS          time a closed other end has to come back (default 5000)\n"
    "  --tcp=[HOST:]PORT   serve one TCP client at a time instead (host 127.0.0.1)\n"
    "  --link=PATH         keep PATH a symbolic link to the pseudo-terminal meanwhile\n"
    "  --record=FILE       write every byte sent on the line to FILE\n"
    "  --duration=S        with --out: the first S seconds of the receiver's output\n"
    "  --out=FILE          write them to FILE, with no pseudo-terminal\n"
    "  -h, --help          show this text and end\n"
    "  --version           show the version and end\n";

// Accepts `s` only if the whole of it is one number within `lo` to `hi`, both included. `*out` is
// written on success alone, so a refused value leaves the default in place.
bool parse_double(const char* s, double lo, double hi, double* out) {
  char* end;
  // strtod sets errno on a range error but does not clear it on success, so an old value would get
  // a good number refused.
  errno = 0;
  const double v = std::strtod(s, &end);
  // `end == s` catches text with no number in it, the empty string included, and `*end` catches
  // trailing characters as in "12x". strtod also reads "nan" and "inf"; a NaN would pass both
  // range comparisons, hence isfinite.
  if (end == s || *end || errno || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The whole-number counterpart of parse_double: decimal digits up to `hi`, with `*out` untouched
// on refusal.
bool parse_unsigned(const char* s, unsigned long long hi, unsigned long long* out) {
  char* end;
  errno = 0;
  // strtoull takes a minus sign and wraps the value round without an error, so "-1" would come
  // back as the largest number.
  if (*s == '-') return false;
  const unsigned long long v = std::strtoull(s, &end, 10);
  if (end == s || *end || errno || v > hi) return false;
  *out = v;
  return true;
}

// Finds the long name again from the value getopt_long returned, for use in error messages. The
// search stops at the entry with a null name; a value not in the table, such as 'h' or '?', gives
// an empty string.
const char* option_name(const option* table, int val) {
  for (const option* o = table; o->name; ++o)
    if (o->val == val) return o->name;
  return "";
}

// Points `link` at `target`, replacing a symbolic link left there (by a
// rowasim that was killed); anything else of that name is left alone.
int make_link(const char* link, const char* target) {
  struct stat st;
  // lstat looks at the link itself, so a leftover link whose pseudo-terminal is gone is still
  // recognised as a link. If the name does not exist, lstat fails and the link is simply made.
  if (lstat(link, &st) == 0 && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "rowasim: --link: '%s' exists and is no symbolic link; it is left alone\n", link);
    return -1;
  }
  char tmp[4096];
  // The process id keeps two running copies from using the same temporary name. snprintf returns
  // the length it wanted to write, so a result of at least the buffer size means the name was cut.
  if (std::snprintf(tmp, sizeof tmp, "%s.%d.tmp", link, static_cast<int>(getpid())) >= static_cast<int>(sizeof tmp)) {
    std::fprintf(stderr, "rowasim: --link: '%s' is too long\n", link);
    return -1;
  }
  // symlink cannot replace an existing name but rename can, and does so in one step, so someone
  // opening `link` finds the old target or the new one and never a missing name.
  if (symlink(target, tmp) != 0 || rename(tmp, link) != 0) {
    std::fprintf(stderr, "rowasim: --link: cannot make '%s': %s\n", link, std::strerror(errno));
    unlink(tmp);
    return -1;
  }
  return 0;
}

// Removes `link` if it still points at `target`: a later rowasim may have
// taken the name over.
void remove_link(const char* link, const char* target) {
  char now[4096];
  // readlink adds no terminator, so one byte is kept back for it. It fails when the name is gone
  // or is no longer a symbolic link, and then there is nothing to remove.
  const ssize_t n = readlink(link, now, sizeof now - 1);
  if (n < 0) return;
  now[n] = '\0';
  if (std::strcmp(now, target) == 0) unlink(link);
}

// Reads "START+SECONDS" of --outage, both whole seconds, SECONDS at least 1.
bool parse_outage(const char* s, SIM_OUTAGE* out) {
  const char* plus = std::strchr(s, '+');
  // A missing plus sign or one in first place, which leaves START empty, is refused. For "3600+60"
  // the part before the sign gives from = 3600 and the part after it seconds = 60.
  if (!plus || plus == s) return false;
  // START is copied out because parse_unsigned wants its number to reach the end of the string.
  // The largest allowed value has ten digits, so 24 bytes leave ample room.
  char start[24];
  const size_t len = static_cast<size_t>(plus - s);
  if (len >= sizeof start) return false;
  std::memcpy(start, s, len);
  start[len] = '\0';
  unsigned long long from, seconds;
  if (!parse_unsigned(start, 0xFFFFFFFFull, &from) || !parse_unsigned(plus + 1, 0xFFFFFFFFull, &seconds) ||
      seconds == 0)
    return false;
  *out = SIM_OUTAGE{static_cast<uint32_t>(from), static_cast<uint32_t>(seconds)};
  return true;
}

// Reports a command line that cannot be carried out and returns exit status 2, which main passes
// on; failures while opening or running return 1 instead.
int refused(const char* why) {
  std::fprintf(stderr, "rowasim: %s\nTry 'rowasim --help'.\n", why);
  return 2;
}

int bad_value(const char* option, const char* value) {
  std::fprintf(stderr, "rowasim: bad value for --%s: '%s'\nTry 'rowasim --help'.\n", option, value);
  return 2;
}

}  // namespace

// Reads the options, checks which of them go together, then either writes a file and ends or
// serves a line until a signal comes or the peer is gone.
int main(int argc, char** argv) {
  SIM_OPTIONS opt;
  sim_default_options(&opt);
  // The letters are only keys for the switch below. The short option string is "h" alone, so "-a"
  // is refused although 'a' stands for --lat here.
  static const option kLong[] = {
      {"lat", required_argument, nullptr, 'a'},    {"lon", required_argument, nullptr, 'o'},
      {"alt", required_argument, nullptr, 'A'},    {"nmea", no_argument, nullptr, 'n'},
      {"garbage", no_argument, nullptr, 'g'},      {"lose-etx", no_argument, nullptr, 'e'},
      {"delay", required_argument, nullptr, 'd'},  {"silent", no_argument, nullptr, 's'},
      {"seed", required_argument, nullptr, 'r'},   {"fixed-time", required_argument, nullptr, 't'},
      {"grace", required_argument, nullptr, 'w'},  {"tcp", required_argument, nullptr, 'p'},
      {"link", required_argument, nullptr, 'l'},   {"record", required_argument, nullptr, 'R'},
      {"outage", required_argument, nullptr, 'u'}, {"duration", required_argument, nullptr, 'D'},
      {"out", required_argument, nullptr, 'O'},    {"help", no_argument, nullptr, 'H'},
      {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0},
  };
  int c;
  unsigned long long u;
  char tcp_host[256], tcp_port[8];
  bool tcp = false;
  const char* link = nullptr;
  const char* record_name = nullptr;
  const char* out_name = nullptr;
  // Stays negative until --duration is read; that option refuses 0, so a positive value means it
  // was given.
  long long duration_s = -1;
  while ((c = getopt_long(argc, argv, "h", kLong, nullptr)) != -1) {
    const char* name = option_name(kLong, c);
    switch (c) {
      case 'a':
        if (!parse_double(optarg, -90.0, 90.0, &opt.lat_deg)) return bad_value(name, optarg);
        break;
      case 'o':
        if (!parse_double(optarg, -180.0, 180.0, &opt.lon_deg)) return bad_value(name, optarg);
        break;
      case 'A':
        if (!parse_double(optarg, -1000.0, 100000.0, &opt.alt_m)) return bad_value(name, optarg);
        break;
      case 'n':
        opt.nmea = true;
        break;
      case 'g':
        opt.garbage = true;
        break;
      case 'e':
        opt.lose_etx = true;
        break;
      case 'd':
        if (!parse_unsigned(optarg, 600000, &u)) return bad_value(name, optarg);
        opt.delay_ms = static_cast<uint32_t>(u);
        break;
      case 's':
        opt.silent = true;
        break;
      case 'r':
        if (!parse_unsigned(optarg, 0xFFFFFFFFull, &u)) return bad_value(name, optarg);
        opt.seed = static_cast<uint32_t>(u);
        break;
      case 't':
        // parse_unsigned checks the upper limit only, so the lower one is tested here, after the
        // call has set `u`.
        if (!parse_unsigned(optarg, 4102444800ull, &u) || u < 315964800ull) return bad_value(name, optarg);
        opt.fixed_time = static_cast<int64_t>(u);
        break;
      case 'w':
        if (!parse_unsigned(optarg, 3600000, &u)) return bad_value(name, optarg);
        opt.grace_ms = static_cast<uint32_t>(u);
        break;
      case 'p':
        if (!split_host_port(optarg, kSimTcpDefaultHost, tcp_host, sizeof tcp_host, tcp_port, sizeof tcp_port))
          return bad_value(name, optarg);
        tcp = true;
        break;
      case 'l':
        if (!*optarg) return bad_value(name, optarg);
        link = optarg;
        break;
      case 'R':
        if (!*optarg) return bad_value(name, optarg);
        record_name = optarg;
        break;
      case 'u':
        // With the array full, the first entry takes the parsed value, so a 17th --outage is
        // checked for form without writing past the end. Overwriting that entry does no harm,
        // since the program ends on either refusal.
        if (!parse_outage(optarg, &opt.outage[opt.noutages < kMaxOutages ? opt.noutages : 0]))
          return bad_value(name, optarg);
        if (opt.noutages == kMaxOutages) return refused("at most 16 outages can be given");
        ++opt.noutages;
        break;
      case 'D':
        // A month of output is a few hundred megabytes.
        if (!parse_unsigned(optarg, 31ull * 86400, &u) || u == 0) return bad_value(name, optarg);
        duration_s = static_cast<long long>(u);
        break;
      case 'O':
        if (!*optarg) return bad_value(name, optarg);
        out_name = optarg;
        break;
      case 'h':
      case 'H':
        std::fputs(kUsage, stdout);
        return 0;
      case 'V':
        std::printf("rowasim %s\n", kVersion);
        return 0;
      default:
        std::fputs("Try 'rowasim --help'.\n", stderr);
        return 2;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "rowasim: unexpected argument '%s'\nTry 'rowasim --help'.\n", argv[optind]);
    return 2;
  }
  if (tcp && link) return refused("--link names a pseudo-terminal, which --tcp does not use");
  // Two truth values differ exactly when one of the two options was given without the other.
  if ((duration_s > 0) != (out_name != nullptr)) return refused("--duration and --out go together");
  if (out_name) {
    // This branch returns before the signals are blocked, so Ctrl-C still ends a long file run in
    // the default way.
    if (tcp || link || record_name) return refused("--out writes a file; --tcp, --link and --record serve a line");
    char err[512];
    if (sim_write_file(&opt, static_cast<uint64_t>(duration_s), out_name, err, sizeof err) != 0) {
      std::fprintf(stderr, "rowasim: --out: %s\n", err);
      return 1;
    }
    return 0;
  }
  FILE* record = nullptr;
  // Opened before the receiver starts, so a file that cannot be written ends the program before
  // any line exists.
  if (record_name && !(record = std::fopen(record_name, "wb"))) {
    std::fprintf(stderr, "rowasim: --record: cannot write '%s': %s\n", record_name, std::strerror(errno));
    return 1;
  }
  sim_record(record);

  // The signals are taken synchronously below; blocking them before the
  // receiver's thread starts keeps that thread from ever receiving them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  // A closed terminal sends SIGHUP. Taking it like the other two lets the link be removed and the
  // record closed on that way out as well.
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  char path[300], err[512];
  // Both starters fill `path` with the text to print, or `err` with the reason for a failure.
  const int started = tcp ? sim_start_tcp(&opt, tcp_host, tcp_port, path, sizeof path, err, sizeof err)
                          : sim_start_pty(&opt, path, sizeof path, err, sizeof err);
  if (started != 0) {
    std::fprintf(stderr, "rowasim: %s\n", err);
    return 1;
  }
  // The link can only be made now, because its target is known once the receiver has started. If
  // that fails, the running receiver has to be stopped first.
  if (link && make_link(link, path) != 0) {
    sim_stop();
    return 1;
  }
  std::printf("rowasim: receiver on %s\n", path);
  // Into a pipe stdout is buffered in full, so without the flush a script waiting for the path
  // would not see it until the end.
  std::fflush(stdout);

  const timespec check = {0, kCheckPeerNs};
  while (!sim_peer_gone()) {
    // Serves as the loop's pause too: it returns the signal's number, or -1 when the time is up.
    // It depends on the signals being blocked above; otherwise their default action would end the
    // process before the clean-up.
    if (sigtimedwait(&ending, nullptr, &check) > 0) {
      sim_quiesce();
      const timespec quiet = {0, kQuietNs};
      // The signals are still blocked here, so a second Ctrl-C does not cut the pause short.
      nanosleep(&quiet, nullptr);
      break;
    }
  }
  // The receiver is stopped before the record file is closed, because sim_record handed it that
  // file to write to.
  sim_stop();
  if (link) remove_link(link, path);
  if (record) std::fclose(record);
  return 0;
}
