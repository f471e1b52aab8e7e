// Waiting for and stopping all sound (WAV player, external synthesizer and keyboard
// together), the synthesizer dispatcher, and playing a finished image to its end.
#include "speech/sound.h"

#include <array>

#include "base/bytes.h"
#include "host/trace/trace.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

// Step of the waits for sound: a key or the end of the sound is noticed at the end of a
// step at the latest.
constexpr uint16_t kWaitStepMs = 1;
// SynthOpen waits for a freshly opened synthesizer to settle, but not for ever.
constexpr uint16_t kOpenSettleStepMs = 50;
constexpr int kOpenSettleSteps = 600;

struct SoundState {
  bool externalActive = false;
  int32_t kind = kSynthSapi5;
  bool utterancePending = false;
  bool stopRequested = false;
  std::array<const SynthAdapter*, 4> replaced{};
};

SoundState state;

const SynthAdapter& Adapter() {
  SynthFamily family = SynthFamilyOf(state.kind);
  const SynthAdapter* replaced = state.replaced[static_cast<size_t>(family)];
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
  state.replaced[static_cast<size_t>(family)] = adapter;
}

bool SynthOpen(int32_t voice, int32_t speed, int32_t pitch, std::string_view outputFile,
               int32_t kind) {
  state.kind = kind;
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
  host::trace::Write("synth", base::Decimal(state.kind) + " " + std::string(text));
  const SynthAdapter& adapter = Adapter();
  if (adapter.speak != nullptr) adapter.speak(text);
}

bool SynthBusy(bool wait) {
  screen::PumpAllMessages();
  const SynthAdapter& adapter = Adapter();
  if (adapter.busy == nullptr) return false;
  // Only the SAPI 4 adapter makes use of the wait flag.
  return adapter.busy(SynthFamilyOf(state.kind) == SynthFamily::Sapi4 ? wait : false);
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
  return state.kind;
}

bool SpeechBusy() {
  if (screen::KeyAvailable()) {
    SpeechStopAll();
    return false;
  }
  if (WavBusy()) return true;
  return state.externalActive && SynthBusy(false);
}

void SpeechWaitPending() {
  if (!state.utterancePending) return;
  WaitWhileSpeechBusy();
  state.utterancePending = false;
}

void SpeechStopAll() {
  WavStop();
  state.stopRequested = true;
  if (state.externalActive && (SynthBusy(false) || state.kind == kSynthMarela)) SynthStop();
  screen::PostWake(kWakeAfterStop);
}

void WavPlayImageWait(const uint8_t* image, size_t size) {
  SpeechWaitPending();
  WavPlayImage(image, size);
  WaitWhileSpeechBusy();
}

bool SoundExternalActive() {
  return state.externalActive;
}
void SoundSetExternalActive(bool active) {
  state.externalActive = active;
}
void SoundMarkUtterancePending() {
  state.utterancePending = true;
}
bool SoundUtterancePending() {
  return state.utterancePending;
}
bool SoundStopRequested() {
  return state.stopRequested;
}
void SoundClearStopRequested() {
  state.stopRequested = false;
}

void SoundReset() {
  state = SoundState{};
}

}  // namespace speech
