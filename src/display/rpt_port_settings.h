#pragma once
// Formatters of the port, output and power settings reports.

#include "protocol/struct.h"

// 0x3D: channel A protocols, speeds and character format (older form).
void show_chan_A_config(const ROWAPKT* rpt);
// 0x8F-03: channel B protocols, speeds and character format (older form).
void rpt_8F03(const ROWAPKT* rpt);
// 0xBC: one receiver serial port's speeds, character format and protocols.
void rpt_rcvr_serial_port_config(const ROWAPKT* rpt);
// 0x55: the four I/O option bytes and one line per option they select.
void rpt_io_opt(const ROWAPKT* rpt);
// 0x7B: the NMEA output interval, mask and the sentences it switches on.
void rpt_nmea_parameters(const ROWAPKT* rpt);
// 0x8F-40: sentence flags, heartbeat sentence, offset, frequency, vehicle id.
void rpt_8F40(const ROWAPKT* rpt);
// 0x8F-24: the announced shutdown.
void rpt_8F24(const ROWAPKT* rpt);
// 0x8F-25: the low-power mode mask and the modes it selects.
void rpt_8F25(const ROWAPKT* rpt);
// 0x8F-27: the sleep period and awake time.
void rpt_8F27(const ROWAPKT* rpt);
