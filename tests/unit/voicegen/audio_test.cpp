// Tests of the voice generator's sound helpers: rate halving, WAV header, touch tones.
#include "tools/voicegen/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/cases.h"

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
  testing_support::ForEachCase(cases, &Case::hz, [&](const Case& c) {
    Samples out = HalveRate(Sine(c.hz, 22050, 22050));
    ASSERT_EQ(out.size(), 11025u);
    double gain = Rms(out, 500, 10500) / (0.5 / std::sqrt(2.0));
    EXPECT_GE(gain, c.minGain);
    EXPECT_LE(gain, c.maxGain);
  });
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

TEST(VoicegenAudio, CutsGoBesideTheGentlestRisingZeroCrossing) {
  //                 0     1     2     3    4     5     6     7    8    9
  const Samples s = {0.5f, -0.6f, 0.3f, 0.4f, -0.2f, 0.05f, 0.3f, -0.1f, -0.4f, 0.2f};
  // Rising crossings at 2 (-0.6 to 0.3), 5 (-0.2 to 0.05) and 9 (-0.4 to 0.2); the
  // gentlest is at 5.
  struct Case {
    bool start;
    std::size_t at, reach, cut;
  };
  const Case cases[] = {
      {true, 0, 9, 5},    // starts on 0.05, the sample nearer zero
      {true, 0, 3, 2},    // only the crossing at 2 is in reach; starts on 0.3 (nearer than -0.6)
      {true, 6, 2, 6},    // no crossing in reach: where it was asked
      {false, 9, 9, 6},   // ends after 0.05 (nearer zero than -0.2)
      {false, 9, 2, 10},  // only the crossing at 9 in reach: ends after 0.2 (nearer zero)
      {false, 4, 1, 4},   // none in reach
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::tuple(c.start, c.at, c.reach); },
      [&](const Case& c) {
        std::size_t cut =
            c.start ? RisingZeroAfter(s, c.at, c.reach) : RisingZeroBefore(s, c.at, c.reach);
        EXPECT_EQ(cut, c.cut);
      });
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
  testing_support::ForEachCase(cases, &Case::key, [&](const Case& c) {
    Samples tone = TouchTone(c.key, 0.1);
    ASSERT_EQ(tone.size(), 1102u);
    double expected = std::min(Power(tone, c.low, 11025), Power(tone, c.high, 11025));
    for (double f : all) {
      if (f == c.low || f == c.high) continue;
      EXPECT_LT(Power(tone, f, 11025) * 20, expected) << c.key << " at " << f;
    }
  });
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
