/*
 * Keeps a borrowed pointer to the current front end; closing clears it first, so a second
 * frontend_close does nothing.
 */
#include "platform/frontend.h"

static const FRONTEND* current_frontend = nullptr;

void frontend_use(const FRONTEND* fe) { current_frontend = fe; }

const FRONTEND* frontend() { return current_frontend; }

void frontend_close() {
  const FRONTEND* fe = current_frontend;
  current_frontend = nullptr;
  if (fe && fe->close) fe->close();
}
