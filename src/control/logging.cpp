// The raw log: one file the user names, or one file per hour of GPS time
// switched by the receiver's time reports, and the dialogs that open and
// close the named file.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "console/rowa_utl.h"
#include "control/rowaterm.h"
#include "platform/screen.h"

constexpr double kSecondsPerHour = 3600.0;
// More than an hour before any real time, so the first time report opens a file.
constexpr double kNoFileStart = -4000.0;
constexpr int kTypedNameMax = 70;

// The GPS time at which the hour of the current hourly file began.
static double file_start_time = kNoFileStart;

void reset_auto_file() { file_start_time = kNoFileStart; }

bool log_file_status(const char** name, long* size) {
  if (!rowastream) return false;
  *name = rowafilename;
  // The stream's position counts the bytes still in its buffer, and for a
  // file opened to append it starts at the old end.
  const long pos = ftell(rowastream);
  *size = pos > 0 ? pos : 0;
  return true;
}

// The C library disassociates a stream even when fclose fails, so the
// handle is given up either way; only the message tells the two apart.
static bool close_log(FILE** stream_ptr) {
  const bool closed = fclose(*stream_ptr) == 0;
  *stream_ptr = nullptr;
  return closed;
}

void open_auto_file(double current_time) {
  if (rowafiletype != 2) return;
  // A time whose week number an int cannot hold is no receiver's time; it
  // would make the file name meaningless and its conversion undefined.
  if (!(std::fabs(current_time / kGpsWeekSeconds) < 2147483647.0)) return;
  if (!(file_start_time + kSecondsPerHour < current_time)) return;

  new_cmd_window();
  file_start_time = current_time - std::fmod(current_time, kSecondsPerHour);

  if (rowastream) {
    if (!close_log(&rowastream)) {
      scr_printf("File close error, '%s'", rowafilename);
      return;
    }
    scr_printf("Closing '%s'.", rowafilename);
  }

  const int week_num = static_cast<int>(current_time / kGpsWeekSeconds);
  const int hour_of_week = static_cast<int>((current_time - week_num * kGpsWeekSeconds) / kSecondsPerHour);
  snprintf(rowafilename, sizeof rowafilename, "T%03d-%03d.ROW", week_num % 1000, hour_of_week);

  rowastream = fopen(rowafilename, "wb");
  if (rowastream) {
    scr_printf("Opened '%s'", rowafilename);
  } else {
    scr_printf("Could not open '%s'.", rowafilename);
  }
  show_crlf();
  switch_window(0);
}

int append_or_overwrite(const char* newname, int16_t* append_mode) {
  if (newname[0] == '\0') return 1;
  FILE* existing = fopen(newname, "rb");
  if (!existing) return 0;
  fclose(existing);

  scr_printf("Append to existing file '%s'?", newname);
  if (ask_verify()) {
    *append_mode = 1;
    return 0;
  }
  // An abort key at the first question counts as no; at the second it
  // leaves the abort flag set, and the caller gives up.
  *append_mode = 0;
  scr_printf("Overwrite existing file '%s'?", newname);
  return ask_verify() ? 0 : 1;
}

void open_file_storage(FILE** stream_ptr, char* filename) {
  set_cmd_esc(0);
  if (*stream_ptr) return;

  int16_t append_mode = 0;
  char newname[kFilenameSize];
  std::strncpy(newname, filename, sizeof newname - 1);
  newname[sizeof newname - 1] = '\0';

  int need;
  if (newname[0] == '\0') {
    scr_puts("No previous storage file.");
    scr_clreol();
    show_crlf();
    need = 1;
  } else {
    need = append_or_overwrite(newname, &append_mode);
    if (cmd_esc()) return;
  }

  FILE* stream;
  for (;;) {
    while (need) {
      scr_puts("Enter new output file name ('^Z' to abort): ");
      scr_clreol();
      if (get_prompt_string(newname, kTypedNameMax) == 0) return;
      need = append_or_overwrite(newname, &append_mode);
      if (cmd_esc()) return;
    }
    stream = fopen(newname, append_mode == 1 ? "ab" : "wb");
    if (stream) break;
    scr_printf("Could not open '%s'.", newname);
    show_crlf();
    need = 1;
  }

  *stream_ptr = stream;
  std::memcpy(filename, newname, sizeof newname);
  scr_printf("Saving to '%s'.", filename);
  show_crlf();
}

void close_file_storage(FILE** stream_ptr, const char* filename) {
  set_cmd_esc(0);
  if (!*stream_ptr) return;

  scr_printf("Currently storing data to '%s'. Close file?", filename);
  if (!ask_verify()) {
    show_crlf();
    set_cmd_esc(1);
    return;
  }
  if (close_log(stream_ptr)) {
    scr_printf("Closing '%s'.", filename);
  } else {
    scr_printf("File close error, '%s'", filename);
  }
  show_crlf();
}
