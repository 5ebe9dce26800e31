#pragma once
// The keystroke dispatcher.

#include <cstdint>

// Carries out one keystroke; returns with the report window current.
void do_command(uint8_t kbch);
