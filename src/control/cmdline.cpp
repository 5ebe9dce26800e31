// The short options: -c<n> selects the port, -f<name> names the raw log and a
// bare -f selects hourly log files. Options start with '-' or '/'.

#include <cstring>

#include "control/cmdline.h"

#include "console/pc_port.h"
#include "rawlog/rawlog.h"

int ParseCommandLine(int argc, char** argv) {
  int retval = 1;
  // argv[0] is skipped: here a program path such as /usr/bin/rowaterm starts
  // with an option character, and /c.../rowaterm would read as -c.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') continue;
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
        } else {
          // The name is recorded here, cut to the size of the name buffer;
          // the file is opened once the screen is up, since the dialog may
          // have questions.
          std::strncpy(rowafilename, value, kFilenameSize - 1);
          rowafilename[kFilenameSize - 1] = '\0';
        }
        break;
      default:
        break;
    }
  }
  return retval;
}
