// The reference synthesizer (libespeak-ng, Brazilian voice) as the generator uses it:
// phoneme strings or text in, samples and phoneme boundaries out.
#pragma once

#include <string>
#include <vector>

#include "tools/voicegen/audio.h"

namespace voicegen {

struct PhonemeMark {
  std::string name;    // the synthesizer's phoneme name
  std::size_t sample;  // offset of its start from the beginning of the utterance
};

struct Utterance {
  Samples samples;  // at the synthesizer's rate (22050 Hz)
  std::vector<PhonemeMark> phonemes;
};

enum class Pitch { Flat, Natural };

// Owns the library's one global instance: made once, closed when destroyed.
class Speaker {
 public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool ok() const { return ok_; }
  int rate() const { return rate_; }

  // Words per minute of the following calls.
  void SetSpeed(int wordsPerMinute);
  void SetPitch(Pitch pitch);

  // Says a phoneme string written in the synthesizer's own notation.
  Utterance SayPhonemes(const std::string& phonemes);
  // Says a text in UTF-8.
  Utterance SayText(const std::string& text);

  // The synthesizer's own transcription of a text (UTF-8), in its phoneme names.
  std::string Transcribe(const std::string& text);

 private:
  Utterance Say(const std::string& input, bool phonemes);
  bool ok_ = false;
  int rate_ = 0;
};

}  // namespace voicegen
