#pragma once
// The PC serial port settings dialog: speed and character format of the PC's
// port, chosen from two common settings or one by one; the port in use, and
// a change of its settings that a receiver port dialog asks for.

#include <cstdint>

#include "serial/serial.h"

// The port in use and its settings.
extern PORT_DEF pdef;

// The settings the PC port is to follow (codes as in PORT_DEF), asked for
// while pc_change_com is 1; the keystroke dispatcher applies them.
extern int16_t pc_baud_rate, pc_data_bits, pc_parity, pc_stop_bits;
extern int16_t pc_change_com;

// Asks for the PC port to follow a change of the receiver's port: the codes
// are applied one second after the current keystroke's command was sent.
void change_PC_serial_settings(int baud_code, int databits, int parity_code, int stopbits);

// Forgets the port in use and any change asked for, for a new run.
void pc_port_reset();

// Asks whether and how to change `pdef`'s speed, data bits, parity and stop
// bits (never its port number) and stores the answer there; returns 0 when
// it stored settings (a shortcut, or a confirmed choice, even one equal to
// the current settings), 1 after a no or an abort. The caller re-initialises
// the port on 0.
int set_buf_serial_port(PORT_DEF* pdef);

// True when the line settings of `pdef`'s port belong to a serial port
// server at the other end of a TCP connection, where they are set; it then
// says so in the current window. False, and nothing shown, for a local port.
bool pc_port_set_on_server(const PORT_DEF* pdef);
