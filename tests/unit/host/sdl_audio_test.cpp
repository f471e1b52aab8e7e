// The SDL wave output on SDL's dummy driver, which consumes the queue in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "speech/sound.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace host::audio {
namespace {

using testing_support::ScopedEnv;

// Collects completions until count have come, or thirty seconds have passed on a
// machine too loaded to play them.
std::vector<uint64_t> Completed(WaveOut& out, size_t count) {
  std::vector<uint64_t> all;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (all.size() < count && std::chrono::steady_clock::now() < end) {
    for (uint64_t tag : out.TakeCompleted()) all.push_back(tag);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return all;
}

TEST(SdlAudioTest, BuffersCompleteOnceTheDeviceHasPlayedThem) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::unique_ptr<WaveOut> out = CreateSdlWaveOut();
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->Devices().empty());
  ASSERT_TRUE(out->Open(-1, PcmFormat{11025, 8, 1}));
  std::vector<uint8_t> tenth(1102, 128);  // 100 ms each
  ASSERT_TRUE(out->Write(tenth.data(), tenth.size(), 1));
  ASSERT_TRUE(out->Write(tenth.data(), tenth.size(), 2));
  EXPECT_TRUE(out->TakeCompleted().empty());
  EXPECT_EQ(Completed(*out, 2), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(out->TakeFault(), WaveError::None);

  // A reset hands back everything at once; a new format reopens the device.
  ASSERT_TRUE(out->Open(-1, PcmFormat{16000, 16, 2}));
  std::vector<uint8_t> second(64000, 0);
  ASSERT_TRUE(out->Write(second.data(), second.size(), 3));
  ASSERT_TRUE(out->Write(second.data(), second.size(), 4));
  out->Reset();
  EXPECT_EQ(out->TakeCompleted(), (std::vector<uint64_t>{3, 4}));
  out->Close();
  EXPECT_FALSE(out->Write(second.data(), second.size(), 5));
}

TEST(SdlAudioTest, FormatsAndDevicesItCannotOpen) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::unique_ptr<WaveOut> out = CreateSdlWaveOut();
  ASSERT_NE(out, nullptr);
  struct Case {
    int device;
    PcmFormat format;
    WaveError error;
  };
  const Case cases[] = {
      {-1, {11025, 24, 1}, WaveError::BadFormat},  {-1, {11025, 32, 1}, WaveError::BadFormat},
      {-1, {11025, 8, 0}, WaveError::BadFormat},   {-1, {0, 8, 1}, WaveError::BadFormat},
      {99, {11025, 8, 1}, WaveError::BadDeviceId},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.device, c.format.bitsPerSample); },
      [&](const Case& c) {
        EXPECT_FALSE(out->Open(c.device, c.format));
        EXPECT_EQ(out->OpenError(), c.error);
      });
}

TEST(SdlAudioTest, AMachineWithoutSoundFallsBackToNull) {
  // A driver that does not exist stands for a machine with no sound.
  ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
  EXPECT_EQ(CreateSdlWaveOut(), nullptr);
  ScopedEnv audio("ORVALO_AUDIO", "sdl");
  std::unique_ptr<WaveOut> out = CreateWaveOut();
  EXPECT_STREQ(out->Name(), "null");
}

TEST(SdlAudioTest, SoundComesBackWhenSdlCanStartAgain) {
  // No sound at first (a driver that does not exist stands for a sound server that is
  // away); SDL's dummy driver then stands for the server once it is back.
  std::optional<ScopedEnv> driver(std::in_place, "SDL_AUDIODRIVER", "nonexistent");
  ScopedEnv audio("ORVALO_AUDIO", "sdl");
  std::unique_ptr<WaveOut> out = CreateWaveOut();
  EXPECT_STREQ(out->Name(), "null");
  ASSERT_TRUE(out->Open(-1, PcmFormat{11025, 8, 1}));
  std::vector<uint8_t> tenth(1102, 128);
  ASSERT_TRUE(out->Write(tenth.data(), tenth.size(), 1));
  driver.reset();
  driver.emplace("SDL_AUDIODRIVER", "dummy");
  // Within a second SDL is not asked again; after it, the next write moves the open
  // device to SDL, and the buffer the stand-in held still completes.
  ASSERT_TRUE(out->Write(tenth.data(), tenth.size(), 2));
  EXPECT_STREQ(out->Name(), "null");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(out->Write(tenth.data(), tenth.size(), 3));
  EXPECT_STREQ(out->Name(), "sdl");
  EXPECT_EQ(Completed(*out, 3), (std::vector<uint64_t>{1, 2, 3}));
}

TEST(SdlAudioTest, ThePlayerWaitsForTheSoundToBeHeard) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ScopedEnv audio("ORVALO_AUDIO", "sdl");
  testing_support::ResetAll();
  std::vector<uint8_t> image = base::WavMakeHeader(2205, 11025, 1, 8);  // 200 ms
  image.resize(image.size() + 2205, 140);
  auto start = std::chrono::steady_clock::now();
  speech::WavPlayImageWait(image.data(), image.size());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  EXPECT_GE(ms, 180);
  EXPECT_LT(ms, 1000);
  testing_support::ResetAll();
}

}  // namespace
}  // namespace host::audio
