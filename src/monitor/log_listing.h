#pragma once
// The raw log files of the station's log directory, as the network views
// offer them: only names of the form the station writes (Twww-hhh.ROW, and
// .ROW.zst once compressed) are listed, and a file is opened only by a name
// the listing holds, never by joining a name from outside into a path.

#include <sys/types.h>

#include <cstddef>
#include <ctime>

#include "monitor/text_out.h"

constexpr size_t kLogNameMax = 32;
constexpr int kLogListMax = 4096;

struct LOG_ENTRY {
  char name[kLogNameMax];
  off_t size;
  time_t modified;
  bool compressed;
};

// True when `name` is a name the station gives its logs.
bool log_name_ok(const char* name);

// Lists the log files of directory `dir` into `out` (room for `max`),
// sorted by name; returns how many, or -1 when the directory cannot be read.
int log_list(const char* dir, LOG_ENTRY* out, int max);

// Writes the listing as a JSON array of objects with "name", "size",
// "modified" (Unix seconds and ISO 8601 UTC) and "compressed".
void log_list_json(const LOG_ENTRY* list, int n, TEXT_OUT* out);

// Opens the log named `name` for reading when the listing of `dir` holds
// it, filling `entry`; returns the descriptor, or -1 (404 for the caller).
int log_listed_open(const char* dir, const char* name, LOG_ENTRY* entry);
