// The three system-voice adapters of the synthesizer dispatcher: kind 4 (SAPI 4), kind
// 54 (SAPI 5.4) and every other kind (SAPI 5), each over the system voices of
// host/voices speaking asynchronously through the WAV player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "speech/sound.h"

namespace speech {

// The private message posted while a SAPI 5 voice is busy, so that a message wait
// returns (the same number the Marela driver posts).
constexpr int kWakeSapi5 = 2980;

// SAPI 5 rates run from -10 to 10; 0 is the voice's normal rate, 175 words per minute,
// and every 10 steps multiply or divide it by 3.
int32_t Sapi5WordsPerMinute(int32_t rate);
// SAPI 4 pitches are in hertz, counted against a normal voice pitch of 120 Hz.
constexpr int32_t kSapi4NormalPitchHz = 120;

// SAPI 4: the voice-th voice of the list (0 counts as 1); speed in words per minute and
// pitch in hertz, each applied when not 0.
bool Sapi4Open(int32_t voice, int32_t speed, int32_t pitch);
void Sapi4Close();
void Sapi4Speak(std::string_view text);
// True while texts are being made, or, unless buffersOnly, while their sound plays.
bool Sapi4Busy(bool buffersOnly);
void Sapi4Stop();

// SAPI 5 and SAPI 5.4: a voice number outside the list gives voice 1 and rate 0; the
// pitch is not used.
bool Sapi5Open(int32_t voice, int32_t speed, int32_t pitch);
void Sapi5Close();
void Sapi5Speak(std::string_view text);
bool Sapi5Busy();
void Sapi5Stop();
bool Sapi54Open(int32_t voice, int32_t speed, int32_t pitch);
void Sapi54Close();
void Sapi54Speak(std::string_view text);
bool Sapi54Busy();
void Sapi54Stop();

// The operations above in the dispatcher's shape.
const SynthAdapter& Sapi4Adapter();
const SynthAdapter& Sapi5Adapter();
const SynthAdapter& Sapi54Adapter();

// Which voice of the list an adapter has open (its name; empty when closed), and the
// last text it handed to it.
std::string SapiVoiceName(SynthFamily family);
std::string SapiLastText(SynthFamily family);

// Closes every adapter; for tests.
void SapiReset();

}  // namespace speech
