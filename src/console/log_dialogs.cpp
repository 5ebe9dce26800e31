#include "console/log_dialogs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/prompts.h"
#include "console/windows.h"
#include "platform/screen.h"

constexpr int kTypedNameMax = 70;

static void show_device_refusal(const char* name) {
  scr_printf("Not logging to '%s': it is the log being played back.", name);
  show_crlf();
}

// A note in the raw log's own words, on a line of its own.
static void show_note(LOG_NOTE note, const char* name, int err) {
  char line[kFilenameSize + 128];
  log_note_line(note, name, err, line, sizeof line);
  scr_puts(line);
  show_crlf();
}

// A file another program writes (another console, a station) is never
// written by this one.
static void show_in_use(const char* name, int writer) { show_note(LOG_NOTE::kInUse, name, writer); }

// "Could not open" with the system's reason on the line after it; a FIFO
// that no program reads gets one line that says so.
static void show_open_error(const char* name, int err) {
  if (log_no_reader(name, err)) {
    scr_printf("Not logging to '%s': it is a FIFO that no program reads.", name);
    show_crlf();
    return;
  }
  scr_printf("Could not open '%s'.", name);
  show_crlf();
  scr_puts(std::strerror(err));
  show_crlf();
}

void show_hour_note(LOG_NOTE note, const char* name, int err) {
  switch (note) {
    case LOG_NOTE::kNewHour:
      new_cmd_window();
      return;
    // Closing and opening follow each other on one line; after a failed
    // close the line stays open and the command window current, as the
    // switch ends there.
    case LOG_NOTE::kClosed:
      scr_printf("Closing '%s'.", name);
      return;
    case LOG_NOTE::kCloseFailed:
      scr_printf("File close error, '%s'", name);
      return;
    case LOG_NOTE::kRefused:
      show_device_refusal(name);
      break;
    case LOG_NOTE::kOpened:
    case LOG_NOTE::kAppending:
      scr_printf(note == LOG_NOTE::kAppending ? "Appending to '%s'" : "Opened '%s'", name);
      show_crlf();
      break;
    case LOG_NOTE::kOpenFailed:
      show_open_error(name, err);
      break;
    case LOG_NOTE::kInUse:
    case LOG_NOTE::kHeldLost:
      show_note(note, name, err);
      break;
    case LOG_NOTE::kWriteFailed:
    case LOG_NOTE::kRecreated:
      return;
  }
  switch_window(0);
}

int append_or_overwrite(const char* newname, int16_t* append_mode) {
  if (newname[0] == '\0') return 1;
  // Looked up, not opened: opening a FIFO to read it waits for a writer.
  struct stat st;
  if (stat(newname, &st) != 0) return 0;
  if (log_is_source(newname)) {
    show_device_refusal(newname);
    return 1;
  }
  if (const int writer = log_file_writer(newname)) {
    show_in_use(newname, writer);
    return 1;
  }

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
    int writer = 0;
    stream = log_open_locked(newname, append_mode == 1, &writer);
    if (stream) break;
    // Taken by another program since the question: another name, too.
    if (writer)
      show_in_use(newname, writer);
    else
      show_open_error(newname, errno);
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
  if (log_close_stream(stream_ptr, filename) == 0) {
    scr_printf("Closing '%s'.", filename);
  } else {
    scr_printf("File close error, '%s'", filename);
  }
  show_crlf();
}
