// The reference synthesizer wrapper.
#include "tools/voicegen/speaker.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace voicegen {

namespace {

// The utterance being made. The library's callback carries no user data on calls that
// bring samples without events, so the one synthesis under way is named here; synthesis
// is synchronous, so there is never more than one.
Utterance* current = nullptr;

int Collect(short* wave, int count, espeak_EVENT* events) {
  Utterance* target = current;
  if (target == nullptr) return 0;
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_PHONEME) {
      // The name is not terminated when it fills all eight bytes.
      char name[9] = {};
      std::memcpy(name, e->id.string, 8);
      target->phonemes.push_back({name, static_cast<std::size_t>(e->sample)});
    }
  }
  if (wave != nullptr) {
    for (int i = 0; i < count; ++i) target->samples.push_back(float(wave[i]) / 32768.0f);
  }
  return 0;
}

}  // namespace

Speaker::Speaker() {
  rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                            espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
  if (rate_ <= 0) return;
  if (espeak_SetVoiceByName("pt-br") != EE_OK) return;
  espeak_SetSynthCallback(Collect);
  ok_ = true;
}

Speaker::~Speaker() {
  espeak_Terminate();
}

void Speaker::SetSpeed(int wordsPerMinute) {
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
}

void Speaker::SetPitch(Pitch pitch) {
  // A flat pitch suits units that are joined later; prompts keep the voice's intonation.
  espeak_ng_SetConstF0(pitch == Pitch::Flat ? 110 : 0);
}

Utterance Speaker::SayPhonemes(const std::string& phonemes) {
  return Say("[[" + phonemes + "]]", true);
}

Utterance Speaker::SayText(const std::string& text) {
  return Say(text, false);
}

Utterance Speaker::Say(const std::string& input, bool phonemes) {
  Utterance utterance;
  unsigned flags = espeakCHARS_UTF8 | (phonemes ? espeakPHONEMES : 0);
  current = &utterance;
  espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  current = nullptr;
  return utterance;
}

std::string Speaker::Transcribe(const std::string& text) {
  std::string result;
  const void* cursor = text.c_str();
  while (cursor != nullptr) {
    const char* part = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, 0);
    if (part == nullptr) break;
    if (!result.empty()) result += ' ';
    result += part;
  }
  return result;
}

}  // namespace voicegen
