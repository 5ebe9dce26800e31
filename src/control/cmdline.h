#pragma once
// The short options of the command line.

// Reads the command line options in order into pdef and the log's settings;
// 0 when a -c option selected a port (opened afterwards by the caller), 1 for
// a syntax error, none, or a word it does not use (an unknown option, a
// stray word), which is then named by cmdline_refused_word.
int ParseCommandLine(int argc, char** argv);

// The word that made the last ParseCommandLine refuse its line, or null when
// none did (no port, a bad port); `after_bare_f` is set when it followed a
// bare -f, as a log name given with a space does.
const char* cmdline_refused_word(bool* after_bare_f);
