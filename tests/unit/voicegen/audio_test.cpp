// Tests of the voice generator's sound helpers: rate halving, WAV header, touch tones.
#include "tools/voicegen/audio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voicegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

Samples Sine(double hz, double rate, std::size_t n) {
  Samples s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = float(0.5 * std::sin(2 * kPi * hz * i / rate));
  return s;
}

// Power of one frequency in the samples (Goertzel), relative to the samples' length.
double Power(const Samples& s, double hz, double rate) {
  double coeff = 2 * std::cos(2 * kPi * hz / rate), q1 = 0, q2 = 0;
  for (float v : s) {
    double q0 = coeff * q1 - q2 + v;
    q2 = q1;
    q1 = q0;
  }
  return (q1 * q1 + q2 * q2 - q1 * q2 * coeff) / double(s.size() * s.size());
}

TEST(VoicegenAudio, HalvingKeepsSpeechBandAndRemovesWhatWouldAlias) {
  struct Case {
    double hz;
    double minGain, maxGain;  // amplitude after / before, away from the edges
  };
  const Case cases[] = {
      {200, 0.98, 1.02}, {1000, 0.98, 1.02}, {3000, 0.97, 1.03},
      {7000, 0.0, 0.01}, {9000, 0.0, 0.01},
  };
  for (const Case& c : cases) {
    Samples out = HalveRate(Sine(c.hz, 22050, 22050));
    ASSERT_EQ(out.size(), 11025u);
    double gain = Rms(out, 500, 10500) / (0.5 / std::sqrt(2.0));
    EXPECT_GE(gain, c.minGain) << c.hz << " Hz";
    EXPECT_LE(gain, c.maxGain) << c.hz << " Hz";
  }
}

TEST(VoicegenAudio, WavHeaderIsCanonicalEightBitMono11025) {
  std::vector<std::uint8_t> wav = MakeWav({128, 129, 130});
  ASSERT_EQ(wav.size(), 47u);
  auto u32 = [&](int at) {
    return unsigned(wav[at]) | unsigned(wav[at + 1]) << 8 | unsigned(wav[at + 2]) << 16 |
           unsigned(wav[at + 3]) << 24;
  };
  auto u16 = [&](int at) { return unsigned(wav[at]) | unsigned(wav[at + 1]) << 8; };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 39u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), 1u);
  EXPECT_EQ(u32(24), 11025u);
  EXPECT_EQ(u32(28), 11025u);
  EXPECT_EQ(u16(32), 1u);
  EXPECT_EQ(u16(34), 8u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(u32(40), 3u);
  EXPECT_EQ(wav[46], 130);
}

TEST(VoicegenAudio, EightBitConversionCentresAndClips) {
  std::vector<std::uint8_t> out = ToUnsigned8({0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f});
  EXPECT_EQ(out, (std::vector<std::uint8_t>{128, 255, 1, 255, 1, 192}));
}

TEST(VoicegenAudio, TouchTonesCarryTheirRowAndColumnFrequencies) {
  struct Case {
    char key;
    double low, high;
  };
  const Case cases[] = {{'1', 697, 1209}, {'5', 770, 1336}, {'9', 852, 1477},
                        {'0', 941, 1336}, {'X', 941, 1209}, {'#', 941, 1477}};
  const double all[] = {697, 770, 852, 941, 1209, 1336, 1477};
  for (const Case& c : cases) {
    Samples tone = TouchTone(c.key, 0.1);
    ASSERT_EQ(tone.size(), 1102u) << c.key;
    double expected = std::min(Power(tone, c.low, 11025), Power(tone, c.high, 11025));
    for (double f : all) {
      if (f == c.low || f == c.high) continue;
      EXPECT_LT(Power(tone, f, 11025) * 20, expected) << c.key << " at " << f;
    }
  }
  EXPECT_TRUE(TouchTone('A', 0.1).empty());
}

TEST(VoicegenAudio, FadesReachSilenceAtBothEnds) {
  Samples s(1000, 1.0f);
  Fade(s, 100, 200);
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_LT(s.back(), 0.001f);
  EXPECT_EQ(s[500], 1.0f);
  EXPECT_LT(s[50], s[99]);
}

}  // namespace
}  // namespace voicegen
