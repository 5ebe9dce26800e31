#pragma once
// Where the receiver stream of a log directory's runs lies in its hourly
// files: a small file of marks beside the logs, each saying that a byte of
// a file is a place of the stream, so that a program logging there again
// goes on counting the stream from where the last run ended, and can read
// that run's last bytes back. The hourly files themselves stay as they are;
// the index is replaced whole by a rename, never written in place.

#include <cstddef>
#include <cstdint>

#include "rawlog/rawlog.h"

// The index's file in the log directory, beside kLogDirLockName.
constexpr char kStreamIndexName[] = ".rowaterm-stream";
// After a run that crashed, the next one's stream begins this far beyond
// what the log holds: more than the crashed run can have received and
// given out without writing it out, so that no place it gave is given
// again to other bytes.
constexpr unsigned long long kCrashSkipBytes = 1ull << 20;
// Marks kept: the latest, enough for many hours and restarts back.
constexpr int kStreamMarksMax = 64;
// An hourly file's name, "Twww-hhh.ROW" and its NUL, with room.
constexpr size_t kMarkNameSize = 16;

// Byte `offset` of the hourly file `name` is place `pos` of the stream, in
// the run that began at place `run`.
struct STREAM_MARK {
  char name[kMarkNameSize];
  unsigned long long offset, pos, run;
};

struct STREAM_INDEX {
  STREAM_MARK marks[kStreamMarksMax];  // oldest first
  int count;
  // The last run stopped as it should at place `stop_pos`, after noting
  // `stop_events` station events there; false after a crash.
  bool stopped;
  unsigned long long stop_pos;
  unsigned stop_events;
  // A run began at place `run_pos` and has not stopped: it is going on, or
  // it crashed.
  bool running;
  unsigned long long run_pos;
};

// Reads the index of `dir` (null or "": the working directory); false, and
// `ix` empty, when there is none or it is not one.
bool stream_index_load(const char* dir, STREAM_INDEX* ix);

// Replaces the index of `dir` with `ix`: written to a new file, synced and
// renamed over the old one; false with errno set when it could not be, and
// then the old one is removed.
bool stream_index_save(const char* dir, const STREAM_INDEX* ix);

// Adds the mark that byte `offset` of the hourly file `path` (its
// directory in front is left out) is place `pos` of the run begun at
// `run`; the oldest goes when the index is full. The run is no longer
// stopped.
void stream_index_mark(STREAM_INDEX* ix, const char* path, unsigned long long offset, unsigned long long pos,
                       unsigned long long run);

// Notes that a run began at place `pos`, so that a crash before it wrote
// a file is known as one.
void stream_index_run(STREAM_INDEX* ix, unsigned long long pos);

// Notes that the run stopped as it should at place `pos`, with `events`
// station events noted there.
void stream_index_stop(STREAM_INDEX* ix, unsigned long long pos, unsigned events);

// The stream of the earlier runs as the log of `dir` still holds it.
struct STREAM_TAIL {
  unsigned long long end;   // where their stream ended: the next run's first place
  unsigned end_events;      // station events noted at `end` (0 after a crash)
  unsigned long long next;  // the next run's first place: `end`, or after a crash kCrashSkipBytes on
  unsigned long long from;  // the first place of the bytes still held, contiguous up to `end`
  int first_mark;           // the mark that holds `from`; -1 when none holds a byte
  bool run_start;           // a run began at `from`, its framing fresh there
};

// Where the stream of `ix` ended and the places of its last bytes, at most
// `want` of them, that the files of `dir` hold without a hole. A file
// compressed since (NAME.zst) holds what it held; one removed holds
// nothing; after a crash (no stop) the stream ends where the last file
// ends, or where the crashed run began when that is later.
STREAM_TAIL stream_index_tail(const char* dir, const STREAM_INDEX* ix, unsigned long long want);

// Reads the places [`from`, tail.end) of the tail (`from` at or after
// tail.from) in order, handing them to `take` a chunk at a time with their
// place; `fresh` is true for the chunk that begins a run. False when a file
// gave less than the index says (the chunks before it were handed over).
bool stream_index_read(const char* dir, const STREAM_INDEX* ix, const STREAM_TAIL& tail, unsigned long long from,
                       void (*take)(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh));
