// Speech over a playing item: the WAV player's sound lowers every playing media device
// by [TOCALUME] ABAIXAFALA decibels and lets it back 300 ms after the sound has played;
// at 0 the devices see nothing of it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "host/media/mci.h"
#include "host/media/media_player.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace speech {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Every call a device's player receives, as text.
std::vector<std::string> calls;

class RecordingPlayer final : public host::media::MediaPlayer {
 public:
  bool StartLoad(const std::string&) override { return Note("load"); }
  bool LoadFinished(double, host::media::LoadResult& result) override {
    result = host::media::LoadResult::Loaded;
    return true;
  }
  void Poll() override {}
  void SetPaused(bool paused) override { Note(paused ? "pause" : "resume"); }
  bool Seek(int64_t ms) override { return Note("seek " + std::to_string(ms)); }
  int64_t PositionMs() override { return 0; }
  int64_t LengthMs() override { return 60000; }
  bool EndReached() override { return false; }
  bool SetGains(double left, double right) override {
    char text[64];
    std::snprintf(text, sizeof text, "gains %.4f %.4f", left, right);
    return Note(text);
  }
  bool SetSpeed(double) override { return true; }
  bool SetWindow(int64_t) override { return true; }

  static std::unique_ptr<MediaPlayer> Create(const host::media::PlayerOptions&) {
    return std::make_unique<RecordingPlayer>();
  }

 private:
  static bool Note(const std::string& call) {
    calls.push_back(call);
    return true;
  }
};

std::string Gains(double decibels) {
  double gain = std::pow(10.0, -decibels / 20.0);
  char text[64];
  std::snprintf(text, sizeof text, "gains %.4f %.4f", gain, gain);
  return text;
}

class SpeechOverMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
    item_ = temp_.Write("musica.wav", std::string(64, '\0'));
  }
  void TearDown() override { host::media::MciReset(); }

  // Opens and plays an item, then speaks `speechMs` of sound (none: 0) with the
  // setting's line in Orvalo.ini, and waits until the level would be back.
  void Run(const std::string& setting, int speechMs) {
    temp_.Write("Orvalo/Orvalo.ini", "[TOCALUME]\n" + setting + "\n");
    testing_support::ResetAll();
    host::media::MciReplacePlayerFactory(&RecordingPlayer::Create);
    calls.clear();
    std::string reply;
    ASSERT_EQ(host::media::MciSendString("open \"" + item_ + "\" alias m", reply),
              host::media::MciError::None);
    host::media::MciSendString("play m", reply);
    played_ = calls.size();
    std::vector<uint8_t> silence(static_cast<size_t>(speechMs) * 11, 128);
    if (speechMs > 0) WavPlayPcm(silence.data(), silence.size(), 11025, 1, 8);
    ducked_ = calls;
    while (WavBusy()) host::clock::Sleep(1);
    uint64_t end = host::clock::MonotonicMs();
    while (host::media::MciDuckActive() && host::clock::MonotonicMs() - end < 2000) {
      host::clock::Sleep(5);
      host::media::MciPump();
    }
    releasedAfter_ = host::clock::MonotonicMs() - end;
    host::media::MciSendString("status m volume", reply);
    volume_ = reply;
    host::media::MciSendString("close m", reply);
  }

  TempFolder temp_;
  std::unique_ptr<ScopedEnv> xdg_;
  std::string item_;
  size_t played_ = 0;
  std::vector<std::string> ducked_;
  uint64_t releasedAfter_ = 0;
  std::string volume_;
};

TEST_F(SpeechOverMediaTest, SpeechLowersThePlayingItemAndLetsItBackAfter300Ms) {
  struct Case {
    std::string setting;
    double decibels;
  };
  const Case cases[] = {
      {"", 10}, {"ABAIXAFALA=10", 10}, {"ABAIXAFALA=6", 6}, {"ABAIXAFALA=25", 25}};
  testing_support::ForEachCase(cases, &Case::setting, [&](const Case& c) {
    Run(c.setting, 500);
    // Lowered once, while the item plays, in place (no seek, no pause).
    ASSERT_EQ(ducked_.size(), played_ + 1);
    EXPECT_EQ(ducked_.back(), Gains(c.decibels));
    // Back to full 300 ms after the sound has played.
    ASSERT_EQ(calls.size(), played_ + 2);
    EXPECT_EQ(calls[played_ + 1], Gains(0));
    EXPECT_GE(releasedAfter_, 290u);
    EXPECT_LE(releasedAfter_, 400u);
    // What a status says of the volume is the item's own.
    EXPECT_EQ(volume_, "1000");
  });
}

TEST_F(SpeechOverMediaTest, AtZeroTheDevicesSeeNothingOfTheSpeech) {
  Run("", 0);
  std::vector<std::string> without = calls;
  Run("ABAIXAFALA=0", 500);
  EXPECT_EQ(calls, without);
  EXPECT_EQ(volume_, "1000");
  EXPECT_LT(releasedAfter_, 50u);  // nothing was lowered, nothing waits
}

TEST_F(SpeechOverMediaTest, WithNoDeviceOpenTheWaitsAreLeftAlone) {
  testing_support::ResetAll();
  std::vector<uint8_t> silence(5500, 128);
  WavPlayPcm(silence.data(), silence.size(), 11025, 1, 8);
  EXPECT_FALSE(host::media::MciDuckActive());
  while (WavBusy()) host::clock::Sleep(1);
}

TEST_F(SpeechOverMediaTest, ALaterVolumeAndAPausedItemKeepTheLoweredLevel) {
  temp_.Write("Orvalo/Orvalo.ini", "[TOCALUME]\nABAIXAFALA=10\n");
  testing_support::ResetAll();
  host::media::MciReplacePlayerFactory(&RecordingPlayer::Create);
  std::string reply;
  host::media::MciSendString("open \"" + item_ + "\" alias m", reply);
  host::media::MciSendString("play m", reply);
  host::media::MciDuck(10);
  // A volume set under speech is lowered too; the paused item takes the full level
  // back when it plays again.
  calls.clear();
  host::media::MciSendString("setaudio m volume to 800", reply);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], Gains(20));
  host::media::MciSendString("pause m", reply);
  host::media::MciDuckRelease(0);
  host::media::MciPump();
  calls.clear();
  host::media::MciSendString("play m", reply);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], Gains(10));
  EXPECT_EQ(calls.back(), "resume");
}

}  // namespace
}  // namespace speech
