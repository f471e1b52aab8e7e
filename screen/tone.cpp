// The square-wave tone of ToneStart: an 8-bit 11025 Hz image, looped through an output of
// its own.
#include <algorithm>

#include "base/wav_header.h"
#include "host/trace/trace.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

// Samples per second of the tone image, and also the highest frequency ToneImage accepts (one
// sample per period).
constexpr int kRate = 11025;
constexpr size_t kHeaderBytes = 44;
// The header, one second of samples and two spare bytes: the loop's last write reaches sample
// index kRate.
constexpr size_t kBufferBytes = 11071;

// Each write carries a new tag, so TonePump can tell the latest buffer's completion from an
// earlier one; toneQueued records whether the output took it.
void QueueTone() {
  ScreenState& state = State();
  uint32_t dataBytes = static_cast<uint32_t>(state.toneImage.size() - kHeaderBytes);
  state.toneQueued =
      state.toneOut->Write(state.toneImage.data() + kHeaderBytes, dataBytes, ++state.toneTag);
}

}  // namespace

// Worked: hz 1000 gives period 11 and half 5; periods start at k*11025/1000 while that is at most
// 11014, so k 1000 (p 11025) ends the loop and the image keeps 11025 data bytes.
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
  // The last kept sample is set to 128, the middle level of 8-bit unsigned samples.
  samples[p - 1] = 128;
  std::vector<uint8_t> header = base::WavMakeHeader(static_cast<uint32_t>(p), kRate, 1, 8);
  std::copy(header.begin(), header.end(), buffer.begin());
  buffer.resize(kHeaderBytes + static_cast<size_t>(p));
  return buffer;
}

void ToneStart(int hz) {
  // Stopping first means an out-of-range hz leaves silence rather than the old tone.
  ToneStop();
  host::trace::Write("tone", std::to_string(hz));
  ScreenState& state = State();
  state.toneImage = ToneImage(hz);
  if (state.toneImage.empty()) return;
  // The output is opened once and kept across tones; a failed open leaves neither output nor
  // image, so TonePump does nothing.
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
    // Resetting and then draining the completed tags keeps a buffer that finished before the stop
    // from restarting the loop in TonePump.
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
