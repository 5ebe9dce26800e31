#include "platform/interrupt.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

static volatile sig_atomic_t pending_signal = 0;
static int wake_pipe[2] = {-1, -1};

void interrupt_raise(int sig) {
  if (pending_signal == 0) pending_signal = sig;
  if (wake_pipe[1] >= 0) {
    const char b = 1;
    // Only async-signal-safe calls here; a full pipe already wakes the reader.
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &b, 1);
  }
}

static void on_signal(int sig) { interrupt_raise(sig); }

void interrupt_install() {
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A file size limit then fails the write with EFBIG, which the log
  // reports, instead of ending the program.
  signal(SIGXFSZ, SIG_IGN);
  // A log FIFO whose reader has gone fails the write (EPIPE) instead of
  // ending the program.
  signal(SIGPIPE, SIG_IGN);
}

int interrupt_pending() { return pending_signal; }

int interrupt_fd() { return wake_pipe[0]; }
