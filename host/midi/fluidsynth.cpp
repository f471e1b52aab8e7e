// The software synthesizer: libfluidsynth with a General MIDI sound font, rendered on
// the program's thread into a wave output of its own.  The library (and the libraries it
// brings) is bound at run time, when the first synthesizer opens.
#include <fluidsynth.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "host/midi/midi_out.h"
#include "host/system/shared_library.h"

namespace host::midi {
namespace {

// The libfluidsynth functions, each pointer named as its function; the types are
// checked against the library's header.
struct FluidApi {
#define ORVALO_SYM(result, name, parameters)                              \
  static_assert(std::is_same_v<result(*) parameters, decltype(&::name)>); \
  result(*name) parameters = nullptr;
#include "host/midi/fluidsynth_symbols.h"
#undef ORVALO_SYM
};

// Loaded once for the process and kept.
struct FluidBinding {
  bool tried = false;
  bool loaded = false;
  FluidApi api;
};

const FluidApi* Api() {
  static FluidBinding binding;
  if (!binding.tried) {
    binding.tried = true;
    void* library = host::system::OpenSharedLibrary({"libfluidsynth.so.3", "libfluidsynth.so"});
    FluidApi& api = binding.api;
    host::system::SymbolBinder binder(library);
#define ORVALO_SYM(result, name, parameters) binder.Bind(#name, api.name);
#include "host/midi/fluidsynth_symbols.h"
#undef ORVALO_SYM
    binding.loaded = binder.Complete();
  }
  return binding.loaded ? &binding.api : nullptr;
}

constexpr int kRate = 44100;
// Sound queued ahead of the clock: enough to bridge the gaps between pumps, short
// enough that a note starts without a noticeable delay.
constexpr uint64_t kLeadMs = 60;
// Rendering pieces of at most this many frames (about 20 ms) go to the device.
constexpr int kPieceFrames = 882;
// A program that did not pump for longer than this lost that time; the sound resumes
// from now instead of catching up.
constexpr uint64_t kMostCatchUpMs = 10000;

struct SettingsDelete {
  void operator()(fluid_settings_t* settings) const { Api()->delete_fluid_settings(settings); }
};
struct SynthDelete {
  void operator()(fluid_synth_t* synth) const { Api()->delete_fluid_synth(synth); }
};

class SynthOut final : public MidiOut {
 public:
  SynthOut(const FluidApi& api, std::unique_ptr<fluid_settings_t, SettingsDelete> settings,
           std::unique_ptr<fluid_synth_t, SynthDelete> synth,
           std::unique_ptr<host::audio::WaveOut> out)
      : api_(api), settings_(std::move(settings)), synth_(std::move(synth)), out_(std::move(out)) {
    startMs_ = host::clock::MonotonicMs();
  }
  ~SynthOut() override {
    // The device goes before the synthesizer whose sound it holds.
    out_.reset();
  }

  bool Send(uint32_t message) override {
    // Sound up to now is rendered first, so that the message takes effect at its time.
    Pump();
    fluid_synth_t* synth = synth_.get();
    int status = static_cast<int>(message & 0xFF);
    int first = static_cast<int>((message >> 8) & 0x7F);
    int second = static_cast<int>((message >> 16) & 0x7F);
    int channel = status & 0x0F;
    int result = FLUID_OK;
    switch (status & 0xF0) {
      case 0x80:
        result = api_.fluid_synth_noteoff(synth, channel, first);
        break;
      case 0x90:
        result = second == 0 ? api_.fluid_synth_noteoff(synth, channel, first)
                             : api_.fluid_synth_noteon(synth, channel, first, second);
        // A note-off for a note that was not sounding is not a failure of the output.
        if (second == 0) result = FLUID_OK;
        break;
      case 0xA0:
        result = api_.fluid_synth_key_pressure(synth, channel, first, second);
        break;
      case 0xB0:
        result = api_.fluid_synth_cc(synth, channel, first, second);
        break;
      case 0xC0:
        result = api_.fluid_synth_program_change(synth, channel, first);
        break;
      case 0xD0:
        result = api_.fluid_synth_channel_pressure(synth, channel, first);
        break;
      case 0xE0:
        result = api_.fluid_synth_pitch_bend(synth, channel, first | (second << 7));
        break;
      case 0xF0:
        if (status == 0xFF) result = api_.fluid_synth_system_reset(synth);
        break;
      default:
        // A data byte alone carries no message.
        break;
    }
    Pump();
    return result == FLUID_OK;
  }

  void Pump() override {
    out_->TakeCompleted();
    uint64_t now = host::clock::MonotonicMs();
    uint64_t nowFrames = (now - startMs_) * kRate / 1000;
    uint64_t targetFrames = nowFrames + kLeadMs * kRate / 1000;
    if (api_.fluid_synth_get_active_voice_count(synth_.get()) == 0) {
      // Silence is not rendered: time passes, and the next note starts at once with
      // its lead.
      renderedFrames_ = std::max(renderedFrames_, nowFrames);
      return;
    }
    if (targetFrames > renderedFrames_ + kMostCatchUpMs * kRate / 1000)
      renderedFrames_ = targetFrames - kLeadMs * kRate / 1000;
    while (renderedFrames_ < targetFrames) {
      int frames =
          static_cast<int>(std::min<uint64_t>(kPieceFrames, targetFrames - renderedFrames_));
      piece_.resize(static_cast<size_t>(frames) * 2);
      api_.fluid_synth_write_s16(synth_.get(), frames, piece_.data(), 0, 2, piece_.data(), 1, 2);
      out_->Write(reinterpret_cast<const uint8_t*>(piece_.data()), piece_.size() * 2, ++tag_);
      renderedFrames_ += static_cast<uint64_t>(frames);
    }
  }

  bool Sounding() override { return api_.fluid_synth_get_active_voice_count(synth_.get()) > 0; }

 private:
  const FluidApi& api_;
  std::unique_ptr<fluid_settings_t, SettingsDelete> settings_;
  std::unique_ptr<fluid_synth_t, SynthDelete> synth_;
  std::unique_ptr<host::audio::WaveOut> out_;
  uint64_t startMs_ = 0;
  uint64_t renderedFrames_ = 0;
  uint64_t tag_ = 0;
  std::vector<int16_t> piece_;
};

}  // namespace

std::unique_ptr<MidiOut> CreateSynthOut(const std::string& soundFont, MidiOpenError& error) {
  const FluidApi* api = Api();
  if (api == nullptr) {
    error = MidiOpenError::NoSynthesizer;
    return nullptr;
  }
  // The library's messages would land on the program's terminal.
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
    api->fluid_set_log_function(level, nullptr, nullptr);
  if (!api->fluid_is_soundfont(soundFont.c_str())) {
    error = MidiOpenError::NoSoundFont;
    return nullptr;
  }
  std::unique_ptr<fluid_settings_t, SettingsDelete> settings(api->new_fluid_settings());
  if (!settings) {
    error = MidiOpenError::NoSynthesizer;
    return nullptr;
  }
  api->fluid_settings_setnum(settings.get(), "synth.sample-rate", kRate);
  api->fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
  std::unique_ptr<fluid_synth_t, SynthDelete> synth(api->new_fluid_synth(settings.get()));
  if (!synth || api->fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
    error = synth ? MidiOpenError::NoSoundFont : MidiOpenError::NoSynthesizer;
    return nullptr;
  }
  std::unique_ptr<host::audio::WaveOut> out = host::audio::CreateWaveOut();
  if (!out->Open(-1, host::audio::PcmFormat{kRate, 16, 2})) {
    error = MidiOpenError::NoSynthesizer;
    return nullptr;
  }
  return std::make_unique<SynthOut>(*api, std::move(settings), std::move(synth), std::move(out));
}

}  // namespace host::midi
