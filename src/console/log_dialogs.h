#pragma once
// The console's side of the raw log: the dialogs that open and close the
// named file (Ctrl-F, Ctrl-G, the -f questions) and the messages of an
// hourly switch in the command window.

#include <cstdint>
#include <cstdio>

#include "rawlog/rawlog.h"

// The dialog that opens a named log file, offering `filename` (a buffer of
// kFilenameSize bytes) first; stores the stream in *stream_ptr and the name
// used in `filename`, or leaves both alone when the user gives up. Does
// nothing when *stream_ptr is already open.
void open_file_storage(FILE** stream_ptr, char* filename);

// Asks how to treat an existing file `newname`: returns 0 when the name can
// be used, 1 when another is needed; for an existing file sets *append_mode
// to 1 (append) or 0 (overwrite).
int append_or_overwrite(const char* newname, int16_t* append_mode);

// The dialog that closes the log *stream_ptr, named `filename`, after the
// user confirms; *stream_ptr is none afterwards, also when the close failed.
// A refusal leaves the file open and sets the abort flag.
void close_file_storage(FILE** stream_ptr, const char* filename);

// Shows a note of an hourly switch (any but kWriteFailed): kNewHour opens a
// fresh command window, the others write their message there; the report
// window is current again once a file was tried.
void show_hour_note(LOG_NOTE note, const char* name, int err);
