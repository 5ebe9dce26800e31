#pragma once
// Formatters of what the receiver says about itself: versions, health,
// system message, identity, oscillator, time-set answer, last fix and the
// result of a settings save. Each appends its text at the dispatcher's write
// position, or sets `parsed` to 2 and writes nothing when the unpacker
// refuses the packet.

#include "protocol/struct.h"

// 0x45: firmware versions and dates of both processors.
void rpt_SW_version(const ROWAPKT* rpt);
// 0x46: status code and the set bits of the health byte.
void rpt_rcvr_health(const ROWAPKT* rpt);
// 0x48: the receiver's 22-character system message.
void rpt_GPS_system_message(const ROWAPKT* rpt);
// 0x4B: machine/code id and the status bits.
void rpt_rcvr_id_and_status(const ROWAPKT* rpt);
// 0x4D: oscillator offset in Hz and parts per million.
void rpt_oscillator_offset(const ROWAPKT* rpt);
// 0x4E: the answer to a time set.
void rpt_GPS_time_set_response(const ROWAPKT* rpt);
// 0x57: source, diagnostic code, time and week of the last fix.
void rpt_last_fix_info(const ROWAPKT* rpt);
// 0x8F-26: whether the write to non-volatile memory succeeded.
void rpt_8F26(const ROWAPKT* rpt);
