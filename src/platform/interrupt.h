#pragma once
// Interrupts of the interactive session: SIGINT, SIGTERM, SIGHUP, and Ctrl-C
// read from the keyboard in raw mode. The handlers only record the signal;
// the shutdown itself runs in the main flow.

// Installs the signal handlers and creates the wake-up pipe.
void interrupt_install();

// Records an interrupt with status `sig` (e.g. Ctrl-C read as a key: SIGINT).
void interrupt_raise(int sig);

// The pending interrupt's signal number, or 0 when none is pending.
int interrupt_pending();

// A descriptor that is readable while an interrupt is pending (-1 before install).
int interrupt_fd();
