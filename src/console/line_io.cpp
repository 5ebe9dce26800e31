#include "console/line_io.h"

#include "platform/frontend.h"
#include "serial/serial.h"

static const LINE_IO* line_io = nullptr;

void install_line_io(const LINE_IO* io) { line_io = io; }

int getb() { return line_io ? line_io->getb() : -1; }

int send_packet(const ROWAPKT* cmd) { return line_io ? line_io->send_packet(cmd) : -1; }

void serve_line_until(const LINE_WAIT* w) {
  const FRONTEND* fe = frontend();
  // Set once the wake-up has been drained after a pass that emptied the
  // ring; only a second such pass blocks, so a byte (or a lost device) that
  // came in between is seen by that pass, or has re-armed the wake-up and
  // ends the block at once.
  bool wake_drained = false;
  while (!w->done(w->ctx)) {
    const LINE_PASS pass = w->serve(w->ctx);
    if (pass == LINE_MORE) {
      wake_drained = false;
      continue;
    }
    if (pass == LINE_EMPTIED && !wake_drained) {
      serial_clear_wake();
      wake_drained = true;
      continue;
    }
    w->about_to_block(w->ctx);
    fe->wait(pass == LINE_HELD ? -1 : serial_wake_fd(), w->timeout_ms(w->ctx));
    wake_drained = false;
  }
}
