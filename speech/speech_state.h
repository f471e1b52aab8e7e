// The speech module's state, shared by its source files only: the front end, the
// coordination of the synthesizers, the WAV player and the SAPI adapters, one struct with
// one instance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/wave_out.h"
#include "speech/sound.h"
#include "speech/voice_stream.h"
#include "speech/wav_player.h"

namespace speech {

// The WAV player's ring: sixteen buffers of 8192 bytes.
constexpr int kBufferCount = 16;
constexpr size_t kBufferBytes = kWavBufferBytes;

// The front end: voice folders, pauses, the flags read from the settings.
struct FrontEndState {
  std::string soundFolder;
  std::string lettersFolder;
  int speed = 3;
  int32_t pauseFullStop = 250;
  int32_t pauseComma = 150;
  int32_t pauseColon = 200;
  bool echoTyped = true;
  bool clearOnFirstKey = true;
  FastRate fastRate = FastRate::Off;
  FastCutting cutting = FastCutting::Off;
  std::vector<uint8_t> click;  // header and samples
  // The speaking loop's memory of repeated symbols.
  uint8_t lastSymbol = ' ';
  int repeatCount = 0;
  bool operator==(const FrontEndState&) const = default;
};

// Which synthesizer speaks, and what the program asked of it.
struct SoundState {
  bool externalActive = false;
  int32_t kind = kSynthSapi5;
  bool utterancePending = false;
  bool stopRequested = false;
  std::array<const SynthAdapter*, 4> replaced{};
  bool operator==(const SoundState&) const = default;
};

// A PCM format as a WAV file's "fmt " chunk gives it.
struct Format {
  int32_t rate = 0;
  int32_t bits = 0;
  int32_t channels = 0;
  bool operator==(const Format&) const = default;
};

struct WavPlayerState {
  std::unique_ptr<host::audio::WaveOut> out;
  bool deviceOpen = false;
  bool deviceLookedUp = false;  // [TRADUTOR] SAIDADEAUDIO has been matched
  int32_t deviceIndex = -1;     // -1: the system's default device
  Format openFormat;
  // The ring's memory, allocated when the device first opens.
  std::vector<std::array<uint8_t, kBufferBytes>> blocks;
  std::array<bool, kBufferCount> inUse{};
  int lastBuffer = kBufferCount;  // 1 ... 16; the next one is last+1, wrapping
  int queued = 0;                 // buffers handed to the device and not yet returned
  std::array<uint8_t, kBufferBytes> readBuffer{};
  bool keyStopsSound = true;
  bool rateFactor = false;  // RAPIDINHO
  bool cutting = false;     // CORTAFALA
  bool inCompletion = false;
  host::audio::WaveError fault =
      host::audio::WaveError::None;  // the last device fault seen while playing
  // Speech over a playing item: [TOCALUME] ABAIXAFALA in decibels once read (0: the
  // media level is left alone; -1: not read yet), and whether the ring's sound holds the
  // media devices lowered.
  int duckDecibels = -1;
  bool ducking = false;
  bool operator==(const WavPlayerState&) const = default;
};

// The SAPI adapters over the system voices (speech/sapi.cpp). SAPI 4 counts the texts it
// has started and not finished and follows its sound with a flag.
struct Sapi4State {
  VoiceStream stream;
  int32_t buffers = 0;  // texts started and not finished
  bool audioPlaying = false;
  bool operator==(const Sapi4State&) const = default;
};

struct SapiState {
  Sapi4State sapi4;
  VoiceStream sapi5;
  VoiceStream sapi54;
  bool operator==(const SapiState&) const = default;
};

struct SpeechState {
  FrontEndState front;
  SoundState sound;
  WavPlayerState player;
  SapiState sapi;
  bool operator==(const SpeechState&) const = default;
};

// The single instance, constant-initialised.
extern SpeechState theState;
SpeechState& State();

// Stops the WAV player's device and releases it, and forgets its buffers; SpeechReset
// and SpeechClose use it.
void WavCloseDevice();

}  // namespace speech
