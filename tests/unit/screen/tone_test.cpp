// The square-wave image of ToneStart against golden figures, and its looping playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "host/audio/wave_out.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

// FNV-1a over the samples: a fingerprint that changes with any byte.
uint32_t Fingerprint(const std::vector<uint8_t>& image) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 44; i < image.size(); ++i) hash = (hash ^ image[i]) * 0x01000193u;
  return hash;
}

// The header every tone shares: one second of 11025 samples, 8-bit mono.
void ExpectToneHeader(const std::vector<uint8_t>& image) {
  const uint8_t* h = image.data();
  EXPECT_EQ(std::string(h, h + 4), "RIFF");
  EXPECT_EQ(base::ReadLe32(h + 4), 11061u);
  EXPECT_EQ(std::string(h + 8, h + 16), "WAVEfmt ");
  EXPECT_EQ(base::ReadLe32(h + 16), 16u);
  EXPECT_EQ(base::ReadLe16(h + 20), 1u);  // PCM
  EXPECT_EQ(base::ReadLe16(h + 22), 1u);  // mono
  EXPECT_EQ(base::ReadLe32(h + 24), 11025u);
  EXPECT_EQ(base::ReadLe32(h + 28), 11025u);
  EXPECT_EQ(base::ReadLe16(h + 32), 1u);  // block align
  EXPECT_EQ(base::ReadLe16(h + 34), 8u);  // bits
  EXPECT_EQ(std::string(h + 36, h + 40), "data");
  EXPECT_EQ(base::ReadLe32(h + 40), 11025u);
}

TEST(ToneTest, ImageBytes) {
  // Samples of 96 (low) and 160 (high), the first twelve, and the fingerprint of all;
  // the last sample is always 128.
  struct Case {
    int hz;
    size_t low, high;
    std::vector<uint8_t> start;
    uint32_t fingerprint;
  };
  const Case cases[] = {
      {100, 5500, 5524, {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96}, 0x6D2F3A5Fu},
      {400, 5200, 5824, {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96}, 0x2708A2DFu},
      {800, 4800, 6224, {96, 96, 96, 96, 96, 96, 160, 160, 160, 160, 160, 160}, 0x4FDD745Fu},
      {1600, 4800, 6224, {96, 96, 96, 160, 160, 160, 96, 96, 96, 160, 160, 160}, 0xABA0295Fu},
      {1, 5512, 5512, {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96}, 0xC6AE4F5Fu},
      {3000, 3000, 8024, {96, 160, 160, 96, 160, 160, 160, 96, 160, 160, 160, 96}, 0x5AE055DFu},
      {7, 5509, 5515, {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96}, 0xE6D37B1Fu},
      {4410, 4410, 6614, {96, 160, 96, 160, 160, 96, 160, 96, 160, 160, 96, 160}, 0x21581FDFu},
      {11025, 0, 11024, {160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160}, 0x23CF675Fu},
  };
  testing_support::ForEachCase(cases, &Case::hz, [](const Case& c) {
    std::vector<uint8_t> image = ToneImage(c.hz);
    ASSERT_EQ(image.size(), 44u + 11025u);
    ExpectToneHeader(image);
    EXPECT_EQ(static_cast<size_t>(std::count(image.begin() + 44, image.end(), 96)), c.low);
    EXPECT_EQ(static_cast<size_t>(std::count(image.begin() + 44, image.end(), 160)), c.high);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 44, image.begin() + 56), c.start);
    EXPECT_EQ(image.back(), 128);
    EXPECT_EQ(Fingerprint(image), c.fingerprint);
  });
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
  host::audio::ClearCaptured();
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
