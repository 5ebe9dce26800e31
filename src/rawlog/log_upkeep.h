#pragma once
// Upkeep of the closed hourly logs: each compressed to NAME.zst in a
// background thread, and files older than a number of days removed. Neither
// ever touches the file being written.

#include <cstddef>

constexpr int kCompressQueueMax = 64;
// A file is compressed only while the disk keeps this much free beyond the
// file's own size, so compressing never fills the disk the open log needs.
constexpr unsigned long long kCompressSpareBytes = 64ull << 20;

// What the upkeep did to a file.
enum class UPKEEP_NOTE { kCompressed, kCompressFailed, kRemoved, kRemoveFailed };

// Whether `note` is a failure.
inline bool upkeep_failed(UPKEEP_NOTE note) {
  return note == UPKEEP_NOTE::kCompressFailed || note == UPKEEP_NOTE::kRemoveFailed;
}

// What the upkeep tells: what it did, the file it did it to (for a
// compression the original's name, for a directory that could not be
// looked in the directory's) and one line saying so.
using UPKEEP_TELL = void (*)(UPKEEP_NOTE note, const char* name, const char* line);

// Starts the compressing thread; false with the reason in `err`.
bool compress_start(UPKEEP_TELL tell, char* err, size_t errlen);

// Queues the closed log `name` for compressing: written to NAME.zst.tmp,
// synced, renamed to NAME.zst, read back and compared, and only then the
// original removed. A full queue, a failure or too little free space leaves
// the file as it is, said in one line.
void compress_queue(const char* name);

// Finishes the file being compressed and ends the thread; files still
// queued stay as they are.
void compress_stop();

// Compresses `name` at once in the calling thread, as the thread does;
// true when NAME.zst holds it and the original is gone.
bool compress_file(const char* name, UPKEEP_TELL tell);

// Whether `name` is an hourly log's name, plain or compressed:
// Twww-hhh.ROW(.zst).
bool hourly_log_name(const char* name);

// Syncs the directory of the file `name` ("." for none), so that a rename
// into it lasts.
void sync_dir_of(const char* name);

// Removes the hourly logs (Twww-hhh.ROW and .ROW.zst) in `dir` (null or "":
// the working directory) last written more than `days` days ago, except
// `open_name`, the file being written; tells each. Returns how many.
int remove_old_logs(const char* dir, double days, const char* open_name, UPKEEP_TELL tell);
