/*
 * Installs one Xlib error handler that prints each error on standard error and returns 0. Errors
 * on the stored quiet display are dropped.
 */
#include "host/system/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace host::system {
namespace {

std::atomic<Display*> quiet{nullptr};

int OnXError(Display* display, XErrorEvent* event) {
  if (display == quiet.load()) return 0;
  char text[160];
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "display: X error ignored: %s (request %d, resource 0x%lx)\n", text,
               event->request_code, event->resourceid);
  return 0;
}

}  // namespace

void HandleXErrors() {
  XSetErrorHandler(OnXError);
}

void QuietXErrorsOn(Display* display) {
  quiet.store(display);
}

// Clears quiet only if it still holds display, so ending an older connection leaves a newer one
// quiet.
void EndQuietXErrors(Display* display) {
  Display* expected = display;
  quiet.compare_exchange_strong(expected, nullptr);
}

}  // namespace host::system
