// The three system-voice adapters with the real espeak-ng voice, into the capture device:
// opening, the texts each hands to the voice, busy while sound remains, stopping at once
// on Stop and on a key, the voice-number rules, and the front end choosing them.
#include "speech/sapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "host/trace/trace.h"
#include "host/voices/voices.h"
#include "screen/screen.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace speech {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Long enough to take several seconds of speech, which the tests need so that sound is still
// queued or playing when they check busy and stop. Its accented letters are single Latin-1 bytes.
constexpr const char* kLongText =
    "O reprodutor toca arquivos de som e de v\xED"
    "deo, pastas inteiras, listas de reprodu\xE7\xE3o e endere\xE7"
    "os da internet, e tudo o que aparece na tela tamb\xE9m \xE9 falado.";

// One kind's operations, so that every case runs over the three.
struct Kind {
  // Name, family and SynthOpen kind number, plus one kind's own functions, so the same checks run
  // against all three.
  const char* name;
  SynthFamily family;
  int32_t number;
  std::function<bool(int32_t, int32_t, int32_t)> open;
  std::function<void(std::string_view)> speak;
  std::function<bool()> busy;  // busy with its sound too
  std::function<void()> stop;
  std::function<void()> close;
};

// The SAPI 4 busy is wrapped to pass false, which makes it count queued sound like the other two.
// The numbers 4, 5 and 54 are the kinds SynthOpen takes.
std::vector<Kind> Kinds() {
  return {
      {"SAPI 4", SynthFamily::Sapi4, 4, Sapi4Open, Sapi4Speak, [] { return Sapi4Busy(false); },
       Sapi4Stop, Sapi4Close},
      {"SAPI 5", SynthFamily::Sapi5, 5, Sapi5Open, Sapi5Speak, Sapi5Busy, Sapi5Stop, Sapi5Close},
      {"SAPI 5.4", SynthFamily::Sapi54, 54, Sapi54Open, Sapi54Speak, Sapi54Busy, Sapi54Stop,
       Sapi54Close},
  };
}

// Total bytes over every buffer the capture device has received since the last reset.
size_t CapturedBytes() {
  size_t bytes = 0;
  for (const auto& buffer : host::audio::Captured()) bytes += buffer.data.size();
  return bytes;
}

// Waits, pumping, while the condition holds; false when it still holds after 20 s.
bool WaitWhile(const std::function<bool()>& condition) {
  // The condition is checked before each pump, so an already false condition returns true at once.
  // 20000 steps of 1 ms sleep bound the wait at about 20 seconds.
  for (int step = 0; step < 20000; ++step) {
    if (!condition()) return true;
    screen::PumpAllMessages();
    host::clock::Sleep(1);
  }
  return false;
}

class SapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = std::make_unique<ScopedEnv>("ORVALO_KEYS", "");
    testing_support::ResetAll();
    // at(0) throws if no system voice exists, so every test needs at least one.
    firstVoice_ = host::voices::ListVoices().at(0).name;
  }
  // Resetting again after each test keeps an open voice or queued sound from leaking into the
  // next.
  void TearDown() override { testing_support::ResetAll(); }
  std::unique_ptr<ScopedEnv> keys_;
  std::string firstVoice_;
};

// Voice 0 opens the first listed voice. Speak only queues work: nothing is captured until messages
// are pumped. SAPI 4 hands the voice "7." where the others hand "7".
TEST_F(SapiTest, EachKindOpensSpeaksSevenAndIsBusyUntilItsSoundHasPlayed) {
  for (const Kind& kind : Kinds()) {
    testing_support::ResetAll();
    ASSERT_TRUE(kind.open(0, 0, 0)) << kind.name;
    EXPECT_EQ(SapiVoiceName(kind.family), firstVoice_) << kind.name;
    kind.speak("7");
    // Speak returns at once; the sound is made while messages are dispatched.
    EXPECT_EQ(CapturedBytes(), 0u) << kind.name;
    EXPECT_TRUE(kind.busy()) << kind.name;
    EXPECT_EQ(SapiLastText(kind.family), kind.family == SynthFamily::Sapi4 ? "7." : "7");
    ASSERT_TRUE(WaitWhile(kind.busy)) << kind.name;
    // Seven is about half a second of 16-bit sound at 22050 Hz.
    EXPECT_GT(CapturedBytes(), 22050u) << kind.name;
    ASSERT_FALSE(host::audio::Captured().empty());
    EXPECT_EQ(host::audio::Captured()[0].format.sampleRate, 22050u);
    EXPECT_EQ(host::audio::Captured()[0].format.bitsPerSample, 16);
    // Once the kind reports idle, the WAV player has no sound left queued.
    EXPECT_FALSE(WavHoldsSound()) << kind.name;
    kind.close();
    EXPECT_EQ(SapiVoiceName(kind.family), "") << kind.name;
  }
}

TEST_F(SapiTest, BusyWhileSoundRemainsAndSapi4BuffersOnlyIgnoresIt) {
  for (const Kind& kind : Kinds()) {
    testing_support::ResetAll();
    // The paced device plays in real time, so queued sound takes as long to drain as it lasts.
    host::audio::SetDeviceSwitches({.paced = true});
    ASSERT_TRUE(kind.open(1, 0, 0)) << kind.name;
    kind.speak(kLongText);
    // The voice makes its sound far faster than it plays: the text is done while several
    // seconds of sound remain queued in the player.
    ASSERT_TRUE(WaitWhile([&] {
      bool busy = kind.busy();
      return busy &&
             (kind.family == SynthFamily::Sapi4 ? Sapi4Busy(true) : CapturedBytes() < 100000);
    })) << kind.name;
    EXPECT_TRUE(kind.busy()) << kind.name;
    EXPECT_TRUE(WavHoldsSound()) << kind.name;
    // With true SAPI 4 looks only at the voice and ignores the queued sound; with false it counts
    // that sound as busy.
    if (kind.family == SynthFamily::Sapi4) {
      EXPECT_FALSE(Sapi4Busy(true));
      EXPECT_TRUE(Sapi4Busy(false));
    }
    kind.stop();
    kind.close();
  }
}

TEST_F(SapiTest, StopAndAKeyEachSilenceTheVoiceAtOnce) {
  for (bool byKey : {false, true}) {
    for (const Kind& kind : Kinds()) {
      testing_support::ResetAll();
      host::audio::SetDeviceSwitches({.paced = true});
      // Opening through SynthOpen with the kind number, and turning on the external path, makes
      // SpeechBusy and the key path reach this adapter.
      ASSERT_TRUE(SynthOpen(1, 0, 0, "", kind.number)) << kind.name;
      SoundSetExternalActive(true);
      SynthSpeak(kLongText);
      // Waits until the voice has produced some sound, so stopping cuts speech that is really
      // under way.
      ASSERT_TRUE(WaitWhile([] { return CapturedBytes() == 0; })) << kind.name;
      ASSERT_TRUE(kind.busy()) << kind.name;
      int resets = host::audio::CapturedResets();
      // A queued key makes SpeechBusy stop everything and report idle. KeyRead then removes the
      // key so the next run starts with an empty queue.
      if (byKey) {
        screen::KeyQueuePush('x');
        EXPECT_FALSE(SpeechBusy()) << kind.name;
        screen::KeyRead();
      } else {
        kind.stop();
      }
      EXPECT_FALSE(kind.busy()) << kind.name << (byKey ? " key" : " Stop");
      EXPECT_FALSE(WavBusy()) << kind.name;
      // A stop must reset the audio device, not just let the queued buffers run out.
      EXPECT_GT(host::audio::CapturedResets(), resets) << kind.name;
      // Nothing more of the text comes afterwards.
      size_t bytes = CapturedBytes();
      // Fifty rounds of message dispatch give any sound still held by the voice a chance to reach
      // the device; none may arrive.
      for (int i = 0; i < 50; ++i) screen::PumpAllMessages();
      EXPECT_FALSE(SpeechBusy()) << kind.name;
      EXPECT_EQ(CapturedBytes(), bytes) << kind.name;
      SynthClose();
    }
  }
}

// The sound made for a text with a kind opened with these settings.
size_t SoundOf(const Kind& kind, int32_t voice, int32_t speed) {
  testing_support::ResetAll();
  if (!kind.open(voice, speed, 0)) return 0;
  kind.speak(kLongText);
  WaitWhile(kind.busy);
  kind.close();
  return CapturedBytes();
}

// Voice 0, a negative voice and one past the list all open the first voice. The speed of 10 asked
// with them is dropped too: their sound stays within 5% of the speed-0 sound.
TEST_F(SapiTest, Sapi5VoiceZeroOrBeyondTheListGivesTheFirstVoiceAtSpeedZero) {
  size_t count = host::voices::ListVoices().size();
  for (const Kind& kind : Kinds()) {
    if (kind.family == SynthFamily::Sapi4) continue;
    size_t normal = SoundOf(kind, 1, 0);
    size_t fast = SoundOf(kind, 1, 10);
    ASSERT_GT(normal, 0u);
    // Speed 10 must cut the sound below 60% of its speed-0 length.
    EXPECT_LT(fast * 10, normal * 6) << kind.name;
    for (int32_t voice : {0, -3, static_cast<int32_t>(count) + 1}) {
      size_t fallback = SoundOf(kind, voice, 10);
      EXPECT_NEAR(static_cast<double>(fallback), static_cast<double>(normal), normal * 0.05)
          << kind.name << " voice " << voice;
      ASSERT_TRUE(kind.open(voice, 10, 0));
      EXPECT_EQ(SapiVoiceName(kind.family), firstVoice_) << kind.name << " voice " << voice;
      kind.close();
    }
  }
}

// Voice n opens list entry n - 1, and 0 opens the first entry. One past the list fails, leaves no
// voice name and leaves SAPI 4 idle.
TEST_F(SapiTest, Sapi4TakesTheVoiceThModeAndFailsBeyondTheList) {
  std::vector<host::voices::VoiceInfo> voices = host::voices::ListVoices();
  auto count = static_cast<int32_t>(voices.size());
  EXPECT_TRUE(Sapi4Open(0, 0, 0));
  EXPECT_EQ(SapiVoiceName(SynthFamily::Sapi4), voices[0].name);
  EXPECT_TRUE(Sapi4Open(2, 0, 0));
  EXPECT_EQ(SapiVoiceName(SynthFamily::Sapi4), voices[1].name);
  EXPECT_FALSE(Sapi4Open(count + 1, 0, 0));
  EXPECT_EQ(SapiVoiceName(SynthFamily::Sapi4), "");
  EXPECT_FALSE(Sapi4Busy(false));
  // Speed in words per minute and pitch in hertz, applied when not 0.
  Kind sapi4 = Kinds()[0];
  // A speed of 350 words per minute must bring the sound below 70% of the default. A pitch of 240
  // must still let the voice open.
  size_t normal = SoundOf(sapi4, 1, 0);
  size_t fast = SoundOf(sapi4, 1, 350);
  EXPECT_LT(fast * 10, normal * 7);
  EXPECT_GT(SoundOf(sapi4, 1, 0), 0u);
  EXPECT_TRUE(Sapi4Open(1, 0, 240));
  Sapi4Close();
}

// SAPI 4 trims spaces and tabs from the text. A blank text sends nothing and leaves it idle, while
// "  12  " reaches the voice as "12".
TEST_F(SapiTest, BlankAndEmptyTexts) {
  ASSERT_TRUE(Sapi4Open(1, 0, 0));
  Sapi4Speak("   \t ");
  EXPECT_EQ(SapiLastText(SynthFamily::Sapi4), "");
  EXPECT_FALSE(Sapi4Busy(false));
  Sapi4Speak("  12  ");
  EXPECT_TRUE(Sapi4Busy(false));
  EXPECT_EQ(SapiLastText(SynthFamily::Sapi4), "12");
  Sapi4Stop();
  EXPECT_FALSE(Sapi4Busy(false));
  Sapi4Close();

  // SAPI 5 turns an empty text into a single space, and the sound for it still finishes within the
  // wait.
  ASSERT_TRUE(Sapi5Open(1, 0, 0));
  Sapi5Speak("");
  Sapi5Busy();
  EXPECT_EQ(SapiLastText(SynthFamily::Sapi5), " ");
  EXPECT_TRUE(WaitWhile(Sapi5Busy));
  Sapi5Close();
}

// Neither voice is opened here, so both Speak calls fail. Each failure plays a 512-byte beep, and
// 1024 bytes arrive in all.
TEST_F(SapiTest, ASapi5SpeakThatFailsBeeps) {
  Sapi5Speak("nada");
  Sapi54Speak("nada");
  EXPECT_FALSE(Sapi5Busy());
  EXPECT_EQ(CapturedBytes(), 2u * 512);
}

TEST_F(SapiTest, RatesInWordsPerMinute) {
  using Rate = std::pair<int32_t, int32_t>;
  // Rates are clamped to -10..10, so -30 gives the same rate as -10 and 11 the same as 10. Rate 0
  // is 175 words per minute.
  const Rate cases[] = {
      {-10, 58}, {-5, 101}, {-1, 157}, {0, 175},  {1, 195},
      {5, 303},  {10, 525}, {11, 525}, {-30, 58},
  };
  testing_support::ForEachCase(cases, &Rate::first, [](const Rate& c) {
    EXPECT_EQ(Sapi5WordsPerMinute(c.first), c.second);
  });
}

// The front end opens the kind [SERVFALA] TIPOSAPI names, or keeps its own voice.
TEST_F(SapiTest, TheFrontEndChoosesTheKindOrFallsBack) {
  struct Case {
    const char* settings;
    bool external;
    int32_t kind;
  };
  auto count = host::voices::ListVoices().size();
  std::string beyond = std::to_string(count + 1);
  // Kind 7 is kept as the kind number. A VELOCIDADE of 50 does not stop the voice from opening.
  const Case cases[] = {
      {"TIPOSAPI=4", true, 4},
      {"TIPOSAPI=5", true, 5},
      {"TIPOSAPI=54", true, 54},
      {"TIPOSAPI=7\nVOZ=2\nVELOCIDADE=-3", true, 7},
      {"TIPOSAPI=5\nVELOCIDADE=50", true, 5},
  };
  TempFolder temp;
  testing_support::ForEachCase(cases, &Case::settings, [&](const Case& c) {
    temp.Write("Orvalo/Orvalo.ini",
               std::string("[TRADUTOR]\nSAPI=S\n[SERVFALA]\n") + c.settings + "\n");
    // Set inside each case, after the case's file is written, so SpeechStart reads that case's
    // settings.
    ScopedEnv xdg("XDG_CONFIG_HOME", temp.path().string());
    testing_support::ResetAll();
    SpeechStart(0, "");
    EXPECT_EQ(SoundExternalActive(), c.external);
    EXPECT_EQ(SynthKind(), c.kind);
    Speak("Informe nome do arquivo, pasta ou url a tocar:");
    // Busy right after Speak, because the sound is still to be made.
    EXPECT_TRUE(SynthBusy(false));
    SpeechShutdown();
    // More than 44100 bytes must have been captured once SpeechShutdown returns.
    EXPECT_GT(CapturedBytes(), 22050u * 2);
  });
  // A voice number one past the list. The SAPI 4 open fails, the external path stays off and the
  // built-in voice is used, while the SAPI 5 kinds fall back to a listed voice.
  for (const char* kind : {"4", "5", "54"}) {
    temp.Write("Orvalo/Orvalo.ini", std::string("[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=") +
                                        kind + "\nVOZ=" + beyond + "\n");
    ScopedEnv xdg("XDG_CONFIG_HOME", temp.path().string());
    testing_support::ResetAll();
    SpeechStart(0, "");
    // SAPI 4 has no such mode and the built-in voice speaks; SAPI 5 takes voice 1.
    EXPECT_EQ(SoundExternalActive(), std::string(kind) != "4") << kind;
    SpeechShutdown();
  }
}

}  // namespace
}  // namespace speech
