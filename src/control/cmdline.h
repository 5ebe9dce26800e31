#pragma once
// The short options of the command line.

// Acts on the command line options in order; 0 when a -c option opened a
// port, 1 for a syntax error.
int ParseCommandLine(int argc, char** argv);
