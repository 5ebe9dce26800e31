#pragma once
// Report kinds of what the receiver says about itself: versions, health,
// system message, identity, oscillator, time-set answer, last fix and the
// result of a settings save. Each kind's text and JSON fields are
// written from the record its unpacker fills.

#include "display/report_kind.h"

// 0x45: firmware versions and dates of both processors.
extern const RPT_KIND rpt_SW_version;
// 0x46: status code and the set bits of the health byte.
extern const RPT_KIND rpt_rcvr_health;
// 0x48: the receiver's 22-character system message.
extern const RPT_KIND rpt_GPS_system_message;
// 0x4B: machine/code id and the status bits.
extern const RPT_KIND rpt_rcvr_id_and_status;
// 0x4D: oscillator offset in Hz and parts per million.
extern const RPT_KIND rpt_oscillator_offset;
// 0x4E: the answer to a time set.
extern const RPT_KIND rpt_GPS_time_set_response;
// 0x57: source, diagnostic code, time and week of the last fix.
extern const RPT_KIND rpt_last_fix_info;
// 0x8F-26: whether the write to non-volatile memory succeeded.
extern const RPT_KIND rpt_8F26;
