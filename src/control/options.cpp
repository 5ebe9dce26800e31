/*
 * Takes the long options and lone device words out of the command line and leaves the other words,
 * in their order, for the short-option parser. Options act as they are met, but --line and
 * --log-dir also leave values in file statics. apply_line_option and apply_log_dir_option hand
 * those over later, once the short options have set the port and the log name. Clashes between
 * options are judged after the whole line is read, so their order does not matter there.
 */
#include "control/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/windows.h"
#include "control/status_line.h"
#include "rawlog/rawlog.h"
#include "serial/device_list.h"
#include "serial/line_settings.h"
#include "serial/replay_device.h"
#include "serial/serial.h"
#include "serial/tcp_device.h"
#include "sim/sim_pty.h"

// Each line break stands at the start of a string, so fputs needs to add none; the last string
// also ends with one, which puts try_text on a fresh line.
static const char* const usage_text[] = {
    "\nSyntax error. Correct Syntax:",
    "\nROWATERM -c<n> -f<filename>",
    "\nComm Port must be specified by command line argument",
    "\n-c1 for COM1, -c2 for COM2, -c0 for KWELBOX",
    "\nBinary output file name optional: -f<filename>",
    "\nIf no filename specified, output is divided into hourly files.\n",
};

// Said after the usage text, which speaks of DOS ports only.
static const char try_text[] =
    "Try 'rowaterm --device=PATH' for a serial device, 'rowaterm --simulate' without one, or 'rowaterm --help'.\n";

void print_usage(FILE* out) {
  for (const char* line : usage_text) fputs(line, out);
  fputs(try_text, out);
}

// One line an option; the bash completion reads the options from here.
static const char help_text[] =
    "Usage: rowaterm -c1|-c2|--device=PATH|--simulate [options]\n"
    "Console for a GPS receiver that speaks the ROWA packet protocol.\n"
    "\n"
    "  -c1, -c2          port 1 (/dev/ttyS0) or 2 (/dev/ttyS1), 9600 baud 8O1\n"
    "  -fNAME            log the raw received bytes to the file NAME\n"
    "  -f                log to a new file every GPS hour, named Twww-hhh.ROW\n"
    "  --device=PATH     open PATH for the port (-c1 unless -c2 is given)\n"
    "  --device=tcp:HOST:PORT  the receiver behind a raw TCP serial port server\n"
    "  --simulate        the built-in simulated receiver as port 1\n"
    "  --replay=FILE     play the raw log FILE back as the receiver; nothing is sent\n"
    "  --speed=X|max     with --replay: X times as fast as recorded (default 1)\n"
    "  --follow          with --replay: go on reading what is added, as tail -f does\n"
    "  --line=BAUD,DATA,PARITY,STOP  the PC port's line at start, e.g. 9600,8,N,1\n"
    "  --log-dir=DIR     hourly log files, and -fNAME without a directory, go in DIR\n"
    "  --no-status       leave the last row empty instead of showing the status line\n"
    "  --list            list this machine's serial devices and end\n"
    "  --help            show this text and end\n"
    "  --version         show the version and end\n"
    "\n"
    "A lone PATH (/dev/ttyUSB0, tcp:HOST:PORT) is taken as --device=PATH.\n"
    "Options may also start with / and letters may be upper case (/C2).\n"
    "Keys: '?' lists the keystroke commands; S shows the sky view (S or Esc closes).\n";

// Starts the simulated receiver on a pseudo-terminal and makes its other end
// the device of the port.
static int start_simulation() {
  // Static, so the pointer handed to serial_set_device stays valid for the whole run, whether or
  // not the driver keeps it.
  static char path[kDevicePathSize];
  char err[256];
  SIM_OPTIONS opt;
  sim_default_options(&opt);
  if (sim_start_pty(&opt, path, sizeof path, err, sizeof err) != 0) {
    fprintf(stderr, "rowaterm: cannot start the simulated receiver: %s\n", err);
    return 1;
  }
  serial_set_device(path);
  serial_set_device_label("simulated receiver");
  // -1 means go on, as for parse_long_options, which passes on any status of 0 or more at once.
  return -1;
}

// The line settings of --line, put on the port once -c has given it its
// defaults.
static bool line_given = false;
// Read only while line_given is true; a new parse clears the flag alone and leaves older values
// here.
static PORT_DEF line_settings;

// Copies these four fields and no others, so the rest of what the short options put into pdef
// stays. When --line is repeated, the last one counts.
void apply_line_option(PORT_DEF* pdef) {
  if (!line_given) return;
  pdef->baud_code = line_settings.baud_code;
  pdef->databits = line_settings.databits;
  pdef->parity_code = line_settings.parity_code;
  pdef->stopbits = line_settings.stopbits;
}

// The directory of --log-dir, for a -f name without one; "" for none.
static char log_dir_option[kFilenameSize];

// `n` must not exceed kFilenameSize, the size of `placed`. On false, `filename` is unchanged,
// since the joined name is built aside first.
bool apply_log_dir_option(char* filename, size_t n) {
  if (log_dir_option[0] == '\0' || filename[0] == '\0' || std::strchr(filename, '/')) return true;
  char placed[kFilenameSize];
  const size_t len = std::strlen(log_dir_option);
  const char* slash = log_dir_option[len - 1] == '/' ? "" : "/";
  // snprintf returns the length the whole name needs without its NUL, hence >=: "logs" and "a.row"
  // give "logs/a.row", 10 characters, which needs `n` of 11 or more.
  if (static_cast<size_t>(snprintf(placed, sizeof placed, "%s%s%s", log_dir_option, slash, filename)) >= n) return false;
  std::memcpy(filename, placed, std::strlen(placed) + 1);
  return true;
}

// The directory of --log-dir=DIR: one that is there, and whose hourly file
// names fit; false with the line that says why on standard error.
static bool take_log_dir(const char* arg, const char* dir) {
  struct stat st;
  if (stat(dir, &st) != 0) {
    fprintf(stderr, "rowaterm: %s: %s\n", arg, std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "rowaterm: %s: not a directory\n", arg);
    return false;
  }
  if (!log_set_dir(dir) || std::strlen(dir) >= sizeof log_dir_option) {
    fprintf(stderr, "rowaterm: %s: the directory's name is too long for a log file name\n", arg);
    return false;
  }
  std::strcpy(log_dir_option, dir);
  return true;
}

// A word that names a device by itself, as a user of other terminal
// programs gives it: a device file or a TCP port server.
static bool is_device_word(const char* a) { return std::strncmp(a, "/dev/", 5) == 0 || tcp_is_device_path(a); }

// Looks at the first two characters only: -c1, /C2 and a bare -c all count. argv[0] is skipped, as
// a program path may start with /c.
static bool has_port_option(int argc, char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] == '-' || a[0] == '/') && (a[1] == 'c' || a[1] == 'C')) return true;
  }
  return false;
}

int parse_long_options(int argc, char** argv, ROWA_ARGS* out) {
  out->argc = 0;
  // Statics outlive a call, so a second run in the same process must not inherit --line, --log-dir
  // or --follow from the first.
  line_given = false;
  log_dir_option[0] = '\0';
  bool names_device = false;
  bool replay = false, speed_given = false, follow_given = false;
  replay_set_follow(false);
  int devices_named = 0;
  const char* first_device = nullptr;
  for (int i = 0; i < argc; ++i) {
    char* a = argv[i];
    const bool device_word = i > 0 && is_device_word(a);
    if (!device_word && (i == 0 || std::strncmp(a, "--", 2) != 0)) {
      // The array has kMaxArgs + 2 = 66 slots: 64 for words copied here, one for an added -c1 and
      // one for the closing null pointer.
      if (out->argc >= kMaxArgs) {
        fprintf(stderr, "rowaterm: too many arguments (at most %d)\n", kMaxArgs);
        return 1;
      }
      out->argv[out->argc++] = a;
      continue;
    }
    const char* name = device_word ? "" : a + 2;
    if (std::strcmp(name, "help") == 0) {
      fputs(help_text, stdout);
      return 0;
    }
    if (std::strcmp(name, "list") == 0) {
      print_serial_devices(stdout, "");
      return 0;
    }
    if (std::strcmp(name, "version") == 0) {
      printf("rowaterm %s\n", kVersion);
      return 0;
    }
    if (std::strcmp(name, "simulate") == 0) {
      // The simulator's start names the device itself, so this branch does its own counting and
      // skips the shared end of the loop.
      if (const int status = start_simulation(); status >= 0) return status;
      names_device = true;
      if (++devices_named == 1) first_device = a;
      continue;
    }
    if (std::strncmp(name, "log-dir=", 8) == 0) {
      if (!take_log_dir(a, name + 8)) return 1;
      continue;
    }
    if (std::strncmp(name, "line=", 5) == 0) {
      char why[128];
      if (!parse_line_settings(name + 5, &line_settings, why, sizeof why)) {
        fprintf(stderr, "rowaterm: %s: %s\n", a, why);
        return 1;
      }
      line_given = true;
      continue;
    }
    if (std::strcmp(name, "follow") == 0) {
      replay_set_follow(true);
      follow_given = true;
      continue;
    }
    if (std::strcmp(name, "no-status") == 0) {
      status_line_enable(false);
      continue;
    }
    if (std::strncmp(name, "speed=", 6) == 0) {
      double speed;
      if (!replay_parse_speed(name + 6, &speed) || replay_set_speed(speed) != 0) {
        fprintf(stderr, "rowaterm: bad replay speed '%s': give a number from 0.01 to 10000, or max\n", name + 6);
        return 1;
      }
      speed_given = true;
      continue;
    }
    const char* path = nullptr;
    if (device_word) {
      path = a;
    } else if (std::strncmp(name, "replay=", 7) == 0) {
      // The log file is the device: a replay of it through the driver.
      path = name + 7;
      replay = true;
      // Chosen before the shared end passes the file name to serial_set_device, so the driver
      // already has the replay device by then.
      serial_use_device(replay_device());
    } else if (std::strncmp(name, "device=", 7) == 0) {
      path = name + 7;
    } else if (std::strcmp(name, "device") == 0) {
      if (i + 1 >= argc) {
        fprintf(stderr, "rowaterm: --device needs a device path, e.g. --device=/dev/ttyUSB0\n");
        return 1;
      }
      // The next word is taken whatever it looks like, so --device --help makes --help the path;
      // the increment keeps the loop from reading it again.
      path = argv[++i];
    } else {
      fprintf(stderr, "rowaterm: unknown option '%s'; see rowaterm --help\n", a);
      return 1;
    }
    if (path[0] == '\0' || serial_set_device(path) != 0) {
      fprintf(stderr, "rowaterm: '%s' does not name a usable device path\n", a);
      return 1;
    }
    names_device = true;
    if (++devices_named == 1) first_device = a;
  }
  // Comes before the general test below, which would also match, so that a replay gets the more
  // exact message.
  if (replay && devices_named > 1) {
    fprintf(stderr, "rowaterm: --replay plays a log in place of the receiver; leave out --device and --simulate\n");
    return 1;
  }
  // The one that would have lost is never dropped without a word.
  if (devices_named > 1) {
    fprintf(stderr, "rowaterm: '%s' and another argument both name the receiver; give one of them\n", first_device);
    return 1;
  }
  if (speed_given && !replay) {
    fprintf(stderr, "rowaterm: --speed sets the speed of a replay; give --replay=FILE too\n");
    return 1;
  }
  if (follow_given && !replay) {
    fprintf(stderr, "rowaterm: --follow keeps a replay reading as its log grows; give --replay=FILE too\n");
    return 1;
  }
  // A port is opened by a -c option, so a device named alone gets one added: rowaterm /dev/ttyUSB0
  // leaves argv[0] and -c1, argc 2. The added pointer leads into *out itself, so *out must stay in
  // place while its argv is in use.
  if (names_device && !has_port_option(out->argc, out->argv)) {
    std::strcpy(out->c1, "-c1");
    out->argv[out->argc++] = out->c1;
  }
  out->argv[out->argc] = nullptr;
  return -1;
}
