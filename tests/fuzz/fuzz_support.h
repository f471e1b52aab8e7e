// What the fuzz targets share: a program with no window, no sound device and a fixed
// clock, and loading language files from memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"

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

// Speech goes to a stand-in synthesizer that takes every text at once and says nothing.
// The built-in voice reads a recording from disk for every unit of every message, which
// would be most of an interpreter target's time; the engine has fuzz targets of its own.
inline void QuietSpeech() {
  static const speech::SynthAdapter quiet{
      .open = [](int32_t, int32_t, int32_t, std::string_view) { return true; },
      .speak = [](std::string_view) {},
      .busy = [](bool) { return false; },
      .stop = [] {},
      .close = [] {},
  };
  for (speech::SynthFamily family : {speech::SynthFamily::Marela, speech::SynthFamily::Sapi4,
                                     speech::SynthFamily::Sapi5, speech::SynthFamily::Sapi54})
    speech::SynthReplaceAdapter(family, &quiet);
  speech::SynthOpen(0, 3, 0, "", speech::kSynthSapi5);
  speech::SoundSetExternalActive(true);
}

// Hands text to a loader that reads a file's bytes.
inline void LoadFromMemory(std::string_view text, void (*load)(std::string_view)) {
  if (text.empty()) return;
  load(text);
}

}  // namespace fuzz_support
