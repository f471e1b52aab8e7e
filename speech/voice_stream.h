// A system voice speaking asynchronously through the WAV player: texts are queued at
// once and synthesised one piece at a time whenever messages are dispatched, the sound
// handed to the player as its ring has room, so a waiting key stops it like every other
// sound and capture mode records it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/voices/voices.h"

namespace speech {

// What a stream reports as it goes (any may be null): a text begins and ends being
// synthesised; its first sound reaches the player, and the last of it has played.
struct VoiceStreamEvents {
  void (*textStarted)() = nullptr;
  void (*textDone)() = nullptr;
  void (*audioStarted)() = nullptr;
  void (*audioStopped)() = nullptr;
  bool operator==(const VoiceStreamEvents&) const = default;
};

class VoiceStream {
 public:
  constexpr VoiceStream() = default;
  constexpr explicit VoiceStream(const VoiceStreamEvents& events) : events_(events) {}
  VoiceStream(const VoiceStream&) = delete;
  VoiceStream& operator=(const VoiceStream&) = delete;
  VoiceStream(VoiceStream&&) = default;
  VoiceStream& operator=(VoiceStream&&) = default;

  // What the stream tells its owner; the owner sets them before opening a voice.
  void SetEvents(const VoiceStreamEvents& events) { events_ = events; }
  bool operator==(const VoiceStream&) const = default;

  // Opens a voice of the system list (closing the one open before); false when it fails.
  bool Open(const host::voices::VoiceInfo& voice, const host::voices::VoiceSettings& settings);
  void Close();
  bool IsOpen() const { return voice_ != nullptr; }
  const host::voices::VoiceInfo* Voice() const { return voice_ ? &voice_->Info() : nullptr; }

  // Queues a text (Windows-1252) behind the others; returns at once.
  void Queue(std::string_view text);
  // Drops every text and the sound not yet played, and silences the player.
  void Purge();
  // While held the stream makes and hands over nothing.
  void Hold(bool held) { held_ = held; }

  // Texts not done yet, or sound not yet handed to the player.
  bool Working() const;
  // Sound of the stream's is queued in the player or still to be handed over.
  bool AudioPlaying() const { return audio_; }

  // One turn of work: notices the end of the sound, starts the next text, synthesises one
  // piece and hands the player what fits.  A waiting key purges the stream.
  void Step();

  // The last text handed to the voice, as it was queued.
  const std::string& LastText() const { return lastText_; }

 private:
  void StartNextText();
  void Feed(bool all);
  bool TakeSamples(const int16_t* samples, size_t count);
  void SetAudio(bool on);

  VoiceStreamEvents events_;
  std::unique_ptr<host::voices::Voice> voice_;
  std::vector<std::string> texts_;  // in the order queued
  bool speaking_ = false;           // a text is being synthesised
  std::vector<uint8_t> sound_;      // 16-bit samples not yet handed over
  size_t handed_ = 0;               // bytes of sound_ already handed over
  bool audio_ = false;
  bool held_ = false;
  bool stepping_ = false;
  bool keyStopped_ = false;
  std::string lastText_;
};

}  // namespace speech
