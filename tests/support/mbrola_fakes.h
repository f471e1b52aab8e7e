// Stand-ins for the mbrola program that misbehave on purpose, for the tests of the child
// process wrapper and of the engine.  Each is a small shell program written into a
// folder; it answers the start-up probe like mbrola (a little sound after a "#", two
// warnings for the mark that follows a flush) and then behaves as its kind says.
#pragma once

#include <string>

#include "support/fixture.h"

namespace testing_support {

enum class FakeMbrola {
  Quiet,         // reads everything, answers every flush of lines with 10 bytes of sound
  DiesMidway,    // ends as soon as a phoneme line starting with "a" arrives
  NeverAnswers,  // after the probe and its mark, reads nothing more and sleeps
  NeverStarts,   // does not even read the probe
  DiesAtStart,   // writes a fatal message and ends at once
};

// Writes the stand-in into the folder and returns its path.
std::string WriteFakeMbrola(const TempFolder& folder, FakeMbrola kind);

// True when the real program and the Brazilian voice the tests use are installed.
bool RealMbrolaPresent();
// The voice database the tests use.
std::string RealVoice();

}  // namespace testing_support
