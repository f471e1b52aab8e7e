// Waiting for and stopping all sound (WAV player, external synthesizer and keyboard
// together), the synthesizer dispatcher, and playing a finished image to its end.
#include "speech/sound.h"

#include <array>

#include "base/bytes.h"
#include "host/trace/trace.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

SoundState& Sound() {
  return State().sound;
}

// Step of the waits for sound: a key or the end of the sound is noticed at the end of a
// step at the latest.
constexpr uint16_t kWaitStepMs = 1;
// SynthOpen waits for a freshly opened synthesizer to settle, but not for ever.
constexpr uint16_t kOpenSettleStepMs = 50;
constexpr int kOpenSettleSteps = 600;

const SynthAdapter& Adapter() {
  SynthFamily family = SynthFamilyOf(Sound().kind);
  const SynthAdapter* replaced = Sound().replaced[static_cast<size_t>(family)];
  return replaced != nullptr ? *replaced : SynthBuiltInAdapter(family);
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) screen::PauseMs(kWaitStepMs);
}

}  // namespace

SynthFamily SynthFamilyOf(int32_t kind) {
  switch (kind) {
    case kSynthMarela:
      return SynthFamily::Marela;
    case kSynthSapi4:
      return SynthFamily::Sapi4;
    case kSynthSapi54:
      return SynthFamily::Sapi54;
    default:
      return SynthFamily::Sapi5;
  }
}

void SynthReplaceAdapter(SynthFamily family, const SynthAdapter* adapter) {
  Sound().replaced[static_cast<size_t>(family)] = adapter;
}

bool SynthOpen(int32_t voice, int32_t speed, int32_t pitch, std::string_view outputFile,
               int32_t kind) {
  Sound().kind = kind;
  const SynthAdapter& adapter = Adapter();
  bool opened = adapter.open != nullptr && adapter.open(voice, speed, pitch, outputFile);
  if (opened) {
    // An engine still busy with its start would swallow the first text.
    for (int step = 0; step < kOpenSettleSteps && SynthBusy(true); ++step)
      screen::PauseMs(kOpenSettleStepMs);
  }
  return opened;
}

void SynthSpeak(std::string_view text) {
  host::trace::Write("synth", base::Decimal(Sound().kind) + " " + std::string(text));
  const SynthAdapter& adapter = Adapter();
  if (adapter.speak != nullptr) adapter.speak(text);
}

bool SynthBusy(bool wait) {
  screen::PumpAllMessages();
  const SynthAdapter& adapter = Adapter();
  if (adapter.busy == nullptr) return false;
  // Only the SAPI 4 adapter makes use of the wait flag.
  return adapter.busy(SynthFamilyOf(Sound().kind) == SynthFamily::Sapi4 ? wait : false);
}

void SynthStop() {
  const SynthAdapter& adapter = Adapter();
  if (adapter.stop != nullptr) adapter.stop();
}

void SynthClose() {
  const SynthAdapter& adapter = Adapter();
  if (adapter.close != nullptr) adapter.close();
}

int32_t SynthKind() {
  return Sound().kind;
}

bool SpeechBusy() {
  if (screen::KeyAvailable()) {
    SpeechStopAll();
    return false;
  }
  if (WavBusy()) return true;
  return Sound().externalActive && SynthBusy(false);
}

void SpeechWaitPending() {
  if (!Sound().utterancePending) return;
  WaitWhileSpeechBusy();
  Sound().utterancePending = false;
}

void SpeechStopAll() {
  WavStop();
  Sound().stopRequested = true;
  if (Sound().externalActive && (SynthBusy(false) || Sound().kind == kSynthMarela)) SynthStop();
  screen::PostWake(kWakeAfterStop);
}

void WavPlayImageWait(const uint8_t* image, size_t size) {
  SpeechWaitPending();
  WavPlayImage(image, size);
  WaitWhileSpeechBusy();
}

bool SoundExternalActive() {
  return Sound().externalActive;
}
void SoundSetExternalActive(bool active) {
  Sound().externalActive = active;
}
void SoundMarkUtterancePending() {
  Sound().utterancePending = true;
}
bool SoundUtterancePending() {
  return Sound().utterancePending;
}
bool SoundStopRequested() {
  return Sound().stopRequested;
}
void SoundClearStopRequested() {
  Sound().stopRequested = false;
}

}  // namespace speech
