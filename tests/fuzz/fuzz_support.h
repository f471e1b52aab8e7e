// What the fuzz targets share: a program with no window, no sound device and a fixed
// clock, and loading language files from memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "screen/screen.h"

namespace fuzz_support {

// Headless display, null audio, a fixed clock and no outside files.  The targets run
// their work inside screen::ScreenRun, so that the end of the program (the window
// closing when keys run out) returns there.
inline void PrepareHeadless() {
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  setenv("ORVALO_CLOCK", "2024-03-01T10:00:00", 1);
  unsetenv("ORVALO_KEYS");
  unsetenv("ORVALO_TRACE");
  unsetenv("ORVALO_SCREEN");
  unsetenv("ORVALO_AUDIO_CAPTURE");
}

// Hands text to a loader that reads a file's bytes.
inline void LoadFromMemory(std::string_view text, void (*load)(std::string_view)) {
  if (text.empty()) return;
  load(text);
}

}  // namespace fuzz_support
