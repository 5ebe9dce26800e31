#include "almanac/transfer.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "almanac/alm_file.h"
#include "console/line_io.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "platform/frontend.h"
#include "platform/interrupt.h"
#include "platform/screen.h"
#include "protocol/build.h"
#include "protocol/unpack.h"
#include "rawlog/rawlog.h"
#include "serial/serial.h"

static constexpr int kReturn = 0x0D;
static constexpr uint8_t kIoOptionsReport = 0x55;
static constexpr uint8_t kSysDataReport = 0x58;
// Start, type, SV and length bytes, the data, the end byte.
static constexpr int kBlockBufSize = 4 + kAlmMaxBlockData + 1;

// The open GPSALM.DAT, only while a transfer runs.
static FILE* almfile;
// Every packet this unit sends is built here.
static ROWAPKT cmd;
// Report records of their own, so the main loop's half-received packet and
// the transfers never disturb each other.
static ROWAPKT data_rpt;
static ROWAPKT io_rpt;
static ROWAPKT load_rpt;

static void send_cmd_packet() { send_packet(&cmd); }

static bool key_or_interrupt_waiting() {
  // A pending interrupt ends a wait like a key, so the transfer winds down
  // (output options restored, file closed) before the main loop shuts down;
  // the front end does not block while one is pending.
  return frontend()->kbhit() || interrupt_pending();
}

static bool report_matches(const ROWAPKT* rpt, uint8_t code, int type, int sv) {
  if (rpt->code != code) return false;
  if (type < 0) return true;
  // A report 0x58 shorter than its header has no type and SV bytes of its
  // own: what lies there belongs to an earlier packet.
  return rpt->len >= 3 && rpt->buf[1] == type && rpt->buf[2] == sv;
}

// One wait for a report: `type` < 0 takes any report with packet code
// `code`.
struct REPORT_WAIT {
  ROWAPKT* rpt;
  uint8_t code;
  int type, sv;
  bool over;  // the answer came, or a key, an interrupt or a lost device ended the wait
};

static bool report_wait_over(void* ctx) { return static_cast<const REPORT_WAIT*>(ctx)->over; }

// One byte at a time, so the wait ends at the byte that completes the answer
// and what follows it stays in the ring for the next wait.
static LINE_PASS serve_one_byte(void* ctx) {
  auto* w = static_cast<REPORT_WAIT*>(ctx);
  const int newbyte = getb();
  rowa_input_proc(w->rpt, newbyte);
  // Only the byte that completes a report makes it the answer: a report
  // left complete by an earlier wait on this record is not taken again.
  if (newbyte >= 0 && w->rpt->status == PS_COMPLETE && report_matches(w->rpt, w->code, w->type, w->sv)) {
    w->over = true;
    return LINE_MORE;
  }
  // A device that went away ends the transfer at once, as a key does.
  if (key_or_interrupt_waiting() || !serial_connected()) {
    set_cmd_esc(1);
    w->over = true;
    return LINE_MORE;
  }
  return newbyte >= 0 ? LINE_MORE : LINE_EMPTIED;
}

static void show_before_block(void*) {
  log_write_out();
  frontend()->present();
}

static int no_time_limit(void*) { return -1; }

static void wait_until(ROWAPKT* rpt, uint8_t code, int type, int sv) {
  REPORT_WAIT w = {rpt, code, type, sv, false};
  const LINE_WAIT wait = {report_wait_over, serve_one_byte, show_before_block, no_time_limit, &w};
  serve_line_until(&wait);
}

void wait_for_report(ROWAPKT* rpt, uint8_t rpt_code) { wait_until(rpt, rpt_code, -1, 0); }

void wait_for_58(ROWAPKT* rpt, uint8_t parm1, uint8_t parm2) { wait_until(rpt, kSysDataReport, parm1, parm2); }

// Reads the receiver's I/O options into `io`[4] through `rpt` and then stops
// its automatic output; false when a key ended the wait or the report was
// malformed, and then nothing more was sent.
static bool save_io_options_and_silence(ROWAPKT* rpt, uint8_t* io) {
  cmd_0x35q(&cmd);
  send_cmd_packet();
  wait_for_report(rpt, kIoOptionsReport);
  if (cmd_esc() || rpt_0x55(rpt, &io[0], &io[1], &io[2], &io[3]) != 0) return false;
  cmd_0x35s(&cmd, 0, 0, 0, 0);
  send_cmd_packet();
  return true;
}

static void restore_io_options(const uint8_t* io) {
  cmd_0x35s(&cmd, io[0], io[1], io[2], io[3]);
  send_cmd_packet();
}

// Closes almfile; false when a write to it failed, so a download that
// could not reach the disk is not reported as stored.
static bool close_almfile() {
  bool ok = !std::ferror(almfile);
  if (std::fclose(almfile) != 0) ok = false;
  almfile = nullptr;
  return ok;
}

// The download goes to a temporary file beside GPSALM.DAT (beside the file
// a symbolic link names), which replaces it only once every block is on the
// disk: a failed or interrupted download leaves the old file as it was.
struct ALM_TARGET {
  char path[PATH_MAX];      // the file the download replaces
  char temp[PATH_MAX + 8];  // the download until then
  bool existed;             // a previous file is there
};

static ALM_TARGET target;

enum class DOWNLOAD_OPEN { kOpened, kReadOnly, kFailed };

// Creates the temporary file and opens almfile on it; kReadOnly when the
// user keeps GPSALM.DAT read-only, kFailed when the file cannot be made or
// the name cannot be replaced by a file (a directory, a device).
static DOWNLOAD_OPEN open_download() {
  struct stat st;
  target.existed = lstat(kAlmFileName, &st) == 0;
  if (target.existed && S_ISLNK(st.st_mode)) {
    if (!realpath(kAlmFileName, target.path)) return DOWNLOAD_OPEN::kFailed;
  } else {
    std::snprintf(target.path, sizeof target.path, "%s", kAlmFileName);
  }
  mode_t mode;
  if (stat(target.path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return DOWNLOAD_OPEN::kFailed;
    // A file made read-only to keep it could not be overwritten in place,
    // and is not replaced by a rename either. Root passes every access
    // test, so the file's own write bits are what tell its wish.
    if ((st.st_mode & 0222) == 0 || access(target.path, W_OK) != 0) return DOWNLOAD_OPEN::kReadOnly;
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    target.existed = false;
    // What a plain create would have given the new file.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    return DOWNLOAD_OPEN::kFailed;
  }
  std::snprintf(target.temp, sizeof target.temp, "%s.XXXXXX", target.path);
  const int fd = mkstemp(target.temp);
  if (fd < 0) return DOWNLOAD_OPEN::kFailed;
  if (fchmod(fd, mode) == 0) almfile = fdopen(fd, "wb");
  if (almfile) return DOWNLOAD_OPEN::kOpened;
  close(fd);
  unlink(target.temp);
  return DOWNLOAD_OPEN::kFailed;
}

// The directory that holds `path`, so the rename itself reaches the disk.
static void sync_directory_of(const char* path) {
  char dir[PATH_MAX];
  std::snprintf(dir, sizeof dir, "%s", path);
  char* slash = std::strrchr(dir, '/');
  if (slash == dir) {
    dir[1] = '\0';
  } else if (slash) {
    *slash = '\0';
  } else {
    std::strcpy(dir, ".");
  }
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Ends the download: a complete one (`complete`) is written out to the disk
// and put in place of the old file; otherwise, or when that fails, the
// temporary file is removed. True when GPSALM.DAT now holds the download.
static bool finish_download(bool complete) {
  bool stored = false;
  if (complete) {
    const bool written = std::fflush(almfile) == 0 && fsync(fileno(almfile)) == 0;
    stored = close_almfile() && written && rename(target.temp, target.path) == 0;
    if (stored) sync_directory_of(target.path);
  } else {
    close_almfile();
  }
  if (!stored) unlink(target.temp);
  return stored;
}

// After a failed download: what became of the file the user had.
static void show_file_kept() {
  if (scr_wherex() > 1) show_crlf();
  scr_puts(target.existed ? "GPSALM.DAT unchanged." : "No GPSALM.DAT written.");
}

static void show_file_opened(const char* hint) {
  scr_puts("Almanac data file opened");
  show_crlf();
  scr_puts(hint);
  show_crlf();
}

// ---- Download ----

static void send_request(uint8_t type, uint8_t sv) {
  cmd_0x38q(&cmd, type, sv);
  send_cmd_packet();
}

// Waits for the answer to the request of `type` and `sv`, shows its length
// with `receipt` (one %d) and appends its block to the file.
static int store_reply(ROWAPKT* rpt, uint8_t type, uint8_t sv, const char* receipt) {
  wait_for_58(rpt, type, sv);
  if (cmd_esc()) return 0;
  if (rpt->buf[0] != kOpData) {
    scr_puts("Data not available!");
    return 0;
  }
  // A data report too short to hold its length byte carries no data: it
  // shows as length 0 and fails the length test below.
  const int n = rpt->len >= 4 ? rpt->buf[3] : 0;
  scr_printf(receipt, n);
  show_crlf();
  if (rpt->len != n + 4) {
    scr_puts("Length error!");
    return 0;
  }
  // The length test bounds n by the packet's 252 data bytes after the header.
  uint8_t block[kBlockBufSize];
  int k = 0;
  block[k++] = kAlmBlockStart;
  block[k++] = type;
  if (alm_type_has_sv(type)) block[k++] = sv;
  block[k++] = static_cast<uint8_t>(n);
  std::memcpy(&block[k], &rpt->buf[4], static_cast<size_t>(n));
  k += n;
  block[k++] = kAlmBlockEnd;
  std::fwrite(block, 1, static_cast<size_t>(k), almfile);
  return 1;
}

int get_and_store_health(ROWAPKT* rpt) {
  send_request(kAlmHealth, 0);
  scr_puts("Almanac health page, t_oa, wn_oa requested...");
  return store_reply(rpt, kAlmHealth, 0, "received, length = %d");
}

int get_and_store_alm(ROWAPKT* rpt, uint8_t sv) {
  send_request(kAlmAlmanac, sv);
  scr_printf("SV %d almanac requested...", sv);
  return store_reply(rpt, kAlmAlmanac, sv, "received, length = %d");
}

int get_and_store_iono(ROWAPKT* rpt) {
  send_request(kAlmIono, 0);
  scr_puts("Ionospheric data requested...");
  return store_reply(rpt, kAlmIono, 0, "received, length = %d");
}

int get_and_store_utc(ROWAPKT* rpt) {
  send_request(kAlmUtc, 0);
  scr_puts("UTC time data requested...");
  return store_reply(rpt, kAlmUtc, 0, "received, %d bytes");
}

int fetchall() {
  static constexpr uint8_t kHeader[2] = {0x00, 0x00};
  std::fwrite(kHeader, 1, sizeof kHeader, almfile);
  if (!get_and_store_health(&data_rpt)) return 0;
  for (int sv = kAlmFirstSv; sv <= kAlmLastSv; ++sv)
    if (!get_and_store_alm(&data_rpt, static_cast<uint8_t>(sv))) return 0;
  return get_and_store_iono(&data_rpt) && get_and_store_utc(&data_rpt);
}

int almgetb() {
  set_cmd_esc(0);
  const DOWNLOAD_OPEN opened = open_download();
  show_crlf();
  if (opened == DOWNLOAD_OPEN::kReadOnly) {
    scr_puts("GPSALM.DAT is read-only: not replaced");
    return 0;
  }
  if (opened == DOWNLOAD_OPEN::kFailed) {
    scr_puts("Couldn't open almanac data file!");
    show_file_kept();
    return 0;
  }
  show_file_opened("Hit <CR> to abort binary acquisition process");

  uint8_t io[4];
  if (!save_io_options_and_silence(&io_rpt, io)) {
    finish_download(false);
    show_file_kept();
    return 0;
  }
  const int complete = fetchall();
  restore_io_options(io);
  scr_puts("System data load into GPSALM.DAT ended.");
  if (finish_download(complete == 1)) return 1;
  if (complete) {
    show_crlf();
    scr_puts("Couldn't write almanac data file!");
  }
  show_file_kept();
  return 0;
}

// ---- Upload ----

struct ALM_BLOCK_KIND {
  uint8_t type;      // 0: end of the table
  const char* text;  // shown before the block is sent; %d is the SV of types 1 and 2
};

static constexpr ALM_BLOCK_KIND kBlockKinds[] = {
    {kAlmRaw, "Almanac raw for SV %d   "},
    {kAlmAlmanac, "Almanac data for SV %d   "},
    {kAlmHealth, "Almanac health page, t_oa, wn_oa   "},
    {kAlmIono, "Ionosphere data   "},
    {kAlmUtc, "UTC time correction data   "},
    {0, nullptr},
};

static const ALM_BLOCK_KIND* find_block_kind(int type) {
  const ALM_BLOCK_KIND* k = kBlockKinds;
  while (k->text && k->type != type) ++k;
  return k->text ? k : nullptr;
}

// Reads a waiting key, if any; true when it was Enter. Other keys are
// dropped.
static bool enter_pressed() {
  const FRONTEND* fe = frontend();
  return fe->kbhit() && fe->getkey() == kReturn;
}

// A file that stops between a block's start and end byte is cut short (a
// download that failed before its blocks were kept whole, a copy broken
// off); that is said, where a clean end of the file is not.
static int ends_inside_block() {
  scr_puts("GPSALM.DAT ends inside a block; nothing more loaded.   ");
  return 0;
}

int read_and_load_data(ROWAPKT* rpt) {
  int c;
  do {
    if (enter_pressed()) return 0;
    c = std::fgetc(almfile);
    if (c == EOF) return 0;
  } while (c != kAlmBlockStart);

  const int type = std::fgetc(almfile);
  if (type == EOF) return ends_inside_block();
  const ALM_BLOCK_KIND* kind = find_block_kind(type);
  if (!kind) {
    scr_puts("Unknown data block type!   ");
    return 0;
  }
  int sv = 0;
  if (alm_type_has_sv(kind->type)) {
    sv = std::fgetc(almfile);
    if (sv == EOF) return ends_inside_block();
    if (sv < kAlmFirstSv || sv > kAlmLastSv) return 0;
    scr_printf(kind->text, sv);
  } else {
    scr_puts(kind->text);
  }

  const int n = std::fgetc(almfile);
  if (n == EOF) return ends_inside_block();
  uint8_t data[kAlmMaxBlockData];
  if (std::fread(data, 1, static_cast<size_t>(n), almfile) != static_cast<size_t>(n)) return ends_inside_block();
  const int end = std::fgetc(almfile);
  if (end == EOF) return ends_inside_block();
  if (end != kAlmBlockEnd) {
    scr_puts("End of block format error!");
    return 0;
  }
  // A 0x38 load has room for 252 data bytes after its header; a longer
  // block cannot be sent whole, and a cut one would carry a false length.
  if (n > kMaxCmd38Data) {
    scr_puts("Data block too long!");
    return 0;
  }

  cmd_0x38s(&cmd, kind->type, static_cast<uint8_t>(sv), static_cast<uint8_t>(n), data);
  send_cmd_packet();
  wait_for_58(rpt, kind->type, static_cast<uint8_t>(sv));
  if (cmd_esc()) return 0;
  scr_puts(rpt->buf[0] == kOpRequest ? "Data block acknowledged" : "Data block rejected");
  show_crlf();
  return 1;
}

int almputb() {
  set_cmd_esc(0);
  almfile = std::fopen(kAlmFileName, "rb");
  show_crlf();
  if (!almfile) {
    scr_puts("Couldn't open almanac data file!");
    return 0;
  }
  show_file_opened("Hit <CR> to abort binary load process");

  uint8_t io[4];
  if (!save_io_options_and_silence(&load_rpt, io)) {
    close_almfile();
    return 0;
  }
  while (!enter_pressed() && read_and_load_data(&load_rpt)) {
  }
  scr_puts("System data load function ended");
  close_almfile();
  restore_io_options(io);
  return 1;
}
