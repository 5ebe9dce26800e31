#pragma once
// The station's questions to the receiver: tracking status of every
// satellite and the signal levels, as the sky view asks for them, and the
// satellites in the fix, every few seconds, so the network views have fresh
// satellites to show. Meant as a
// clock of the station's loop (wait, then tick).

#include <cstdint>

#include "protocol/packet.h"

// Sends one packet to the receiver; false when it did not go out.
using POLL_SEND = bool (*)(const ROWAPKT* pkt);

// Asks every `interval_s` seconds (0: never, the line stays quiet) through
// `send`; the first questions go out at the first tick.
void poll_setup(double interval_s, POLL_SEND send);

// Milliseconds from `now_ms` until the next questions are due, or -1 when
// the station does not ask.
int poll_wait_ms(uint32_t now_ms);

// Sends the questions when they are due. While the device is gone nothing
// goes out, and the next try is a whole interval later.
void poll_tick(uint32_t now_ms);
