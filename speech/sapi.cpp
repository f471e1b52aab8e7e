// The SAPI 4, SAPI 5 and SAPI 5.4 adapters over the system voices.  Each keeps the
// behaviour of its kind: SAPI 4 counts the texts it has started and not finished and
// follows its sound with a flag; the two SAPI 5 kinds queue texts and purge on Stop.
#include "speech/sapi.h"

#include <cmath>

#include "base/bytes.h"
#include "host/voices/voices.h"
#include "screen/idle_work.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "speech/voice_stream.h"

namespace speech {
namespace {

constexpr int32_t kNormalWordsPerMinute = 175;
constexpr size_t kLongestSapi4Text = 63999;

void Sapi4TextStarted();
void Sapi4TextDone();
void Sapi4AudioStarted();
void Sapi4AudioStopped();

constexpr VoiceStreamEvents kSapi4Events{&Sapi4TextStarted, &Sapi4TextDone, &Sapi4AudioStarted,
                                         &Sapi4AudioStopped};

SapiState& state = theState.sapi;

void Sapi4TextStarted() {
  ++state.sapi4.buffers;
}
void Sapi4TextDone() {
  if (state.sapi4.buffers > 0) --state.sapi4.buffers;
}
void Sapi4AudioStarted() {
  state.sapi4.audioPlaying = true;
}
void Sapi4AudioStopped() {
  state.sapi4.audioPlaying = false;
}

// The streams make their sound between messages, as the idle work of the event loop.
// The engines are not reentrant, and a stream's sink waits, which runs the loop again:
// the loop never nests the idle work in itself, and a stream asked directly is stepped in
// the idle work's place, so that no step ever runs inside another.
bool AnyWork() {
  for (const VoiceStream* stream : {&state.sapi4.stream, &state.sapi5, &state.sapi54})
    if (stream->Working() || stream->AudioPlaying()) return true;
  return false;
}
void StepAll() {
  for (VoiceStream* stream : {&state.sapi4.stream, &state.sapi5, &state.sapi54}) stream->Step();
}
void Step(VoiceStream& stream) {
  screen::ScreenRunIdleWork([&stream] { stream.Step(); });
}
void ListenBetweenMessages() {
  screen::ScreenSetIdleWork(&AnyWork, &StepAll);
}

// SAPI 5 and SAPI 5.4 differ only in the state they keep.
bool OpenSapi5(VoiceStream& stream, int32_t voice, int32_t speed) {
  stream.Close();
  std::vector<host::voices::VoiceInfo> voices = host::voices::ListVoices();
  if (voices.empty()) return false;
  if (voice < 1 || static_cast<size_t>(voice) > voices.size()) {
    voice = 1;
    speed = 0;
  }
  host::voices::VoiceSettings settings;
  settings.wordsPerMinute = speed == 0 ? 0 : Sapi5WordsPerMinute(speed);
  if (!stream.Open(voices[static_cast<size_t>(voice) - 1], settings)) return false;
  ListenBetweenMessages();
  return true;
}

void SpeakSapi5(VoiceStream& stream, std::string_view text) {
  // A voice that is not open refuses the text, as the speech object would.
  if (!stream.IsOpen()) {
    SystemBeep();
    return;
  }
  stream.Queue(text.empty() ? std::string_view(" ") : text);
}

bool BusySapi5(VoiceStream& stream) {
  Step(stream);
  bool busy = stream.Working() || stream.AudioPlaying();
  if (busy) screen::PostWake(kWakeSapi5);
  return busy;
}

void StopSapi5(VoiceStream& stream) {
  stream.Purge();
  screen::PauseMs(50);
}

void CloseSapi5(VoiceStream& stream) {
  while (BusySapi5(stream)) screen::PauseMs(300);
  stream.Close();
}

VoiceStream& StreamOf(SynthFamily family) {
  switch (family) {
    case SynthFamily::Sapi4:
      return state.sapi4.stream;
    case SynthFamily::Sapi54:
      return state.sapi54;
    default:
      return state.sapi5;
  }
}

bool AdapterSapi4Open(int32_t voice, int32_t speed, int32_t pitch, std::string_view) {
  return Sapi4Open(voice, speed, pitch);
}
bool AdapterSapi5Open(int32_t voice, int32_t speed, int32_t pitch, std::string_view) {
  return Sapi5Open(voice, speed, pitch);
}
bool AdapterSapi54Open(int32_t voice, int32_t speed, int32_t pitch, std::string_view) {
  return Sapi54Open(voice, speed, pitch);
}
bool AdapterSapi5Busy(bool) {
  return Sapi5Busy();
}
bool AdapterSapi54Busy(bool) {
  return Sapi54Busy();
}

constexpr SynthAdapter kSapi4Adapter{&AdapterSapi4Open, &Sapi4Speak, &Sapi4Busy, &Sapi4Stop,
                                     &Sapi4Close};
constexpr SynthAdapter kSapi5Adapter{&AdapterSapi5Open, &Sapi5Speak, &AdapterSapi5Busy, &Sapi5Stop,
                                     &Sapi5Close};
constexpr SynthAdapter kSapi54Adapter{&AdapterSapi54Open, &Sapi54Speak, &AdapterSapi54Busy,
                                      &Sapi54Stop, &Sapi54Close};

}  // namespace

int32_t Sapi5WordsPerMinute(int32_t rate) {
  rate = std::clamp(rate, -10, 10);
  return static_cast<int32_t>(std::lround(kNormalWordsPerMinute * std::pow(3.0, rate / 10.0)));
}

bool Sapi4Open(int32_t voice, int32_t speed, int32_t pitch) {
  Sapi4Close();
  if (voice == 0) voice = 1;
  std::vector<host::voices::VoiceInfo> voices = host::voices::ListVoices();
  // The voice-th mode of the list: fewer modes fail the open.
  if (voice < 1 || static_cast<size_t>(voice) > voices.size()) return false;
  host::voices::VoiceSettings settings;
  if (speed > 0) settings.wordsPerMinute = speed;
  if (pitch > 0) settings.pitchPercent = pitch * 100 / kSapi4NormalPitchHz;
  state.sapi4.stream.SetEvents(kSapi4Events);
  if (!state.sapi4.stream.Open(voices[static_cast<size_t>(voice) - 1], settings)) return false;
  ListenBetweenMessages();
  return true;
}

void Sapi4Close() {
  state.sapi4.stream.Close();
  state.sapi4.buffers = 0;
  state.sapi4.audioPlaying = false;
}

void Sapi4Speak(std::string_view text) {
  std::string spoken(base::TrimView(text));
  if (spoken.empty()) return;
  if (spoken.size() == 1 && spoken[0] >= '0' && spoken[0] <= '9') spoken += '.';
  // A waiting key stops speech, so none starts.
  if (screen::KeyAvailable()) return;
  if (state.sapi4.buffers > 0) screen::PauseMs(20);
  if (!state.sapi4.stream.IsOpen()) {
    Sapi4Stop();
    return;
  }
  if (spoken.size() > kLongestSapi4Text) spoken.resize(kLongestSapi4Text);
  state.sapi4.stream.Queue(spoken);
}

bool Sapi4Busy(bool buffersOnly) {
  Step(state.sapi4.stream);
  return state.sapi4.buffers > 0 || (!buffersOnly && state.sapi4.audioPlaying);
}

void Sapi4Stop() {
  Sapi4State& s = state.sapi4;
  // Texts not yet sounding are dropped too: a text still being made would otherwise be
  // heard after the stop.
  if (s.audioPlaying || s.buffers > 0 || s.stream.Working()) {
    s.stream.Hold(true);
    screen::PauseMs(50);
    s.stream.Purge();
    screen::PauseMs(150);
    s.stream.Hold(false);
  }
  s.audioPlaying = false;
  s.buffers = 0;
}

bool Sapi5Open(int32_t voice, int32_t speed, int32_t) {
  return OpenSapi5(state.sapi5, voice, speed);
}
void Sapi5Close() {
  CloseSapi5(state.sapi5);
}
void Sapi5Speak(std::string_view text) {
  SpeakSapi5(state.sapi5, text);
}
bool Sapi5Busy() {
  return BusySapi5(state.sapi5);
}
void Sapi5Stop() {
  StopSapi5(state.sapi5);
}

bool Sapi54Open(int32_t voice, int32_t speed, int32_t) {
  return OpenSapi5(state.sapi54, voice, speed);
}
void Sapi54Close() {
  CloseSapi5(state.sapi54);
}
void Sapi54Speak(std::string_view text) {
  SpeakSapi5(state.sapi54, text);
}
bool Sapi54Busy() {
  return BusySapi5(state.sapi54);
}
void Sapi54Stop() {
  StopSapi5(state.sapi54);
}

const SynthAdapter& Sapi4Adapter() {
  return kSapi4Adapter;
}
const SynthAdapter& Sapi5Adapter() {
  return kSapi5Adapter;
}
const SynthAdapter& Sapi54Adapter() {
  return kSapi54Adapter;
}

std::string SapiVoiceName(SynthFamily family) {
  const host::voices::VoiceInfo* voice = StreamOf(family).Voice();
  return voice != nullptr ? voice->name : std::string();
}

std::string SapiLastText(SynthFamily family) {
  return StreamOf(family).LastText();
}

void SapiReset() {
  for (VoiceStream* stream : {&state.sapi4.stream, &state.sapi5, &state.sapi54}) stream->Close();
  state = SapiState{};
}

}  // namespace speech
