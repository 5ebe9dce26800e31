// Program entry, the keyboard wait loop and the shutdown.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/main_loop.h"

#include "console/key_wait.h"
#include "console/line_io.h"
#include "console/log_dialogs.h"
#include "console/pc_port.h"
#include "console/windows.h"
#include "control/cmdline.h"
#include "control/dispatcher.h"
#include "control/options.h"
#include "control/routing.h"
#include "control/serial_io.h"
#include "control/sky_session.h"
#include "control/status_line.h"
#include "control/timekeeper.h"
#include "platform/clock.h"
#include "platform/frontend.h"
#include "platform/interrupt.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "protocol/unpack.h"
#include "rawlog/rawlog.h"

int16_t serial_port_hold;

// The receive state of the main byte stream, shared by every nesting level
// of the wait loop.
static ROWAPKT rpt;

// While bytes stream the screen is pushed to the terminal at most this
// often: every present costs a redraw by the terminal, and a line that
// delivers a chunk every few milliseconds would otherwise redraw it for every
// chunk. A change is shown with the first chunk after the interval; a timer
// only catches the end of a burst, later, so that a steady stream never
// wakes the loop for it (a slow line's reader hands over a chunk every 50 ms
// or so). What a key changed is shown at once.
constexpr uint32_t kPresentIntervalMs = 80;
constexpr uint32_t kPresentLatestMs = 2 * kPresentIntervalMs;
// Between two looks at the keyboard the wait loop handles at most this many
// received bytes and works at most this long, so a key is acted on at once
// however fast the line streams; it looks once per chunk, not per byte.
constexpr int kChunkBytes = 4096;
constexpr uint32_t kChunkMs = 10;
static uint32_t last_present_ms;
static uint32_t presented_version;
static bool key_since_present;
// The driver's counts of losses and returns of the device already told.
static uint32_t losses_told;
static uint32_t returns_told;
static bool told_connected;
static SERIAL_LOSSES losses_shown;

// Every unit starts the run as the program starts.
static void reset_global_state() {
  pc_port_reset();
  routing_reset();
  serial_port_hold = 0;
  log_reset();
  install_log_hooks();
  std::memset(&rpt, 0, sizeof rpt);
  losses_told = serial_loss_count();
  returns_told = serial_back_count();
  told_connected = true;
  losses_shown = SERIAL_LOSSES{};
  packet_counts = PACKET_COUNTS{};
  status_line_reset();
  // The first screen is due at once.
  last_present_ms = clock_ms() - kPresentIntervalMs;
  windows_reset();
}

static void present_now() {
  status_line_update();
  if (const FRONTEND* fe = frontend()) fe->present();
  last_present_ms = clock_ms();
  presented_version = scr_version();
  key_since_present = false;
}

// The earlier of two due times in milliseconds, -1 standing for none.
static int earliest(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

static uint32_t since_present_ms() { return clock_ms() - last_present_ms; }

// Whether the screen is to be presented now: it changed, and a key was read
// or the interval has passed.
static bool present_due() {
  return scr_version() != presented_version && (key_since_present || since_present_ms() >= kPresentIntervalMs);
}

// Milliseconds until the screen is presented even if no byte arrives; -1
// when it shows everything already.
static int present_wait_ms() {
  if (scr_version() == presented_version) return -1;
  if (key_since_present) return 0;
  const uint32_t since = since_present_ms();
  return since >= kPresentLatestMs ? 0 : static_cast<int>(kPresentLatestMs - since);
}

static void present_if_due() {
  if (present_due()) present_now();
}

static void say_on_report_window(const char* what) {
  char line[kDevicePathSize + 64];
  snprintf(line, sizeof line, "Serial device %s %s", serial_device_path(pdef.port), what);
  report_line(line);
}

// Each time the device went away or came back is told once, in the order
// it happened (a loss, then a return, and so on).
static void report_link_changes() {
  const uint32_t losses = serial_loss_count();
  const uint32_t returns = serial_back_count();
  for (;;) {
    if (told_connected && losses_told != losses) {
      say_on_report_window("went away; waiting for it to come back.");
      ++losses_told;
      told_connected = false;
    } else if (!told_connected && returns_told != returns) {
      say_on_report_window("is back.");
      ++returns_told;
      told_connected = true;
    } else {
      break;
    }
  }
}

// Bytes the UART lost or damaged before they reached the program: each
// count that grew is shown once, with the total since the port was opened.
static void report_line_losses() {
  const SERIAL_LOSSES now = serial_losses();
  const struct {
    uint32_t count;
    uint32_t* shown;
    const char* kind;
  } kinds[] = {{now.overrun, &losses_shown.overrun, "overrun"},
               {now.framing, &losses_shown.framing, "framing error"},
               {now.parity, &losses_shown.parity, "parity error"}};
  for (const auto& k : kinds) {
    // A smaller count belongs to a port opened since.
    if (k.count < *k.shown) *k.shown = 0;
    if (k.count == *k.shown) continue;
    *k.shown = k.count;
    char line[kDevicePathSize + 64];
    snprintf(line, sizeof line, "Serial device %s: %u bytes lost by the UART (%s)", serial_device_path(pdef.port),
             k.count, k.kind);
    report_line(line);
  }
}

// A device that has delivered all it will (a replay at its end) says so
// below the last of it; the session goes on until Esc Esc.
static void report_device_end() {
  if (const char* notice = serial_take_end_notice()) report_line(notice);
}

// How long the wait loop may block when no key and no byte comes: until the
// earliest due time of everything that runs on a clock; -1 when nothing does.
static int wait_timeout_ms() {
  int ms = earliest(present_wait_ms(), status_line_wait_ms());
  // On hold neither the line nor the repeat timer and the sky view are served.
  if (!serial_port_hold) ms = earliest(earliest(ms, timekeeper_wait_ms()), sky_view_wait_ms());
  return ms;
}

// ABOUT TO BLOCK: everything received has been handled and no key waits.
// Whatever is brought up to date "when the program is idle" is done here,
// once per burst of received bytes, right before the wait.
static void about_to_block() {
  report_link_changes();
  report_device_end();
  report_line_losses();
  log_write_out();
  status_line_update();
  present_if_due();
}

// Handles one chunk of received bytes: each is logged, fed to the framing
// and shown as a report or as raw text. Returns true when it stopped because
// the ring was empty, false when the chunk's size or time ran out first.
static bool serve_line(int curr_window) {
  const uint32_t start_ms = clock_ms();
  for (int handled = 1; handled <= kChunkBytes; ++handled) {
    const int newbyte = getb();
    if (newbyte < 0) return true;
    rowa_input_proc(&rpt, newbyte);
    if (rpt.status == PS_COMPLETE) {
      display_rowa_rpt(&rpt);
      switch_window(curr_window);
      // A report's display is the costly step, so the time is looked at
      // after each one (and after every 256 bytes of anything else).
      if (clock_ms() - start_ms >= kChunkMs) return false;
    } else if (rpt.status == PS_OUTSIDE) {
      rawprint(newbyte);
    }
    if (handled % 256 == 0 && clock_ms() - start_ms >= kChunkMs) return false;
  }
  return false;
}

// The wait loop's side of serve_line_until: `ctx` is the window that was
// current when the wait began.
// The rows the windows and the status line were laid out for.
static int laid_out_rows = kScreenRows;

// A terminal whose size changed has given the screen another number of rows:
// the windows, the status line and an open view are laid out on them.
static void fit_screen() {
  if (scr_rows() == laid_out_rows) return;
  fit_windows(laid_out_rows);
  laid_out_rows = scr_rows();
  status_line_moved();
  sky_view_redraw();
}

static bool key_waiting(void*) {
  const bool key = frontend()->kbhit();
  // Looking for keys is what reads a resize from the terminal.
  fit_screen();
  if (key) return true;
  if (const int sig = interrupt_pending()) ctrlchandler(sig);
  return false;
}

static LINE_PASS serve_while_no_key(void* ctx) {
  if (serial_port_hold) return LINE_HELD;
  const bool emptied = serve_line(*static_cast<const int*>(ctx));
  timekeeper();
  sky_view_tick();
  log_write_out_due(clock_ms());
  present_if_due();
  return emptied ? LINE_EMPTIED : LINE_MORE;
}

static void block_for_key(void*) { about_to_block(); }

static int key_timeout_ms(void*) { return wait_timeout_ms(); }

// Keys typed ahead (a paste, a flood of keys) would otherwise be read one
// after another without a look at the line: while the line has news, each
// key first waits for one chunk of received bytes and for the link changes
// the idle wait tells, so the link's state, the log and the screen keep up
// while they are read.
static void serve_between_keys(int curr_window) {
  const bool news =
      serial_bytes_waiting() || losses_told != serial_loss_count() || returns_told != serial_back_count();
  if (!news || serve_while_no_key(&curr_window) == LINE_HELD) return;
  report_link_changes();
  report_device_end();
  report_line_losses();
  present_if_due();
}

static int wait_for_key() {
  int curr_window = which_window();
  serve_between_keys(curr_window);
  const LINE_WAIT wait = {key_waiting, serve_while_no_key, block_for_key, key_timeout_ms, &curr_window};
  serve_line_until(&wait);
  repeat_report_code = 0;
  const int key = frontend()->getkey();
  key_since_present = true;
  // Ctrl-C among keys typed ahead ends the program before they are used.
  if (const int sig = interrupt_pending()) ctrlchandler(sig);
  return key;
}

void main_loop_install() {
  // The screen as it is now is the one laid out.
  laid_out_rows = scr_rows();
  install_key_wait(wait_for_key);
  install_line_io(&logged_line);
}

int closechat() {
  sky_view_stop();
  // What the line delivered before the end belongs in the log, also when
  // keys typed ahead or a held port kept it from being served.
  serial_drain(log_write);
  const bool log_complete = log_close();
  closeserial();
  status_line_enable(false);
  reset_screen();
  present_now();
  frontend_close();
  // Said once the terminal is back, where it stays readable.
  if (!log_complete) return log_report_incomplete("rowaterm", stderr);
  return 0;
}

// A signal ends the program with 128 plus its number, the shell's own
// convention, so that a script tells SIGHUP (129) from a failure (1).
void ctrlchandler(int sig) {
  const int status = closechat();
  exit(status != 0 ? status : 128 + sig);
}

int port_failure(const SIO_ERROR* error) {
  frontend_close();
  sio_error_print(error, "rowaterm", stderr);
  return 1;
}

static void show_banner() {
  switch_window(1);
  scr_highvideo();
  scr_printf("   ROWATERM %s ( for Corvel KX ), ROWA Receiver Control Interface Software", kVersion);
  show_crlf();
  scr_printf("              Copyright (c) 2026 the ROWATERM developers");
  show_crlf();
  scr_printf("               Press '?' to access the Keystroke Command List");
  scr_normvideo();
  switch_window(0);
}

int rowaterm_main(int argc, char** argv) {
  reset_global_state();
  main_loop_install();

  ROWA_ARGS args;
  if (const int status = parse_long_options(argc, argv, &args); status >= 0) return status;

  if (ParseCommandLine(args.argc, args.argv) != 0) {
    fputs("\n\n", stdout);
    print_usage(stdout);
    fflush(stdout);
    bool after_bare_f = false;
    if (const char* word = cmdline_refused_word(&after_bare_f)) {
      if (after_bare_f)
        fprintf(stderr, "rowaterm: '%s' is not used: for a named log write -fNAME, without a space\n", word);
      else if (word[0] == '-' || word[0] == '/')
        fprintf(stderr, "rowaterm: unknown option '%s'\n", word);
      else
        fprintf(stderr, "rowaterm: unexpected argument '%s'\n", word);
    }
    // A script that checks the status must see the refused command line.
    return 1;
  }
  apply_line_option(&pdef);
  if (!apply_log_dir_option(rowafilename, sizeof rowafilename)) {
    fprintf(stderr, "rowaterm: the log '%s' in the log directory makes too long a name\n", rowafilename);
    return 1;
  }
  if (SIO_ERROR error; !initsio(&pdef, &error)) return port_failure(&error);

  // Signals only raise a flag for the main flow, which then shuts down
  // orderly; installed before the terminal goes raw so it is always given back.
  interrupt_install();
  if (!frontend()) {
    char err[256];
    if (terminal_open(err, sizeof err) != 0) {
      closeserial();
      fprintf(stderr, "rowaterm: %s\n", err);
      return 1;
    }
  }
  initialize_screen();
  laid_out_rows = scr_rows();
  show_banner();
  // A log file named by -f is opened once the screen is up, since its
  // dialog may ask whether to append to an existing file. It asks in the
  // command window, below the banner, so that reports arriving meanwhile go
  // to the report window and not between the question and its answer.
  if (rowafilename[0] != '\0') {
    switch_window(1);
    show_crlf();
    open_file_storage(&rowastream, rowafilename);
    switch_window(0);
  }

  sky_view_start();
  uint8_t last_kbch = 0;
  for (;;) {
    const KEY key = read_key();
    const uint8_t kbch = key.code;
    // The view leaves the console's screen and state as they were; the key
    // that opened it ends an Esc pair like any other key. A scan code
    // (83, 'S', for Delete) opens nothing.
    if (kbch == kSkyViewKey && !key.scan_code) {
      sky_view_run();
      last_kbch = kbch;
      continue;
    }
    if (kbch == 27 && last_kbch == 27) break;
    do_command(kbch);
    last_kbch = kbch;
  }
  return closechat();
}
