// The handler of a lost X connection, kept apart because Xlib's macros clash with names
// of the display facility.
#include "host/display/x11_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace host::display {
namespace {

int DisplayLost(Display*) {
  std::fputs("display: the connection to the display was lost; the program ends\n", stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void CatchDisplayLoss() {
  XSetIOErrorHandler(DisplayLost);
}

}  // namespace host::display
