// The system voices: the speech engines installed on the machine (espeak-ng, and RHVoice
// when present), listed in one stable order, opened with a rate and a pitch, and made
// to synthesise text to 16-bit mono PCM in memory, one piece at a time.
//
// The order of the list (the voice numbers that [SERVFALA] VOZ counts from 1):
//   1. espeak-ng's Brazilian Portuguese voice;
//   2. the other Portuguese voices: Brazilian before the rest, espeak-ng before RHVoice,
//      then by name;
//   3. every other voice: espeak-ng before RHVoice, then by the engine's identifier.
// Everything runs on the calling thread: the engines synthesise synchronously and hand
// their samples to a sink of the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::voices {

enum class Engine : uint8_t { EspeakNg, RhVoice };

struct VoiceInfo {
  std::string name;      // as the engine names it, in Windows-1252
  std::string language;  // lower case, with the country after a hyphen: "pt-br", "en-us"
  Engine engine = Engine::EspeakNg;
  std::string id;  // the engine's own identifier (espeak-ng's voice file, RHVoice's profile)
};

// Speaking settings; 0 keeps the voice's own.
struct VoiceSettings {
  int32_t wordsPerMinute = 0;
  int32_t pitchPercent = 0;  // of the voice's normal pitch
};

// Receives samples as the engine makes them; answering false stops the piece at once.
using PcmSink = std::function<bool(const int16_t* samples, size_t count)>;

// One opened voice.  Start takes a text (Windows-1252); each Step synthesises its next
// piece (a clause, or at most a few hundred characters cut at a blank).
class Voice {
 public:
  virtual ~Voice() = default;
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  const VoiceInfo& Info() const { return info_; }
  virtual int32_t SampleRate() const = 0;

  // Replaces whatever text was left with this one.
  void Start(std::string_view text);
  // True while pieces of the text remain.
  bool Pending() const { return at_ < text_.size(); }
  // Synthesises the next piece into the sink.  False when the sink stopped it or the
  // engine failed; the rest of the text is dropped then.
  bool Step(const PcmSink& sink);
  // Drops the rest of the text.
  void Stop();

 protected:
  explicit Voice(VoiceInfo info) : info_(std::move(info)) {}
  // Synthesises one piece, given in UTF-8.
  virtual bool Synthesize(const std::string& utf8, const PcmSink& sink) = 0;

 private:
  VoiceInfo info_;
  std::string text_;
  size_t at_ = 0;
};

// The installed voices in the order above (empty when no engine starts).
std::vector<VoiceInfo> ListVoices();
// Opens a voice of the list; null when its engine cannot start it.
std::unique_ptr<Voice> OpenVoice(const VoiceInfo& info, const VoiceSettings& settings);

// Where the next piece of a text ends, from `at`: after a clause's closing mark (. , ; :
// ! ? followed by a blank or the end) or a line end, with the blanks after it; a run
// longer than kLongestPiece is cut at its last blank (or at the limit).
constexpr size_t kLongestPiece = 300;
size_t PieceEnd(std::string_view text, size_t at);

// Forgets what the engines hold for the voice being used; the libraries themselves stay
// set up for the life of the process.
void VoicesReset();

}  // namespace host::voices
