// Sound coordination: waiting for and stopping all sound, and the dispatcher that
// forwards the speech front end's calls to the external synthesizer of the configured
// kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace speech {

// Every wait for sound and every stop of it: the WAV player, the external synthesizer
// and the keyboard together.  A key waiting in the queue stops all sound at once.
//
// True while sound or speech is still coming; dispatches messages.  A waiting key stops
// everything and gives false.
bool SpeechBusy();
// When text went to the external synthesizer and has not been waited for, waits while
// SpeechBusy and clears the mark.
void SpeechWaitPending();
// Stops all sound and speech at once and wakes a loop waiting for messages.
void SpeechStopAll();
// Plays an in-memory WAV image and waits until it has finished (or a key stopped it).
void WavPlayImageWait(const uint8_t* image, size_t size);

// Synthesizer kinds as the configuration numbers them; any other number is SAPI 5.
constexpr int32_t kSynthMarela = 3;
constexpr int32_t kSynthSapi4 = 4;
constexpr int32_t kSynthSapi5 = 5;
constexpr int32_t kSynthSapi54 = 54;

enum class SynthFamily : uint8_t { Marela, Sapi4, Sapi5, Sapi54 };
SynthFamily SynthFamilyOf(int32_t kind);

// The operations of one external synthesizer adapter.  A missing operation counts as an
// adapter that cannot open, is never busy and ignores the rest.
struct SynthAdapter {
  bool (*open)(int32_t voice, int32_t speed, int32_t pitch, std::string_view outputFile) = nullptr;
  void (*speak)(std::string_view text) = nullptr;
  bool (*busy)(bool wait) = nullptr;
  void (*stop)() = nullptr;
  void (*close)() = nullptr;
};

// The adapter the program carries for a family (speech/synth_adapters.cpp).
const SynthAdapter& SynthBuiltInAdapter(SynthFamily family);
// Puts another adapter in a family's place until SpeechReset (null: the built-in one).
void SynthReplaceAdapter(SynthFamily family, const SynthAdapter* adapter);

// The dispatcher.  SynthOpen remembers the kind; the others go to its adapter.
bool SynthOpen(int32_t voice, int32_t speed, int32_t pitch, std::string_view outputFile,
               int32_t kind);
void SynthSpeak(std::string_view text);
bool SynthBusy(bool wait);
void SynthStop();
void SynthClose();
int32_t SynthKind();

// Flags the speech front end shares with this module.
bool SoundExternalActive();
void SoundSetExternalActive(bool active);
// Text went to the external synthesizer and has not been waited for.
void SoundMarkUtterancePending();
bool SoundUtterancePending();
// Set by SpeechStopAll; the built-in speaking loop clears it when it starts.
bool SoundStopRequested();
void SoundClearStopRequested();

// The private message that wakes a loop waiting for messages after a stop.
constexpr int kWakeAfterStop = 1123;

}  // namespace speech
