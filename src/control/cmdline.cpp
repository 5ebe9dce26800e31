// The short options: -c<n> selects the port, -f<name> names the raw log and a
// bare -f selects hourly log files. Options start with '-' or '/'.

#include <cstring>

#include "control/cmdline.h"

#include "console/pc_port.h"
#include "rawlog/rawlog.h"

// The first word the command line did not use, and whether it followed a
// bare -f (a log name given with a space).
static const char* refused_word = nullptr;
static bool refused_after_bare_f = false;

static int refuse(const char* word, bool after_bare_f) {
  refused_word = word;
  refused_after_bare_f = after_bare_f;
  return 1;
}

const char* cmdline_refused_word(bool* after_bare_f) {
  *after_bare_f = refused_after_bare_f;
  return refused_word;
}

int ParseCommandLine(int argc, char** argv) {
  int retval = 1;
  refused_word = nullptr;
  refused_after_bare_f = false;
  bool after_bare_f = false;
  // argv[0] is skipped: here a program path such as /usr/bin/rowaterm starts
  // with an option character, and /c.../rowaterm would read as -c.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Nothing given is dropped: a word that is no option refuses the line.
    if (arg[0] != '-' && arg[0] != '/') return refuse(arg, after_bare_f);
    after_bare_f = false;
    const char* value = arg + 2;
    switch (arg[1]) {
      case 'c':
      case 'C': {
        // Only the first character is read: -c12 selects port 1, and a
        // bare -c gives a negative port.
        const int port = value[0] - '0';
        if (port < 0 || port > 2) return 1;
        pdef.port = static_cast<int16_t>(port);
        pdef.baud_code = 7;
        pdef.databits = 3;
        pdef.parity_code = 8;
        pdef.stopbits = 0;
        retval = 0;
        break;
      }
      case 'f':
      case 'F':
        if (value[0] == '\0') {
          rowafiletype = 2;
          after_bare_f = true;
        } else {
          // The name is recorded here, cut to the size of the name buffer;
          // the file is opened once the screen is up, since the dialog may
          // have questions.
          std::strncpy(rowafilename, value, kFilenameSize - 1);
          rowafilename[kFilenameSize - 1] = '\0';
        }
        break;
      default:
        return refuse(arg, false);
    }
  }
  return retval;
}
