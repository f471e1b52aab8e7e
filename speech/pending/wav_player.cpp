// A stand-in for the WAV player until sound output is built: every sound is traced and
// finishes at once.
#include <cstring>

#include "host/trace/trace.h"
#include "speech/wav_player.h"

namespace speech {
namespace {

// Little-endian reads of the header fields.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

int32_t WavPlayFile(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  // Only the name after the last slash or backslash is traced; the call reports 0 and no sound
  // plays.
  host::trace::Write("wav", slash == std::string_view::npos ? path : path.substr(slash + 1));
  return 0;
}

void WavPlayImage(const uint8_t* image, size_t size) {
  if (size < 44) return;
  // Traces the sample rate, bits per sample, channels and data bytes, read at their offsets in the
  // 44-byte header; images shorter than a header are ignored.
  host::trace::Write("image", std::to_string(Le32(image + 24)) + " " +
                                  std::to_string(Le16(image + 34)) + " " +
                                  std::to_string(Le16(image + 22)) + " " +
                                  std::to_string(size - 44));
}

int32_t WavPlayPcm(const uint8_t*, size_t, int32_t, int32_t, int32_t) { return 0; }
// Never busy, with no devices and no device found, so waits on the player end at once.
bool WavBusy() { return false; }
void WavStop() {}
int32_t WavOpenDevice(int32_t, int32_t, int32_t) { return 0; }
std::vector<std::string> WavListDevices() { return {}; }
bool WavFindDevice(std::string_view, int32_t&) { return false; }
int32_t WavDeviceIndex() { return -1; }
void WavSetFastSpeech(bool, bool) {}

std::vector<uint8_t> WavMakeHeader(uint32_t dataBytes, uint32_t rate, uint16_t channels,
                                   uint16_t bits) {
  std::vector<uint8_t> header(44);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    header[at] = static_cast<uint8_t>(v);
    header[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(&header[0], "RIFF", 4);
  // The RIFF size counts everything after its own field: the 36 further header bytes plus the
  // data.
  put32(4, dataBytes + 36);
  std::memcpy(&header[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, channels);
  put32(24, rate);
  // Byte rate: 11025 mono 8-bit gives 11025 bytes a second.
  put32(28, rate * channels * (bits / 8));
  put16(32, 1);
  put16(34, bits);
  std::memcpy(&header[36], "data", 4);
  put32(40, dataBytes);
  return header;
}

// Returns as soon as the image has been traced.
void WavPlayImageWait(const uint8_t* image, size_t size) { WavPlayImage(image, size); }

}  // namespace speech
