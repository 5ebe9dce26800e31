#pragma once
// The short options of the command line.

// Reads the command line options in order into pdef and the log's settings;
// 0 when a -c option selected a port (opened afterwards by the caller), 1 for
// a syntax error or none.
int ParseCommandLine(int argc, char** argv);
