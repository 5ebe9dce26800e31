#pragma once
// A raw log played back as the receiver: its bytes reach the program through
// the ring buffer like a receiver's, paced by the log's own clock (the GPS
// times of its time reports and fixes), or at the line speed where it has
// none. Nothing is ever sent.

#include "serial/serial.h"

// The speed that plays as fast as the program takes the bytes.
constexpr double kReplayAsFastAsPossible = 0.0;

// The replay device, to pass to serial_use_device; the device path is the
// log file.
const SERIAL_DEVICE* replay_device();

// Sets how fast replays play: `speed` times as recorded (1 as recorded), or
// kReplayAsFastAsPossible. Returns 0, or -1 (unchanged) for a speed that is
// neither that nor a number from 0.01 to 10000.
int replay_set_speed(double speed);

// Sets whether replays go on at the end of the log, reading what is added to
// it as it grows (as tail -f does) until the port is closed, instead of
// ending; set before the device opens.
void replay_set_follow(bool on);

// Reads a speed as the command line gives it, "max" or a number, into
// `speed`; false when it is neither.
bool replay_parse_speed(const char* text, double* speed);
