// X protocol errors, one handler for the whole process.
//
// Xlib's own handler ends the program at the first protocol error, and so does the one
// SDL puts in its place (after its own clean-up).  But such an error is most often a race
// with another program: a window closed between our look and our request, a program
// that asked for our clipboard and left before the answer.  None is a reason to end.
#pragma once

struct _XDisplay;

namespace host::system {

// Puts the process's handler in place: an error is reported in one line on standard
// error, except on the quiet connection, and the program goes on.  Called again after a
// library has put its own (SDL does when its video starts and when it stops).
void HandleXErrors();

// The connection whose errors pass without a word: the desktop facility's, which asks
// about other programs' windows and turns a failure into a failed result.
void QuietXErrorsOn(_XDisplay* display);
// Ends QuietXErrorsOn(display), if it is still that connection.
void EndQuietXErrors(_XDisplay* display);

}  // namespace host::system
