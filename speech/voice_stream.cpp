// The asynchronous system-voice stream: a queue of texts, pieces synthesised between
// message pumps, and sound handed to the WAV player in whole ring buffers.
#include "speech/voice_stream.h"

#include <algorithm>
#include <cstring>

#include "base/scoped_flag.h"
#include "screen/screen.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

// The next piece is made once less than this much sound waits to be handed over, so the
// player never runs dry while a piece is being made.
constexpr size_t kMakeAheadBytes = 4 * kWavBufferBytes;

void Emit(void (*event)()) {
  if (event != nullptr) event();
}

}  // namespace

bool VoiceStream::Open(const host::voices::VoiceInfo& voice,
                       const host::voices::VoiceSettings& settings) {
  Close();
  lastText_.clear();
  voice_ = host::voices::OpenVoice(voice, settings);
  return voice_ != nullptr;
}

void VoiceStream::Close() {
  Purge();
  voice_.reset();
}

void VoiceStream::Queue(std::string_view text) {
  if (!voice_) return;
  texts_.emplace_back(text);
}

void VoiceStream::Purge() {
  bool hadSound = audio_ || handed_ < sound_.size();
  texts_.clear();
  sound_.clear();
  handed_ = 0;
  if (voice_) voice_->Stop();
  if (speaking_) {
    speaking_ = false;
    Emit(events_.textDone);
  }
  if (hadSound && WavHoldsSound()) WavStop();
  SetAudio(false);
}

bool VoiceStream::Working() const {
  return speaking_ || !texts_.empty() || handed_ < sound_.size();
}

void VoiceStream::SetAudio(bool on) {
  if (audio_ == on) return;
  audio_ = on;
  Emit(on ? events_.audioStarted : events_.audioStopped);
}

void VoiceStream::StartNextText() {
  if (speaking_ || texts_.empty() || !voice_) return;
  lastText_ = std::move(texts_.front());
  texts_.erase(texts_.begin());
  voice_->Start(lastText_);
  speaking_ = true;
  Emit(events_.textStarted);
}

void VoiceStream::Feed(bool all) {
  size_t left = sound_.size() - handed_;
  size_t bytes = std::min(left, WavRoom());
  // Whole buffers only, but for the end of the sound: a short buffer in the middle would
  // be padded with silence.
  if (!all || bytes < left) bytes -= bytes % kWavBufferBytes;
  if (bytes == 0 || !voice_) return;
  // Fast-speech settings belong to the recorded sounds; a voice speaks at its own rate.
  FastRate rate = WavRateFactor() ? FastRate::OneAndAHalf : FastRate::Off;
  FastCutting cutting = WavCutting() ? FastCutting::On : FastCutting::Off;
  WavSetFastSpeech(FastRate::Off, FastCutting::Off);
  size_t at = handed_;
  handed_ += bytes;
  WavPlayPcm(sound_.data() + at, bytes, voice_->SampleRate(), 1, 16);
  WavSetFastSpeech(rate, cutting);
  if (handed_ >= sound_.size()) {
    sound_.clear();
    handed_ = 0;
  }
  SetAudio(true);
}

bool VoiceStream::TakeSamples(const int16_t* samples, size_t count) {
  // A key waiting ends the piece at once; Step purges the rest.
  if (screen::KeyAvailable()) {
    keyStopped_ = true;
    return false;
  }
  // Samples are kept as little-endian bytes, the player's form.
  size_t at = sound_.size();
  sound_.resize(at + count * 2);
  for (size_t i = 0; i < count; ++i) {
    auto value = static_cast<uint16_t>(samples[i]);
    sound_[at + 2 * i] = static_cast<uint8_t>(value & 0xFF);
    sound_[at + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  // The first buffers go out while the rest of the piece is being made.
  if (sound_.size() - handed_ >= kWavBufferBytes && WavRoom() >= kWavBufferBytes) Feed(false);
  return true;
}

void VoiceStream::Step() {
  if (!voice_ || held_ || stepping_) return;
  base::ScopedFlag reentry(stepping_);
  if (!Working() && !audio_) return;
  if (screen::KeyAvailable()) {
    Purge();
    return;
  }
  StartNextText();
  Feed(!speaking_);
  if (speaking_ && sound_.size() - handed_ < kMakeAheadBytes) {
    keyStopped_ = false;
    voice_->Step(
        [this](const int16_t* samples, size_t count) { return TakeSamples(samples, count); });
    if (keyStopped_) {
      Purge();
      return;
    }
    if (!voice_->Pending()) {
      speaking_ = false;
      Emit(events_.textDone);
      StartNextText();
    }
    Feed(!speaking_);
  }
  if (!Working() && audio_ && !WavHoldsSound()) SetAudio(false);
}

}  // namespace speech
