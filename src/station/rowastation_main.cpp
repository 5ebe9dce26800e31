// rowastation: the receiver's raw stream logged and served to consoles over
// TCP by a service with no terminal, under a service manager or on its own.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "serial/serial.h"
#include "sim/sim_pty.h"
#include "station/consoles.h"
#include "station/event_replay.h"
#include "station/notify.h"
#include "station/receiver_stream.h"
#include "station/say.h"
#include "station/service_loop.h"
#include "station/station_log.h"
#include "station/station_monitor.h"
#include "station/station_options.h"
#include "station/station_status.h"

namespace {

int signal_fd = -1;
int stop_signal = 0;

void on_signal(int fd, short, void*) {
  signalfd_siginfo info;
  while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGHUP) {
      station_log_reopen();
      continue;
    }
    stop_signal = static_cast<int>(info.ssi_signo);
    loop_stop();
  }
}

// The signals are taken from a descriptor in the loop; blocked before any
// thread starts, so that none of them ever lands in another thread.
bool take_signals() {
  // A console or a log reader that went away is an error of that write,
  // never the end of the station.
  signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd < 0) {
    say(SAY_LEVEL::kError, "cannot take signals: %s", std::strerror(errno));
    return false;
  }
  return loop_watch(signal_fd, POLLIN, on_signal, nullptr);
}

bool start_device(const STATION_OPTIONS& opt) {
  if (!opt.simulate) {
    serial_set_device(opt.device);
    return true;
  }
  static char path[kDevicePathSize];
  char err[256];
  SIM_OPTIONS sim;
  sim_default_options(&sim);
  if (sim_start_pty(&sim, path, sizeof path, err, sizeof err) != 0) {
    say(SAY_LEVEL::kError, "cannot start the simulated receiver: %s", err);
    return false;
  }
  serial_set_device(path);
  serial_set_device_label("simulated receiver");
  return true;
}

// Opens the listening ports; the first that fails ends the start.
bool start_listeners(const STATION_OPTIONS& opt, char* said, size_t n) {
  const struct {
    const char* spec;
    CONSOLE_ACCESS access;
    const char* kind;
  } ports[] = {{opt.listen, CONSOLE_ACCESS::kReadWrite, "consoles"},
               {opt.listen_ro, CONSOLE_ACCESS::kReadOnly, "read-only consoles"}};
  said[0] = '\0';
  for (const auto& p : ports) {
    if (!p.spec[0]) continue;
    char where[128], err[512];
    if (!consoles_listen(p.spec, p.access, where, sizeof where, err, sizeof err)) {
      say(SAY_LEVEL::kError, "--listen: %s", err);
      return false;
    }
    const size_t used = std::strlen(said);
    std::snprintf(said + used, n - used, ", %s on %s", p.kind, where);
  }
  return true;
}

const LOOP_CLOCK watchdog_clock = {notify_watchdog_wait_ms, notify_watchdog_tick};

int run(const STATION_OPTIONS& opt) {
  loop_reset();
  notify_init();
  if (!take_signals() || !start_device(opt)) return 1;
  consoles_configure(opt.max_consoles, opt.console_queue);
  consoles_set_sender(stream_send_packet);
  char listening[512], err[512];
  if (!station_log_start(opt.log_dir, opt.compress, opt.keep_days, err, sizeof err)) {
    say(SAY_LEVEL::kError, "%s", err);
    if (opt.simulate) sim_stop();
    return 1;
  }
  if (!start_listeners(opt, listening, sizeof listening)) {
    consoles_close_all();
    station_log_stop();
    if (opt.simulate) sim_stop();
    return 1;
  }
  char serving[128];
  // The HTTP port lists and serves the files of the log directory.
  const char* log_dir = opt.log_dir[0] ? opt.log_dir : ".";
  if (!monitor_start(opt.monitor, serial_device_label(opt.line.port), log_dir, serving, sizeof serving, err,
                     sizeof err)) {
    say(SAY_LEVEL::kError, "--http: %s", err);
    consoles_close_all();
    station_log_stop();
    if (opt.simulate) sim_stop();
    return 1;
  }
  std::strncat(listening, serving, sizeof listening - std::strlen(listening) - 1);
  status_reset();
  // The log first: it has every byte before anyone else sees it.
  stream_observe(station_log_observer());
  stream_observe(consoles_observer());
  stream_observe(status_observer());
  if (opt.monitor.http) stream_observe(monitor_observer());
  // The stream goes on from where the last run on the log ended, and its
  // reports are events again before the first new byte.
  const STREAM_TAIL tail = station_log_tail(kReplayBytes + kReplayMargin);
  if (opt.monitor.http) events_replay(tail);
  stream_start(&opt.line, tail.next);
  loop_add_clock(&watchdog_clock);
  say(SAY_LEVEL::kInfo, "started on %s%s", serial_device_label(opt.line.port), listening);
  notify_ready();
  status_update();

  const bool stopped = loop_run();
  const int loop_errno = errno;

  notify_stopping();
  if (stopped)
    say(SAY_LEVEL::kInfo, "stopping on %s", strsignal(stop_signal));
  else
    say(SAY_LEVEL::kError, "the service loop cannot wait: %s; stopping", std::strerror(loop_errno));
  monitor_stop();
  stream_stop();
  consoles_close_all();
  station_log_stop();
  if (opt.simulate) sim_stop();
  say(SAY_LEVEL::kInfo, "stopped");
  return stopped ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  say_init();
  STATION_OPTIONS opt;
  switch (parse_station_options(argc, argv, &opt, stdout, stderr)) {
    case OPTIONS_RESULT::kDone:
      return 0;
    case OPTIONS_RESULT::kRefused:
      return 1;
    case OPTIONS_RESULT::kRun:
      break;
  }
  return run(opt);
}
