/*
 * Hands the command line to rowaterm_main and returns its exit status.
 */
#include "control/main_loop.h"

int main(int argc, char** argv) { return rowaterm_main(argc, argv); }
