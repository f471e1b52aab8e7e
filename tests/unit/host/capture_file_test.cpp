// The capture device's listening file: 11025 Hz speech becomes 22050 Hz without the
// mirror images of its band that a plain interpolation leaves audible as hiss.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "host/audio/wave_out.h"
#include "support/fixture.h"

namespace host::audio {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

constexpr double kPi = 3.14159265358979323846;

// The samples of the capture file (16-bit mono at 22050 Hz).
std::vector<double> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> samples;
  for (size_t at = 44; at + 1 < file.size(); at += 2)
    samples.push_back(
        static_cast<int16_t>(base::ReadLe16(reinterpret_cast<const uint8_t*>(file.data() + at))));
  return samples;
}

// The level in decibels of the frequency hz in n samples from first, Hann-windowed.
double LevelDb(const std::vector<double>& samples, size_t first, size_t n, double hz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    double window = 0.5 - 0.5 * std::cos(2 * kPi * i / (n - 1));
    double phase = 2 * kPi * hz * i / 22050.0;
    re += samples[first + i] * window * std::cos(phase);
    im -= samples[first + i] * window * std::sin(phase);
  }
  return 20 * std::log10(std::hypot(re, im) + 1e-9);
}

TEST(CaptureFileTest, MirrorImagesStaySixtyDecibelsDown) {
  TempFolder folder;
  std::string path = (folder.path() / "ouvir.wav").string();
  ScopedEnv capture("ORVALO_AUDIO_CAPTURE", path);
  AudioReset();
  std::unique_ptr<WaveOut> out = CreateCaptureWaveOut();
  PcmFormat format;
  format.sampleRate = 11025;
  format.bitsPerSample = 8;
  format.channels = 1;
  ASSERT_TRUE(out->Open(-1, format));
  // Two seconds of two tones, 8-bit as the voice's recordings are, in the WAV player's
  // pieces of 8192 bytes.
  const double tones[] = {1500, 3100};
  std::vector<uint8_t> sound(22050);
  for (size_t i = 0; i < sound.size(); ++i) {
    double t = i / 11025.0;
    double value = 60 * std::sin(2 * kPi * tones[0] * t) + 60 * std::sin(2 * kPi * tones[1] * t);
    sound[i] = static_cast<uint8_t>(std::lround(128 + value));
  }
  for (size_t at = 0; at < sound.size(); at += 8192)
    out->Write(sound.data() + at, std::min<size_t>(8192, sound.size() - at), at);
  out->Close();

  std::vector<double> samples = ReadSamples(path);
  ASSERT_NEAR(static_cast<double>(samples.size()), 44100.0, 4.0);
  const size_t first = 8000, n = 8192;
  double signal = LevelDb(samples, first, n, tones[0]);
  // The images of the tones around half the output rate (11025 - f), and every other
  // frequency from 6 to 10 kHz, where a plain interpolation leaves them about 25 dB down.
  double worst = -1e9, worstHz = 0;
  for (double hz = 6000; hz <= 10000; hz += 2 * 22050.0 / n) {
    double level = LevelDb(samples, first, n, hz);
    if (level > worst) worst = level, worstHz = hz;
  }
  for (double tone : tones) worst = std::max(worst, LevelDb(samples, first, n, 11025 - tone));
  EXPECT_LT(worst, signal - 60) << "loudest at " << worstHz << " Hz: " << worst - signal << " dB";
  AudioReset();
}

}  // namespace
}  // namespace host::audio
