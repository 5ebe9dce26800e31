#pragma once
// Steps shared by the command dialogs.

#include <cstdint>

#include "commands/keystrokes.h"
#include "protocol/packet.h"

// 1 when `sv_prn` is a satellite number from 1 to 32; otherwise writes
// "SV number must be between 1 and 32 inclusive" (no line end) and returns 0.
int prn_valid(uint8_t sv_prn);

// Asks `prompt` with the choices "Request" and "Set"; on "Request" builds
// the query into `pCmd` with `query`. True only when "Set" was chosen and the
// dialog goes on; false after "Request" or an abort (flag set).
bool ask_set(const char* prompt, ROWAPKT* pCmd, CMD_FN query);
