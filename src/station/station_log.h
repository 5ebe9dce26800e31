#pragma once
// The station's raw log: hourly files of the receiver's stream in the log
// directory, which the station holds locked, written out at least every
// 250 ms, reopened on request and closed at the end.

#include <cstddef>

#include "rawlog/log_upkeep.h"
#include "rawlog/rawlog.h"
#include "rawlog/stream_index.h"

// Locks `dir` (null or "": the working directory) and starts hourly logging
// into it; the notes of the log become the station's messages. With
// `compress` each hour's file, once closed, is compressed in the background;
// with `keep_days` above 0 files older than that are removed at the start
// and at every hour. False with one line in `err` when the directory cannot
// be had.
bool station_log_start(const char* dir, bool compress, double keep_days, char* err, size_t errlen);

// Where the stream of the earlier runs on the log directory ended (0 on a
// new one), the place this run's stream goes on from (tail.next), and the
// places of their last bytes, at most `want`, that the log still holds;
// call before stream_start.
STREAM_TAIL station_log_tail(unsigned long long want);

// Reads the places from `from` of `tail` back from the log, handing them
// to `take` in order (stream_index_read); false when a file gave less.
bool station_log_replay(const STREAM_TAIL& tail, unsigned long long from,
                        void (*take)(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh));

// The stream observer that writes the receiver's bytes to the log and
// switches its hourly files.
struct STREAM_OBSERVER;
const STREAM_OBSERVER* station_log_observer();

// Calls `watch` (null: nothing) with every note of the log as well, after
// the station has said it, and `upkeep` (null: nothing) in the main flow
// with what the upkeep did to a file (compressed in the background,
// removed for the days kept), once the loop runs: for the network views.
void station_log_watch(void (*watch)(LOG_NOTE note, const char* name, int err),
                       void (*upkeep)(UPKEEP_NOTE note, const char* name));

// Closes the current file and opens one of the same name (after logrotate
// renamed it), losing no byte.
void station_log_reopen();

// The current file's name, "" when none is open.
const char* station_log_file();

// Writes out and closes the log, gives the directory back; false when a log
// of this run lost data (said already).
bool station_log_stop();
