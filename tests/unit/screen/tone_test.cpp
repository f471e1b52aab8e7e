// The square-wave image of ToneStart, byte for byte, and its looping playback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/little_endian.h"
#include "host/audio/wave_out.h"
#include "screen/screen.h"
#include "support/fixture.h"

namespace screen {
namespace {

uint32_t Le32(const std::vector<uint8_t>& image, size_t at) {
  return base::ReadLe32(&image[at]);
}

// The samples written independently from the rule: each period starts at k * 11025 / hz
// with half + 1 samples of 96, then 160 up to and including the next period's start.
std::vector<uint8_t> Expected(int hz) {
  std::vector<uint8_t> samples(11027, 0);
  int period = 11025 / hz, half = period / 2, p = 0;
  for (int k = 0;; ++k) {
    p = k * 11025 / hz;
    if (p > 11025 - period) break;
    for (int i = p; i <= p + half; ++i) samples[i] = 96;
    for (int i = p + half; i <= p + period; ++i) samples[i] = 160;
  }
  samples[p - 1] = 128;
  samples.resize(p);
  return samples;
}

TEST(ToneTest, ImageBytes) {
  struct Case {
    int hz;
  };
  const Case cases[] = {{100}, {400}, {800}, {1600}, {1}, {3000}, {7}, {4410}, {11025}};
  for (const Case& c : cases) {
    std::vector<uint8_t> image = ToneImage(c.hz);
    ASSERT_GE(image.size(), 44u) << c.hz;
    EXPECT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(image.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(image, 16), 16u);
    EXPECT_EQ(base::ReadLe16(&image[20]), 1);  // PCM
    EXPECT_EQ(base::ReadLe16(&image[22]), 1);  // mono
    EXPECT_EQ(Le32(image, 24), 11025u);
    EXPECT_EQ(Le32(image, 28), 11025u);
    EXPECT_EQ(base::ReadLe16(&image[32]), 1);  // block align
    EXPECT_EQ(base::ReadLe16(&image[34]), 8);  // bits
    std::vector<uint8_t> expected = Expected(c.hz);
    EXPECT_EQ(Le32(image, 40), expected.size()) << c.hz;
    EXPECT_EQ(Le32(image, 4), expected.size() + 36) << c.hz;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 44, image.end()), expected) << c.hz;
  }
}

TEST(ToneTest, FirstSamplesOfEightHundredHertz) {
  // 800 Hz: period 13, half 6; samples 0..5 low, 6..12 high, the next period at 13.
  std::vector<uint8_t> image = ToneImage(800);
  const std::vector<uint8_t> start = {96,  96,  96,  96,  96,  96,  160,
                                      160, 160, 160, 160, 160, 160, 96};
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 44, image.begin() + 44 + 14), start);
  EXPECT_EQ(image.back(), 128);
}

TEST(ToneTest, FrequenciesOutsideTheRangeMakeNoImage) {
  EXPECT_TRUE(ToneImage(0).empty());
  EXPECT_TRUE(ToneImage(-5).empty());
  EXPECT_TRUE(ToneImage(11026).empty());
}

TEST(ToneTest, LoopsUntilStopped) {
  testing_support::ScopedEnv audio("ORVALO_AUDIO", "capture");
  testing_support::ResetAll();
  host::audio::AudioReset();
  ScreenOpen();
  ToneStart(400);
  ASSERT_EQ(host::audio::Captured().size(), 1u);
  EXPECT_EQ(host::audio::Captured()[0].data.size(), ToneImage(400).size() - 44);
  PumpAllMessages();  // the finished buffer is queued again
  EXPECT_EQ(host::audio::Captured().size(), 2u);
  ToneStop();
  PumpAllMessages();
  EXPECT_EQ(host::audio::Captured().size(), 2u);
  ToneStart(0);  // nothing to play, nothing crashes
  PumpAllMessages();
  EXPECT_EQ(host::audio::Captured().size(), 2u);
}

}  // namespace
}  // namespace screen
