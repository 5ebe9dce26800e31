#pragma once
// Almanac transfer: the receiver's GPS system data (almanacs, health page,
// ionosphere and UTC parameters) into GPSALM.DAT and back. A transfer runs
// inside one keystroke and reads the line itself, through getb, with report
// records of its own; every wait ends when a key is pressed (the key stays
// for the main loop) or an interrupt is pending, with the abort flag raised.

#include <cstdint>

#include "protocol/packet.h"

// Downloads the system data into a temporary file beside GPSALM.DAT and
// puts it in place of GPSALM.DAT once every block is on the disk; 1 then,
// 0 otherwise, when the previous GPSALM.DAT stays as it was and the
// temporary file is removed.
int almgetb();

// Loads the blocks of GPSALM.DAT into the receiver; 0 when the transfer
// could not start (no file, no I/O options), 1 once it started, however it
// ended.
int almputb();

// Feeds received bytes to `rpt` until a byte completes a report with packet
// code `rpt_code` (abort flag untouched), or until a key or an interrupt is
// waiting (abort flag raised); blocks while the line is quiet.
void wait_for_report(ROWAPKT* rpt, uint8_t rpt_code);

// As wait_for_report, for a report 0x58 whose type byte is `parm1` and SV
// byte `parm2`.
void wait_for_58(ROWAPKT* rpt, uint8_t parm1, uint8_t parm2);

// The download's request sequence into the file almgetb has open: header,
// health page, almanacs of SV 1 to 32, ionosphere, UTC; 1 when every block
// was stored, 0 at the first step that failed.
int fetchall();

// The steps of fetchall, each into the file almgetb has open: one request,
// its answer awaited in `rpt` and its block appended; 1 on success, 0 when a
// key ended the wait or the answer was refused or malformed (after a
// one-line message).
// Health page, t_oa and wn_oa (type 3).
int get_and_store_health(ROWAPKT* rpt);
// Almanac of satellite `sv` (type 2).
int get_and_store_alm(ROWAPKT* rpt, uint8_t sv);
// Ionosphere parameters (type 4).
int get_and_store_iono(ROWAPKT* rpt);
// UTC parameters (type 5).
int get_and_store_utc(ROWAPKT* rpt);

// Reads the next block of the file almputb has open, sends it as a 0x38
// load and waits for its answer in `rpt`; 1 when a block was sent and
// answered, 0 when the upload is to stop (end of file, a file that ends
// inside a block, malformed block, Enter, a key during the wait).
int read_and_load_data(ROWAPKT* rpt);
