// The player's place on the desktop: the media-player interface on the session bus and
// the keyboard's media keys, each request turned into the keys of the player's key table
// and pushed into the key queue, so that the script sees an ordinary key.
#pragma once

#include <string>

#include "host/mpris/mpris.h"

namespace screen {

// Starts what [TOCALUME] MPRIS and TECLASMIDIA ask for (both SIM by default).
void DesktopPlayerStart();
void DesktopPlayerStop();

// The key bytes of the player's key table that carry out a request, given the state of
// the player's device (empty when the request has nothing to do).
std::string DesktopPlayerKeys(const host::mpris::RequestEvent& event);

}  // namespace screen
