// RHVoice voices, bound at run time so that the program builds without the
// library's header and runs where the library (Debian's non-free librhvoice5) or its
// voices are missing: the list then simply holds no RHVoice voice.
#include "host/voices/backends.h"

#if __has_include(<RHVoice.h>)
#include <RHVoice.h>

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "base/cp1252.h"
#include "host/system/shared_library.h"

namespace host::voices::internal {
namespace {

// RHVoice's own normal rate, in words per minute, for turning a rate into its factor.
constexpr double kNormalRate = 175.0;

// The library's functions, each pointer named as its function; the types are checked
// against its header.
struct EntryPoints {
#define ORVALO_SYM(result, name, parameters)                              \
  static_assert(std::is_same_v<result(*) parameters, decltype(&::name)>); \
  result(*name) parameters = nullptr;
#include "host/voices/rhvoice_symbols.h"
#undef ORVALO_SYM
};

// What one piece being made needs inside the callbacks.
struct Piece {
  const PcmSink* sink = nullptr;
  int sampleRate = 0;
  bool stopped = false;
};

struct RhVoiceState {
  bool tried = false;
  void* library = nullptr;
  EntryPoints entry;
  RHVoice_tts_engine engine = nullptr;
};

RhVoiceState state;

int SetSampleRate(int rate, void* data) {
  static_cast<Piece*>(data)->sampleRate = rate;
  return 1;
}

int PlaySpeech(const short* samples, unsigned int count, void* data) {
  auto* piece = static_cast<Piece*>(data);
  if (piece->stopped || piece->sink == nullptr) return 0;
  if (count > 0 && !(*piece->sink)(samples, count)) piece->stopped = true;
  return piece->stopped ? 0 : 1;
}

void Unload() {
  if (state.engine != nullptr) state.entry.RHVoice_delete_tts_engine(state.engine);
  host::system::CloseSharedLibrary(state.library);
  state = RhVoiceState{};
}

bool Started() {
  if (state.tried) return state.engine != nullptr;
  state.tried = true;
  state.library = host::system::OpenSharedLibrary({"libRHVoice.so.5", "libRHVoice.so"});
  if (state.library == nullptr) return false;
  EntryPoints& e = state.entry;
  host::system::SymbolBinder binder(state.library);
#define ORVALO_SYM(result, name, parameters) binder.Bind(#name, e.name);
#include "host/voices/rhvoice_symbols.h"
#undef ORVALO_SYM
  if (!binder.Complete()) {
    Unload();
    state.tried = true;
    return false;
  }
  RHVoice_init_params params{};
  // Null paths: the data and configuration folders the library was built with.
  params.callbacks.set_sample_rate = SetSampleRate;
  params.callbacks.play_speech = PlaySpeech;
  state.engine = e.RHVoice_new_tts_engine(&params);
  if (state.engine == nullptr) {
    Unload();
    state.tried = true;
    return false;
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class RhVoiceVoice final : public VoiceBase {
 public:
  RhVoiceVoice(const VoiceInfo& info, const VoiceSettings& settings) : VoiceBase(info) {
    params_.voice_profile = Info().id.c_str();
    params_.relative_rate = settings.wordsPerMinute > 0 ? settings.wordsPerMinute / kNormalRate : 1;
    params_.relative_pitch = settings.pitchPercent > 0 ? settings.pitchPercent / 100.0 : 1;
    params_.relative_volume = 1;
    params_.punctuation_mode = RHVoice_punctuation_none;
    params_.capitals_mode = RHVoice_capitals_off;
  }

  int32_t SampleRate() const override { return sampleRate_; }

  // The first piece a voice speaks loads its data, which takes a second or more; doing it
  // at opening keeps that out of the first text.
  bool WarmUp() {
    PcmSink discard = [](const int16_t*, size_t) { return true; };
    return Synthesize("a", discard) && sampleRate_ > 0;
  }

 protected:
  bool Synthesize(const std::string& utf8, const PcmSink& sink) override {
    if (!Started() || utf8.empty()) return true;
    Piece piece;
    piece.sink = &sink;
    piece.sampleRate = sampleRate_;
    RHVoice_message message = state.entry.RHVoice_new_message(
        state.engine, utf8.c_str(), static_cast<unsigned int>(utf8.size()), RHVoice_message_text,
        &params_, &piece);
    if (message == nullptr) return false;
    // The rate is known before the first samples come; a voice keeps one rate.
    bool spoken = state.entry.RHVoice_speak(message) != 0;
    state.entry.RHVoice_delete_message(message);
    if (piece.sampleRate > 0) sampleRate_ = piece.sampleRate;
    return spoken && !piece.stopped;
  }

 private:
  RHVoice_synth_params params_{};
  int32_t sampleRate_ = 0;
};

}  // namespace

std::vector<VoiceInfo> RhVoiceListVoices() {
  std::vector<VoiceInfo> voices;
  if (!Started()) return voices;
  unsigned int count = state.entry.RHVoice_get_number_of_voices(state.engine);
  const RHVoice_voice_info* list = state.entry.RHVoice_get_voices(state.engine);
  for (unsigned int i = 0; list != nullptr && i < count; ++i) {
    if (list[i].name == nullptr) continue;
    VoiceInfo info;
    info.engine = Engine::RhVoice;
    info.id = list[i].name;
    info.name = base::Utf8ToCp1252(list[i].name);
    info.language = Lower(list[i].language != nullptr ? list[i].language : "");
    if (list[i].country != nullptr && list[i].country[0] != 0)
      info.language += "-" + Lower(list[i].country);
    voices.push_back(std::move(info));
  }
  return voices;
}

std::unique_ptr<Voice> RhVoiceOpen(const VoiceInfo& info, const VoiceSettings& settings) {
  if (!Started()) return nullptr;
  auto voice = std::make_unique<RhVoiceVoice>(info, settings);
  if (!voice->WarmUp()) return nullptr;
  return voice;
}

void RhVoiceReset() {
  // The engine stays loaded for the life of the process, as espeak-ng stays started: its
  // state is that setup and nothing else.
}

}  // namespace host::voices::internal

#else

namespace host::voices::internal {

std::vector<VoiceInfo> RhVoiceListVoices() {
  return {};
}
std::unique_ptr<Voice> RhVoiceOpen(const VoiceInfo&, const VoiceSettings&) {
  return nullptr;
}
void RhVoiceReset() {}

}  // namespace host::voices::internal

#endif
