// espeak-ng voices, synthesised in its synchronous mode: the library never opens a sound
// device of its own and hands every buffer to our callback on this thread.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/cp1252.h"
#include "host/voices/backends.h"

namespace host::voices::internal {
namespace {

// Milliseconds of sound in each buffer the library hands over.
constexpr int kBufferMs = 50;
// The library's own normal rate and pitch.
constexpr int kNormalRate = 175;
constexpr int kNormalPitch = 50;

class EspeakVoice;

struct EspeakState {
  bool tried = false;
  int sampleRate = 0;                     // 0: the library did not start
  const EspeakVoice* selected = nullptr;  // whose voice and settings the library holds
  const PcmSink* sink = nullptr;          // where the piece being made goes
  bool stopped = false;
};

EspeakState state;

bool Started() {
  if (!state.tried) {
    state.tried = true;
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, 0);
    state.sampleRate = rate > 0 ? rate : 0;
  }
  return state.sampleRate > 0;
}

int TakeSamples(short* samples, int count, espeak_EVENT*) {
  if (state.sink == nullptr || state.stopped) return 1;
  if (samples != nullptr && count > 0 && !(*state.sink)(samples, static_cast<size_t>(count)))
    state.stopped = true;
  return state.stopped ? 1 : 0;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class EspeakVoice final : public VoiceBase {
 public:
  EspeakVoice(const VoiceInfo& info, const VoiceSettings& settings)
      : VoiceBase(info), settings_(settings) {}
  ~EspeakVoice() override {
    if (state.selected == this) state.selected = nullptr;
  }

  int32_t SampleRate() const override { return state.sampleRate; }

  // Makes the library speak with this voice and its settings.
  bool Select() {
    if (state.selected == this) return true;
    state.selected = nullptr;
    if (espeak_SetVoiceByName(Info().id.c_str()) != EE_OK) return false;
    int rate = settings_.wordsPerMinute > 0 ? settings_.wordsPerMinute : kNormalRate;
    int pitch = settings_.pitchPercent > 0
                    ? std::clamp(kNormalPitch * settings_.pitchPercent / 100, 0, 100)
                    : kNormalPitch;
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    espeak_SetParameter(espeakPUNCTUATION, espeakPUNCT_NONE, 0);
    state.selected = this;
    return true;
  }

 protected:
  bool Synthesize(const std::string& utf8, const PcmSink& sink) override {
    if (!Started() || !Select()) return false;
    // Another user of the library in this process may have set its own callback.
    espeak_SetSynthCallback(TakeSamples);
    state.sink = &sink;
    state.stopped = false;
    // The end pause keeps the silence after each clause, as a whole text would have it.
    espeak_ERROR result = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                       espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
    state.sink = nullptr;
    return result == EE_OK && !state.stopped;
  }

 private:
  VoiceSettings settings_;
};

}  // namespace

std::vector<VoiceInfo> EspeakListVoices() {
  std::vector<VoiceInfo> voices;
  if (!Started()) return voices;
  const espeak_VOICE** list = espeak_ListVoices(nullptr);
  for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
    const espeak_VOICE* voice = list[i];
    if (voice->identifier == nullptr || voice->name == nullptr) continue;
    VoiceInfo info;
    info.engine = Engine::EspeakNg;
    info.id = voice->identifier;
    info.name = base::Utf8ToCp1252(voice->name);
    // The languages come as a priority byte and a name; the first is the voice's own.
    if (voice->languages != nullptr && voice->languages[0] != 0)
      info.language = Lower(voice->languages + 1);
    voices.push_back(std::move(info));
  }
  return voices;
}

std::unique_ptr<Voice> EspeakOpen(const VoiceInfo& info, const VoiceSettings& settings) {
  if (!Started()) return nullptr;
  auto voice = std::make_unique<EspeakVoice>(info, settings);
  if (!voice->Select()) return nullptr;
  return voice;
}

void EspeakReset() {
  // The library stays started for the life of the process: espeak_Terminate can wait for
  // good on the library's own thread.
  EspeakState fresh;
  fresh.tried = state.tried;
  fresh.sampleRate = state.sampleRate;
  state = fresh;
}

}  // namespace host::voices::internal
