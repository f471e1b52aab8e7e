// The WAV player: parsing RIFF/WAVE files and images, streaming PCM through a ring of
// sixteen 8192-byte buffers, the fast-speech rate factor and cutting step, and the
// completion notices taken from the wave output during the message pump.
#include "speech/wav_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "base/little_endian.h"
#include "base/scoped_flag.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/media/mci.h"
#include "host/trace/trace.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "speech/speech_state.h"

namespace speech {
namespace {

WavPlayerState& Player() {
  return State().player;
}

using host::audio::WaveError;

// The shortest buffer handed to the device; shorter pieces are padded with silence.
constexpr size_t kMinimumBuffer = 256;
// Step of the player's waits for the device.  A pause is a plain sleep, so a key that
// comes during it is only seen when it ends: the step bounds how late a key stops the
// sound, and how late the next sound follows the end of one.
constexpr uint16_t kWaitStepMs = 1;
// Formats the player accepts: PCM of 8 or 16 bits, mono or stereo.
constexpr int32_t kMinimumRate = 1000;
constexpr int32_t kMaximumRate = 384000;
// Format tags of the "fmt " chunk that hold integer PCM.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

using base::ReadLe16;
using base::ReadLe32;

// How long after the ring has played out the media level comes back: the pause between
// two sentences keeps it down.
constexpr int64_t kDuckReleaseMs = 300;
constexpr int kDuckDefaultDecibels = 10;
constexpr int kDuckMostDecibels = 60;

int DuckDecibels() {
  if (Player().duckDecibels < 0) {
    std::string value = screen::ConfigReadRawOr("TOCALUME", "ABAIXAFALA", "");
    int decibels = kDuckDefaultDecibels;
    if (!base::TrimView(value).empty()) decibels = screen::ConfigParseInt(value).value;
    Player().duckDecibels = std::clamp(decibels, 0, kDuckMostDecibels);
  }
  return Player().duckDecibels;
}

// The media devices are lowered while the ring holds sound, and come back once it has
// been empty for kDuckReleaseMs (the pauses between sentences, which empty the ring, keep
// them down).
void FollowSound() {
  bool sounding = Player().queued > 0;
  if (sounding == Player().ducking || (sounding && DuckDecibels() == 0)) return;
  Player().ducking = sounding;
  if (sounding) {
    host::media::MciDuck(DuckDecibels());
  } else {
    host::media::MciDuckRelease(kDuckReleaseMs);
  }
}

bool SameId(const uint8_t* bytes, const char* id) {
  for (int i = 0; i < 4; ++i)
    if (base::UpperByte(bytes[i]) != static_cast<unsigned char>(id[i])) return false;
  return true;
}

host::audio::WaveOut& Out() {
  if (!Player().out) Player().out = host::audio::CreateWaveOut();
  return *Player().out;
}

void ReleaseAllBuffers() {
  Player().inUse.fill(false);
  Player().queued = 0;
  FollowSound();
}

const char* CompletionErrorText(WaveError error) {
  switch (error) {
    case WaveError::InvalidHandle:
      return "Specified device handle is invalid.";
    case WaveError::NoDriver:
      return "No device driver is present.";
    case WaveError::NoMemory:
      return "Unable to allocate or lock memory.";
    case WaveError::StillPlaying:
      return "The data block pointed to by the pwh parameter is still in queue";
    default:
      return nullptr;
  }
}

// The completion handler: returned buffers free their ring slots.  A device that failed
// on its own is closed (the next sound opens it again) and the user is told and asked
// for Enter, as nothing else can be heard.
void TakeCompletions() {
  if (!Player().out || Player().inCompletion) return;
  base::ScopedFlag guard(Player().inCompletion);
  for (uint64_t tag : Player().out->TakeCompleted()) {
    if (tag < 1 || tag > kBufferCount || !Player().inUse[tag - 1]) continue;
    Player().inUse[tag - 1] = false;
    if (Player().queued > 0) --Player().queued;
  }
  FollowSound();
  WaveError fault = Player().out->TakeFault();
  if (fault == WaveError::None) return;
  Player().fault = fault;
  Player().out->Close();
  Player().out->TakeCompleted();
  Player().deviceOpen = false;
  ReleaseAllBuffers();
  if (const char* text = CompletionErrorText(fault)) {
    screen::ScreenWrite(text);
    screen::ScreenWrite("\r\n");
  }
  screen::ScreenFlush();
  screen::ScreenReadLineText();
}

void PumpAndTake() {
  screen::PumpAllMessages();
  TakeCompletions();
}

bool KeyWaiting() {
  bool waiting = screen::KeyAvailable();
  TakeCompletions();
  return waiting;
}

void CloseDevice() {
  if (Player().out) {
    Player().out->Close();
    Player().out->TakeCompleted();
  }
  Player().deviceOpen = false;
  ReleaseAllBuffers();
}

void LookUpConfiguredDevice() {
  if (Player().deviceLookedUp) return;
  Player().deviceLookedUp = true;
  std::string name = screen::ConfigRead("TRADUTOR", "SAIDADEAUDIO");
  int32_t index = -1;
  if (!base::TrimView(name).empty() && WavFindDevice(name, index)) Player().deviceIndex = index;
}

bool ValidFormat(const Format& format) {
  return (format.bits == 8 || format.bits == 16) &&
         (format.channels == 1 || format.channels == 2) && format.rate >= kMinimumRate &&
         format.rate <= kMaximumRate;
}

// Hands one piece to the next ring buffer; a piece that finds no free buffer in time,
// or that the device refuses, is dropped.
void QueuePiece(const uint8_t* piece, size_t n, const Format& format) {
  if (n == 0) return;
  for (int attempt = 0; attempt < 40 && Player().queued >= kBufferCount; ++attempt) {
    PumpAndTake();
    screen::PauseMs(50);
    TakeCompletions();
  }
  if (Player().queued >= kBufferCount || !Player().deviceOpen) return;
  int number = Player().lastBuffer % kBufferCount + 1;
  if (Player().inUse[number - 1]) return;  // a buffer the device still holds
  Player().lastBuffer = number;
  if (Player().blocks.empty()) Player().blocks.resize(kBufferCount);
  auto& block = Player().blocks[number - 1];
  n = std::min(n, kBufferBytes);
  std::memcpy(block.data(), piece, n);
  size_t length = n;
  bool byteMono = format.bits == 8 && format.channels == 1;
  uint8_t silence = format.bits == 8 ? 128 : 0;
  if (n < kMinimumBuffer) {
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.begin() + kMinimumBuffer,
              silence);
    length = kMinimumBuffer;
  } else {
    // The device takes whole sample frames only.
    size_t frame = static_cast<size_t>(format.channels) * (format.bits / 8);
    length -= length % frame;
  }
  // A silent last byte lets pieces join without a click.
  if (byteMono && n != kBufferBytes) block[n - 1] = 128;
  Player().inUse[number - 1] = true;
  ++Player().queued;
  if (!Player().out->Write(block.data(), length, static_cast<uint64_t>(number))) {
    Player().inUse[number - 1] = false;
    --Player().queued;
  }
  FollowSound();
}

std::string FileName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsRegularFile(const std::string& path) {
  return host::fs::IsRegularFile(host::fs::ToHostPath(path));
}

// The fast version of a recording: the same name in the subfolder "rapido" beside it.
std::string RapidoTwin(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return "rapido/" + std::string(path);
  char separator = path[slash];
  return std::string(path.substr(0, slash + 1)) + "rapido" + separator +
         std::string(path.substr(slash + 1));
}

// The PCM format of a "fmt " chunk's first 16 bytes (or more); false for formats that
// are not integer PCM.  Compressed or floating-point data played as PCM would be loud
// noise, so those are refused.
bool PcmFormatOf(const uint8_t* chunk, size_t size, Format& format) {
  uint16_t tag = ReadLe16(chunk);
  if (tag == kFormatExtensible) {
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its GUID.
    if (size < 26 || ReadLe16(chunk + 24) != kFormatPcm) return false;
  } else if (tag != kFormatPcm) {
    return false;
  }
  format.channels = ReadLe16(chunk + 2);
  uint32_t rate = ReadLe32(chunk + 4);
  format.rate = rate > static_cast<uint32_t>(kMaximumRate) ? 0 : static_cast<int32_t>(rate);
  format.bits = ReadLe16(chunk + 14);
  return true;
}

// Reads an open file from the start up to the first byte of its data chunk.
// Returns 0 with the format and the data size, -1 for a file that is not a usable
// RIFF/WAVE file, or the code of a format the device cannot play.
int32_t ReadFileHeader(host::fs::File& in, Format& format, uint32_t& dataSize) {
  auto read = [&in](uint8_t* into, size_t count) {
    size_t got = 0;
    return in.ReadFull(reinterpret_cast<char*>(into), count, got) == host::fs::kIoOk &&
           got == count;
  };
  uint8_t header[12];
  if (!read(header, 12) || !SameId(header, "RIFF")) return -1;
  uint8_t chunk[8];
  if (!read(chunk, 8) || !SameId(chunk, "FMT ")) return -1;
  uint32_t formatSize = ReadLe32(chunk + 4);
  if (formatSize < 16) return -1;
  // Only the first 40 bytes of a format can matter (the extensible form's size).
  std::array<uint8_t, 40> formatBytes{};
  size_t kept = std::min<size_t>(formatSize, formatBytes.size());
  if (!read(formatBytes.data(), kept)) return -1;
  // RIFF chunks of odd size carry one byte of padding.
  uint64_t skip = formatSize - kept + (formatSize & 1);
  if (skip > 0 && in.Skip(skip) != host::fs::kIoOk) return -1;
  bool playable = PcmFormatOf(formatBytes.data(), kept, format) && ValidFormat(format);
  while (true) {
    if (!read(chunk, 8)) return -1;
    uint32_t size = ReadLe32(chunk + 4);
    if (SameId(chunk, "DATA")) {
      dataSize = size;
      return playable ? 0 : static_cast<int32_t>(WaveError::BadFormat);
    }
    uint64_t next = static_cast<uint64_t>(size) + (size & 1);
    if (in.Skip(next) != host::fs::kIoOk) return -1;
  }
}

int32_t PlayFileAt(const std::string& path) {
  if (!IsRegularFile(path)) return -1;
  host::fs::File in;
  if (in.Open(host::fs::ToHostPath(path), host::fs::File::Mode::Read) != host::fs::kIoOk) return -1;
  Format format;
  uint32_t dataSize = 0;
  int32_t result = ReadFileHeader(in, format, dataSize);
  if (result != 0) return result;
  host::trace::Write("wav", FileName(path));
  Player().fault = WaveError::None;
  uint64_t remaining = dataSize;
  while (true) {
    // Never leave a last piece shorter than 257 bytes.
    size_t want = remaining > 8447 ? 8192 : remaining >= 8193 ? 7936 : remaining;
    size_t got = 0;
    in.ReadFull(reinterpret_cast<char*>(Player().readBuffer.data()), want, got);
    if (got == 0) break;
    remaining -= got;
    result = WavPlayPcm(Player().readBuffer.data(), got, format.rate, format.channels, format.bits);
    if (result != 0) break;
    bool key = KeyWaiting();
    // A device that failed on its own ends the file with its code.
    if (Player().fault != WaveError::None) {
      result = static_cast<int32_t>(Player().fault);
      break;
    }
    if (key) break;
  }
  in.Close();
  while (WavBusy()) screen::PauseMs(kWaitStepMs);
  return result;
}

// Index of the first largest sample in from ... to, both clipped to the samples.
int64_t PeakIndex(const std::vector<uint8_t>& s, int64_t from, int64_t to) {
  int64_t last = static_cast<int64_t>(s.size()) - 1;
  from = std::clamp<int64_t>(from, 0, last);
  to = std::clamp<int64_t>(to, from, last);
  int64_t best = from;
  for (int64_t i = from + 1; i <= to; ++i)
    if (s[i] > s[best]) best = i;
  return best;
}

}  // namespace

std::vector<uint8_t> WavCutPiece(const uint8_t* piece, size_t length, int32_t bits, int32_t rate) {
  std::vector<uint8_t> s;
  if (bits == 16) {
    // The high byte of each sample, its sign bit turned into the 8-bit offset.
    s.resize(length / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(piece[2 * i + 1] ^ 0x80);
  } else {
    s.assign(piece, piece + length);
  }
  auto count = static_cast<int64_t>(s.size());
  if (count < 1000) return s;
  int64_t start = 800, gap = 320, width = 200;
  if (rate == 11025) start = 200, gap = 80, width = 50;
  int64_t firstPeak = PeakIndex(s, start, start + gap + width);
  int64_t out = firstPeak;
  int64_t position = firstPeak;
  while (position < count - 2 * (gap + width)) {
    int64_t p1 = PeakIndex(s, position + gap, position + gap + width);
    int64_t p2 = PeakIndex(s, p1 + gap, p1 + gap + width);
    std::memmove(s.data() + out, s.data() + p1, static_cast<size_t>(p2 - p1 + 1));
    out += p2 - p1 + 1;
    position = p2;
  }
  // The rest runs on to the first near-silent sample, so the piece ends quietly.
  for (int64_t i = position; i < count; ++i) {
    uint8_t sample = s[i];
    s[out++] = sample;
    if (std::abs(sample - 128) <= 20) break;
  }
  s.resize(static_cast<size_t>(out));
  return s;
}

int32_t WavOpenDevice(int32_t rate, int32_t bits, int32_t channels) {
  Format wanted{rate, bits, channels};
  if (Player().deviceOpen && !(wanted == Player().openFormat)) {
    while (WavBusy()) screen::PauseMs(kWaitStepMs);
    CloseDevice();
  }
  Player().openFormat = wanted;
  if (!Player().deviceOpen) {
    if (!ValidFormat(wanted)) return static_cast<int32_t>(WaveError::BadFormat);
    LookUpConfiguredDevice();
    host::audio::PcmFormat format;
    format.sampleRate = static_cast<uint32_t>(rate);
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.channels = static_cast<uint16_t>(channels);
    if (!Out().Open(Player().deviceIndex, format)) {
      auto code = static_cast<int32_t>(Out().OpenError());
      return code != 0 ? code : static_cast<int32_t>(WaveError::Error);
    }
    Player().deviceOpen = true;
    Player().fault = WaveError::None;
    screen::ScreenSetPumpHandler(&TakeCompletions);
  }
  return 0;
}

int32_t WavPlayPcm(const uint8_t* data, size_t length, int32_t rate, int32_t channels,
                   int32_t bits) {
  if (data == nullptr) return 0;
  if (Player().rateFactor)
    rate = static_cast<int32_t>(
        std::min<int64_t>(std::llround(static_cast<double>(rate) * 1.5), INT32_MAX));
  bool cut = Player().cutting && channels == 1;
  int32_t deviceBits = cut && bits == 16 ? 8 : bits;
  int32_t result = WavOpenDevice(rate, deviceBits, channels);
  if (result != 0) return result;
  Format deviceFormat{rate, deviceBits, channels};
  size_t offset = 0;
  while (offset < length) {
    while (Player().queued >= kBufferCount) {
      if (KeyWaiting()) {
        WavStop();
        return 0;
      }
      screen::PauseMs(kWaitStepMs);
    }
    if (KeyWaiting()) {
      WavStop();
      break;
    }
    // A device that failed on its own ends the stream with its code.
    if (!Player().deviceOpen) return static_cast<int32_t>(Player().fault);
    size_t n = std::min(length - offset, kBufferBytes);
    if (cut) {
      std::vector<uint8_t> piece = WavCutPiece(data + offset, n, bits, rate);
      QueuePiece(piece.data(), piece.size(), deviceFormat);
    } else {
      QueuePiece(data + offset, n, deviceFormat);
    }
    offset += n;
  }
  return 0;
}

int32_t WavPlayFile(std::string_view path) {
  if (KeyWaiting()) {
    WavStop();
    return 0;
  }
  std::string file(path);
  // The reduced form has no fast-speech recordings: the plain file plays, cut.
  if (Player().cutting && screen::ConfigVariant() == screen::Variant::Full) {
    std::string twin = RapidoTwin(file);
    if (IsRegularFile(twin)) {
      // The recorded fast version plays as it is, without cutting.
      Player().cutting = false;
      int32_t result = WavPlayFile(twin);
      Player().cutting = true;
      return result;
    }
  }
  return PlayFileAt(file);
}

void WavPlayImage(const uint8_t* image, size_t size) {
  if (image == nullptr || size < 36 || !SameId(image, "RIFF") || !SameId(image + 12, "FMT "))
    return;
  uint32_t formatSize = ReadLe32(image + 16);
  if (formatSize < 16 || formatSize > size - 20) return;
  Format format;
  bool playable = PcmFormatOf(image + 20, formatSize, format) && ValidFormat(format);
  uint64_t at = 20 + static_cast<uint64_t>(formatSize) + (formatSize & 1);
  while (at + 8 <= size) {
    uint32_t chunkSize = ReadLe32(image + at + 4);
    if (SameId(image + at, "DATA")) {
      if (!playable) return;
      size_t start = static_cast<size_t>(at + 8);
      size_t bytes = std::min<size_t>(chunkSize, size - start);
      if (KeyWaiting()) {
        WavStop();
        return;
      }
      host::trace::Write("image", std::to_string(format.rate) + " " + std::to_string(format.bits) +
                                      " " + std::to_string(format.channels) + " " +
                                      std::to_string(bytes));
      WavPlayPcm(image + start, bytes, format.rate, format.channels, format.bits);
      return;
    }
    at += 8 + static_cast<uint64_t>(chunkSize) + (chunkSize & 1);
  }
}

bool WavBusy() {
  PumpAndTake();
  if (Player().keyStopsSound && KeyWaiting()) WavStop();
  return Player().queued > 0;
}

size_t WavRoom() {
  return static_cast<size_t>(kBufferCount - std::min(Player().queued, kBufferCount)) * kBufferBytes;
}

bool WavHoldsSound() {
  return Player().queued > 0;
}

void WavStop() {
  if (Player().deviceOpen && Player().queued > 0) Player().out->Reset();
  PumpAndTake();
}

std::vector<std::string> WavListDevices() {
  std::vector<std::string> names;
  for (const std::string& name : Out().Devices()) names.push_back(base::Trim(name));
  return names;
}

bool WavFindDevice(std::string_view name, int32_t& index) {
  std::string wanted = base::UpperLatin1(base::TrimView(name));
  std::vector<std::string> names = WavListDevices();
  for (size_t i = 0; i < names.size(); ++i) {
    if (base::UpperLatin1(names[i]) == wanted) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

int32_t WavDeviceIndex() {
  LookUpConfiguredDevice();
  return Player().deviceIndex;
}

void WavSetFastSpeech(FastRate rate, FastCutting cutting) {
  Player().rateFactor = rate == FastRate::OneAndAHalf;
  Player().cutting = cutting == FastCutting::On;
}
bool WavRateFactor() {
  return Player().rateFactor;
}
bool WavCutting() {
  return Player().cutting;
}

void WavUseWaveOut(std::unique_ptr<host::audio::WaveOut> out) {
  CloseDevice();
  Player().out = std::move(out);
}

void WavCloseDevice() {
  CloseDevice();
  Player().out.reset();
}

}  // namespace speech
