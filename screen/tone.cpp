// The square-wave tone of ToneStart: an 8-bit 11025 Hz image, looped through an output of
// its own.
#include <cstring>

#include "host/trace/trace.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

constexpr int kRate = 11025;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kBufferBytes = 11071;

void Put32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t>& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

void QueueTone() {
  ScreenState& state = State();
  uint32_t dataBytes = static_cast<uint32_t>(state.toneImage.size() - kHeaderBytes);
  state.toneQueued =
      state.toneOut->Write(state.toneImage.data() + kHeaderBytes, dataBytes, ++state.toneTag);
}

}  // namespace

std::vector<uint8_t> ToneImage(int hz) {
  if (hz < 1 || hz > kRate) return {};
  std::vector<uint8_t> buffer(kBufferBytes, 0);
  uint8_t* samples = buffer.data() + kHeaderBytes;
  int period = kRate / hz;
  int half = period / 2;
  int p = 0;
  for (int k = 0; p <= kRate - period; ++k) {
    p = static_cast<int>(static_cast<int64_t>(k) * kRate / hz);
    if (p > kRate - period) break;
    // Both halves are written inclusively, so each period's last sample is 160 until the
    // next period starts over it.
    for (int i = p; i <= p + half; ++i) samples[i] = 96;
    for (int i = p + half; i <= p + period; ++i) samples[i] = 160;
  }
  samples[p - 1] = 128;
  std::memcpy(&buffer[0], "RIFF", 4);
  Put32(buffer, 4, static_cast<uint32_t>(p) + 36);
  std::memcpy(&buffer[8], "WAVEfmt ", 8);
  Put32(buffer, 16, 16);
  Put16(buffer, 20, 1);
  Put16(buffer, 22, 1);
  Put32(buffer, 24, kRate);
  Put32(buffer, 28, kRate);
  Put16(buffer, 32, 1);
  Put16(buffer, 34, 8);
  std::memcpy(&buffer[36], "data", 4);
  Put32(buffer, 40, static_cast<uint32_t>(p));
  buffer.resize(kHeaderBytes + static_cast<size_t>(p));
  return buffer;
}

void ToneStart(int hz) {
  ToneStop();
  host::trace::Write("tone", std::to_string(hz));
  ScreenState& state = State();
  state.toneImage = ToneImage(hz);
  if (state.toneImage.empty()) return;
  if (!state.toneOut) {
    state.toneOut = host::audio::CreateWaveOut();
    if (!state.toneOut->Open(0, host::audio::PcmFormat{kRate, 8, 1})) {
      state.toneOut.reset();
      state.toneImage.clear();
      return;
    }
  }
  QueueTone();
}

void ToneStop() {
  ScreenState& state = State();
  state.toneImage.clear();
  state.toneImage.shrink_to_fit();
  state.toneQueued = false;
  if (state.toneOut) {
    state.toneOut->Reset();
    state.toneOut->TakeCompleted();
  }
}

void TonePump() {
  ScreenState& state = State();
  if (!state.toneOut || !state.toneQueued) return;
  for (uint64_t tag : state.toneOut->TakeCompleted()) {
    if (tag == state.toneTag && !state.toneImage.empty()) {
      QueueTone();
      break;
    }
  }
}

}  // namespace screen
