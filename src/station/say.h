#pragma once
// The station's messages: one line each on standard error, with the syslog
// priority in front when standard error is the journal's stream.

#include <cstddef>

enum class SAY_LEVEL { kError = 3, kWarning = 4, kInfo = 6 };

// Decides once, from JOURNAL_STREAM, whether lines carry their priority
// ("<6>...") or the program's name ("rowastation: ...").
void say_init();

// Writes one formatted line at `level`; a line never mixes with another
// thread's, and a line feed in the text becomes a space.
void say(SAY_LEVEL level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Called with every line said, after it was written (null: none); the
// station's event streams take its messages from here.
void say_set_listener(void (*listener)(SAY_LEVEL level, const char* line));
