#pragma once
// The headless front end for tests: the same screen model, keys from a
// script, no terminal. A session always ends: once the script is used up and
// no idle hook is installed (or the hook stops adding keys for a long run of
// calls), every key read is Esc (27), which aborts prompts and, twice, ends
// the main loop.

#include <cstdint>

// Counts of what the program asked of the front end since headless_open.
struct HEADLESS_STATS {
  int presents;           // present() calls
  int waits;              // wait() calls
  int idle_calls;         // calls of the idle hook
  int keys_read;          // getkey() results, supplied Esc keys included
  int escapes_supplied;   // Esc keys made up because the script was used up
  int last_wait_fd;       // wake_fd of the last wait()
  int last_wait_timeout;  // timeout_ms of the last wait()
};

// Installs the headless front end: scr_init(0x07), an empty key script, no
// idle hook, zeroed statistics.
void headless_open();

// Appends `n` key codes to the script; codes beyond the script's capacity of
// 4096 pending keys are dropped.
void headless_keys(const char* keys, int n);

// Installs `fn` (nullptr: none), called with `ctx` whenever the program waits
// or reads a key while the script is empty; the hook injects received bytes
// or keys there, and removes itself when its part of the session is over.
void headless_on_idle(void (*fn)(void* ctx), void* ctx);

// The number of scripted keys not yet read.
int headless_keys_left();

// The statistics since headless_open.
HEADLESS_STATS headless_stats();
