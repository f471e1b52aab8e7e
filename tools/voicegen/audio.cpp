// Sound helpers of the voice generator.
#include "tools/voicegen/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "base/wav_header.h"

namespace voicegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Filter taps for halving the rate: a sinc low-pass with its cut-off at 4800 Hz of the
// 22050 Hz input (below the new Nyquist frequency of 5512 Hz, so the transition band
// ends before aliasing starts), shaped by a Blackman window.
std::vector<double> HalfBandTaps() {
  constexpr int kHalfLength = 48;
  constexpr double kCutoff = 4800.0 / 22050.0;  // cycles per input sample
  std::vector<double> taps(2 * kHalfLength + 1);
  double sum = 0;
  for (int i = -kHalfLength; i <= kHalfLength; ++i) {
    double sinc = i == 0 ? 2 * kCutoff : std::sin(2 * kPi * kCutoff * i) / (kPi * i);
    double x = static_cast<double>(i + kHalfLength) / (2 * kHalfLength);
    double window = 0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x);
    taps[i + kHalfLength] = sinc * window;
    sum += taps[i + kHalfLength];
  }
  for (double& tap : taps) tap /= sum;  // unity gain at 0 Hz
  return taps;
}

}  // namespace

Samples HalveRate(const Samples& input) {
  static const std::vector<double> taps = HalfBandTaps();
  const int half = static_cast<int>(taps.size() / 2);
  const int count = static_cast<int>(input.size());
  Samples output;
  output.reserve(input.size() / 2 + 1);
  for (int centre = 0; centre < count; centre += 2) {
    double acc = 0;
    for (int k = -half; k <= half; ++k) {
      int at = centre + k;
      if (at >= 0 && at < count) acc += taps[k + half] * input[at];
    }
    output.push_back(static_cast<float>(acc));
  }
  return output;
}

double Rms(const Samples& samples, std::size_t begin, std::size_t end) {
  end = std::min(end, samples.size());
  if (begin >= end) return 0;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(end - begin));
}

void Scale(Samples& samples, double gain) {
  for (float& s : samples) s = static_cast<float>(s * gain);
}

void Fade(Samples& samples, std::size_t fadeIn, std::size_t fadeOut) {
  const std::size_t n = samples.size();
  fadeIn = std::min(fadeIn, n);
  fadeOut = std::min(fadeOut, n);
  for (std::size_t i = 0; i < fadeIn; ++i) {
    samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * double(i) / double(fadeIn)));
  }
  for (std::size_t i = 0; i < fadeOut; ++i) {
    double g = 0.5 - 0.5 * std::cos(kPi * double(i + 1) / double(fadeOut + 1));
    samples[n - 1 - i] *= static_cast<float>(g);
  }
}

namespace {

// Among the rising zero crossings i (samples[i - 1] < 0 <= samples[i]) with first <= i <
// last, the one whose two samples are closest to zero (the gentlest crossing), and where
// the cut goes beside it: at i, or at i - 1 or i + 1 when that sample is nearer zero, so
// that the sample next to the cut is as small as the wave allows. Nothing found: none.
std::size_t GentlestCrossing(const Samples& samples, std::size_t first, std::size_t last,
                             std::size_t none, bool keepsBefore) {
  bool found = false;
  std::size_t best = 0;
  double bestSize = 0;
  last = std::min(last, samples.size());
  for (std::size_t i = std::max<std::size_t>(first, 1); i < last; ++i) {
    if (!(samples[i - 1] < 0 && samples[i] >= 0)) continue;
    const double size = std::fabs(samples[i - 1]) + std::fabs(samples[i]);
    if (!found || size < bestSize) {
      found = true;
      best = i;
      bestSize = size;
    }
  }
  if (!found) return none;
  // A cut at i keeps samples[i - 1] on the left and starts with samples[i] on the right.
  if (keepsBefore) {
    // The left piece ends at the cut: end on the smaller of the two crossing samples.
    return std::fabs(samples[best]) < std::fabs(samples[best - 1]) ? best + 1 : best;
  }
  return std::fabs(samples[best - 1]) < std::fabs(samples[best]) ? best - 1 : best;
}

}  // namespace

std::size_t RisingZeroAfter(const Samples& samples, std::size_t from, std::size_t reach) {
  return GentlestCrossing(samples, from, from + reach + 1, from, false);
}

std::size_t RisingZeroBefore(const Samples& samples, std::size_t to, std::size_t reach) {
  to = std::min(to, samples.size());
  return GentlestCrossing(samples, to > reach ? to - reach : 1, to + 1, to, true);
}

float Peak(const Samples& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

void TrimSilence(Samples& samples, float threshold, std::size_t margin) {
  std::size_t first = 0;
  while (first < samples.size() && std::fabs(samples[first]) < threshold) ++first;
  if (first == samples.size()) {
    samples.clear();
    return;
  }
  std::size_t last = samples.size() - 1;
  while (last > first && std::fabs(samples[last]) < threshold) --last;
  std::size_t begin = first > margin ? first - margin : 0;
  std::size_t end = std::min(samples.size(), last + 1 + margin);
  samples = Samples(samples.begin() + begin, samples.begin() + end);
}

std::vector<std::uint8_t> ToUnsigned8(const Samples& samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size());
  for (float s : samples) {
    long v = std::lround(128.0 + 127.0 * std::clamp(double(s), -1.0, 1.0));
    out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)));
  }
  return out;
}

std::vector<std::uint8_t> MakeWav(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out =
      base::WavMakeHeader(static_cast<std::uint32_t>(data.size()), kOutputRate, 1, 8);
  out.reserve(out.size() + data.size());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Samples TouchTone(char key, double seconds) {
  // The keypad grid: rows 697, 770, 852, 941 Hz; columns 1209, 1336, 1477 Hz.
  static const char* kKeys = "123456789X0#";
  static const double kRows[] = {697, 770, 852, 941};
  static const double kColumns[] = {1209, 1336, 1477};
  const char* at = nullptr;
  for (const char* k = kKeys; *k; ++k) {
    if (*k == key) at = k;
  }
  if (at == nullptr) return {};
  int index = static_cast<int>(at - kKeys);
  double low = kRows[index / 3], high = kColumns[index % 3];
  std::size_t n = static_cast<std::size_t>(seconds * kOutputRate);
  Samples tone(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kOutputRate;
    tone[i] =
        static_cast<float>(0.4 * std::sin(2 * kPi * low * t) + 0.4 * std::sin(2 * kPi * high * t));
  }
  Fade(tone, 55, 55);  // 5 ms edges
  return tone;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace voicegen
