// The speech front end: everything the program says, and the combined write-and-speak
// operations the interpreter and the editors use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace speech {

using base::UpperLatin1;

// Start and end.
void SpeechStart(int speed, std::string_view soundFolder);
void SpeechShutdown();

// Speaking.
void Speak(std::string_view text);
void PlaySoundName(std::string_view name);
bool SoundNameExists(std::string_view name);

// Combined screen and speech operations.
void WriteSpeak(std::string_view text);
void WriteLineSpeak(std::string_view text);
void WriteSpeakNumber(int32_t n);

// Waiting and stopping.
bool SpeechBusy();
void SpeechWaitPending();
void SpeechStopAll();
// Repeats SpeechBusy with messages dispatched until it is false or a key waits.
void SpeechWaitWhileBusy();

// Folders given at start, as text ending with a separator (or empty).
std::string SoundFolder();
std::string LettersFolder();

// Puts the module back to its start state; for tests.
void SpeechReset();

}  // namespace speech
