// What happens when the X server goes away under the window.
#pragma once

namespace host::display {

// Replaces Xlib's report of a lost connection with one line on standard error.  Xlib
// cannot continue after such a loss, so the program then ends at once.
void CatchDisplayLoss();

}  // namespace host::display
