#pragma once
// The seam between the program and whatever shows the screen model and
// delivers keys: the real terminal, or a headless script in tests.

struct FRONTEND {
  int (*kbhit)();                             // nonzero when a key is waiting; never blocks
  int (*getkey)();                            // next key code 0..255; an extended key arrives as 0, then its scan code
  void (*wait)(int wake_fd, int timeout_ms);  // blocks until a key, `wake_fd` readable, an interrupt or the time-out
  void (*present)();                          // brings what the user sees up to date with the screen model
  void (*close)();                            // gives the terminal back; harmless when called twice
};

// Makes `fe` the current front end (nullptr: none).
void frontend_use(const FRONTEND* fe);

// The current front end, or nullptr before one is installed.
const FRONTEND* frontend();

// Closes the current front end, if any, and forgets it; used on every exit
// path so the terminal is always given back before anything is printed.
void frontend_close();
