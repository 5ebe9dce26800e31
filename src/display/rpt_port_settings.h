#pragma once
// Report kinds of the port, output and power settings reports.

#include "display/report_kind.h"

// 0x3D: channel A protocols, speeds and character format (older form).
extern const RPT_KIND show_chan_A_config;
// 0x8F-03: channel B protocols, speeds and character format (older form).
extern const RPT_KIND rpt_8F03;
// 0xBC: one receiver serial port's speeds, character format and protocols.
extern const RPT_KIND rpt_rcvr_serial_port_config;
// 0x55: the four I/O option bytes and one line per option they select.
extern const RPT_KIND rpt_io_opt;
// 0x7B: the NMEA output interval, mask and the sentences it switches on.
extern const RPT_KIND rpt_nmea_parameters;
// 0x8F-40: sentence flags, heartbeat sentence, offset, frequency, vehicle id.
extern const RPT_KIND rpt_8F40;
// 0x8F-24: the announced shutdown.
extern const RPT_KIND rpt_8F24;
// 0x8F-25: the low-power mode mask and the modes it selects.
extern const RPT_KIND rpt_8F25;
// 0x8F-27: the sleep period and awake time.
extern const RPT_KIND rpt_8F27;
