#pragma once
// Long options (--device, --simulate, --replay, --speed, --line, --log-dir,
// --no-status, --list, --help, --version) and a lone device path, taken out
// of the command line before the short options are parsed.

#include <cstdio>

#include "serial/serial.h"

constexpr int kMaxArgs = 64;

// The command line left for ParseCommandLine, in a fixed array.
struct ROWA_ARGS {
  int argc;
  char* argv[kMaxArgs + 2];
  char c1[4];  // "-c1", added when --device or --simulate names no port
};

// Acts on the long options of `argv` and copies the rest into `out`.
// Returns -1 to go on, or the exit status when the program should end now
// (--help, --version, a bad long option).
int parse_long_options(int argc, char** argv, ROWA_ARGS* out);

// Writes the usage text of a command-line syntax error, followed by the line
// that points to --device, --simulate and --help.
void print_usage(FILE* out);

// Puts a -f name without a directory (in `filename`, `n` bytes) into the
// directory of --log-dir, if one was given; false when it would not fit.
bool apply_log_dir_option(char* filename, size_t n);

// Puts the line settings of a --line option, if one was given, into `pdef`;
// called once the short options have given the port its defaults.
void apply_line_option(PORT_DEF* pdef);
