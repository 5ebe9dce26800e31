#pragma once
// rowaterm's start, its wait loop and its shutdown.

#include <cstdint>

#include "serial/serial.h"

// While nonzero the wait loop neither reads the line nor runs the repeat
// timer and the sky view: a port dialog is about to replace its settings.
extern int16_t serial_port_hold;

// Runs the whole program on the installed front end (the terminal when none
// is installed); returns the exit status of a normal end.
int rowaterm_main(int argc, char** argv);

// Makes the wait loop and the logged, counted line the ones that the units
// below control reach through read_rpts_wait_for_kbhit, getb and
// send_packet; rowaterm_main does this at start.
void main_loop_install();

// Shuts down orderly and exits with status `sig` (1 when a log of this run
// lost data).
[[noreturn]] void ctrlchandler(int sig);

// Closes the log, releases the serial port and gives the screen back;
// returns 0, or 1 after writing "rowaterm: log 'NAME' is incomplete: REASON"
// to standard error when a log of this run lost data.
int closechat();

// The port could not be set up: gives the terminal back, writes the driver's
// lines to standard error and returns 1, the status the program ends with.
int port_failure(const SIO_ERROR* error);
