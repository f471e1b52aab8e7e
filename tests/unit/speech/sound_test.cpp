// Sound coordination: waiting and stopping across the WAV player, the external
// synthesizer and the keyboard, and the dispatch of synthesizer calls by kind.
#include "speech/sound.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "base/wav_header.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "screen/screen.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace speech {
namespace {

using testing_support::ScopedEnv;

// A synthesizer that is busy for a given number of questions.
struct FakeSynth {
  // The value the open returns to SynthOpen.
  bool openResult = true;
  int opens = 0;
  // How many more busy questions answer true before the fake reports idle.
  int busyLeft = 0;
  // The wait argument of every busy question, in order.
  std::vector<bool> busyFlags;
  std::vector<std::string> spoken;
  int stops = 0;
  int closes = 0;
};

// One fake per family. Fake(family) indexes this array by the family's value, so it finds the
// right one only while that value equals the template index Reset installs for the family.
std::array<FakeSynth, 4> fakes;

// The index is a template parameter, so each slot gets its own functions and can be installed as a
// plain adapter of function pointers.
template <int F>
bool FakeOpen(int32_t, int32_t, int32_t, std::string_view) {
  ++fakes[F].opens;
  return fakes[F].openResult;
}
template <int F>
void FakeSpeak(std::string_view text) {
  fakes[F].spoken.emplace_back(text);
}
template <int F>
bool FakeBusy(bool wait) {
  fakes[F].busyFlags.push_back(wait);
  if (fakes[F].busyLeft == 0) return false;
  --fakes[F].busyLeft;
  return true;
}
template <int F>
void FakeStop() {
  ++fakes[F].stops;
  fakes[F].busyLeft = 0;
}
template <int F>
void FakeClose() {
  ++fakes[F].closes;
}
// constexpr objects live for the whole program, so the adapter addresses handed to
// SynthReplaceAdapter stay valid.
template <int F>
constexpr SynthAdapter kFake{&FakeOpen<F>, &FakeSpeak<F>, &FakeBusy<F>, &FakeStop<F>,
                             &FakeClose<F>};

FakeSynth& Fake(SynthFamily family) {
  return fakes[static_cast<size_t>(family)];
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    // ResetAll restores the built-in adapters, which TheKindIsSapi5UntilOpened relies on. The
    // fakes are cleared and installed after it so that they stay in place.
    testing_support::ResetAll();
    fakes = {};
    SynthReplaceAdapter(SynthFamily::Marela, &kFake<0>);
    SynthReplaceAdapter(SynthFamily::Sapi4, &kFake<1>);
    SynthReplaceAdapter(SynthFamily::Sapi5, &kFake<2>);
    SynthReplaceAdapter(SynthFamily::Sapi54, &kFake<3>);
  }
  // An 8-bit mono image of the given length at 11025 Hz.
  static std::vector<uint8_t> Image(uint32_t bytes) {
    std::vector<uint8_t> image = base::WavMakeHeader(bytes, 11025, 1, 8);
    image.resize(image.size() + bytes, 150);
    return image;
  }
};

TEST_F(SoundTest, SynthOpenChoosesTheAdapterByKind) {
  struct Case {
    int32_t kind;
    SynthFamily family;
  };
  // 3 selects Marela, 4 selects SAPI 4 and 54 selects SAPI 5.4. Every other number, including 0
  // and -1, goes to SAPI 5, yet SynthKind reports the number as given.
  const Case cases[] = {
      {3, SynthFamily::Marela},  {4, SynthFamily::Sapi4}, {5, SynthFamily::Sapi5},
      {7, SynthFamily::Sapi5},   {0, SynthFamily::Sapi5}, {-1, SynthFamily::Sapi5},
      {54, SynthFamily::Sapi54},
  };
  testing_support::ForEachCase(cases, &Case::kind, [&](const Case& c) {
    Reset();
    EXPECT_TRUE(SynthOpen(1, 2, 3, "", c.kind));
    EXPECT_EQ(SynthKind(), c.kind);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(fakes[f].opens, f == static_cast<int>(c.family) ? 1 : 0);
    SynthSpeak("x");
    SynthStop();
    SynthClose();
    EXPECT_EQ(Fake(c.family).spoken, std::vector<std::string>{"x"});
    EXPECT_EQ(Fake(c.family).stops, 1);
    EXPECT_EQ(Fake(c.family).closes, 1);
  });
}

TEST_F(SoundTest, TheKindIsSapi5UntilOpenedAndTheSystemVoicesAreBuiltIn) {
  testing_support::ResetAll();
  // Before any open, the kind reads 5.
  EXPECT_EQ(SynthKind(), 5);
  // Kinds 4, 5 and 54 are the system voices (speech/sapi.cpp, tested with the real
  // voices in sapi_test); a SAPI 4 voice number beyond the list cannot open.
  EXPECT_FALSE(SynthOpen(1000000, 0, 0, "", 4));
  // After the failed open, busy answers false, and speak, stop and close run without effect on the
  // test.
  EXPECT_FALSE(SynthBusy(true));
  SynthSpeak("nada");
  SynthStop();
  SynthClose();
  for (int32_t kind : {4, 5, 54}) {
    EXPECT_TRUE(SynthOpen(0, 0, 0, "", kind)) << kind;
    EXPECT_FALSE(SynthBusy(true)) << kind;
    SynthClose();
  }
}

// After a good open SynthOpen keeps asking busy until it answers false. Three busy answers plus
// the final idle one make four questions. SAPI 4 is asked with true, SAPI 5 with false.
TEST_F(SoundTest, SynthOpenWaitsForTheEngineToSettleAndOnlySapi4SeesTheWaitFlag) {
  Fake(SynthFamily::Sapi4).busyLeft = 3;
  EXPECT_TRUE(SynthOpen(0, 0, 0, "", 4));
  EXPECT_EQ(Fake(SynthFamily::Sapi4).busyFlags, (std::vector<bool>{true, true, true, true}));
  Fake(SynthFamily::Sapi5).busyLeft = 1;
  EXPECT_TRUE(SynthOpen(0, 0, 0, "", 5));
  EXPECT_EQ(Fake(SynthFamily::Sapi5).busyFlags, (std::vector<bool>{false, false}));
  // A failed open does not wait.
  Fake(SynthFamily::Marela).openResult = false;
  Fake(SynthFamily::Marela).busyLeft = 5;
  EXPECT_FALSE(SynthOpen(0, 0, 0, "", 3));
  EXPECT_TRUE(Fake(SynthFamily::Marela).busyFlags.empty());
}

TEST_F(SoundTest, SpeechBusyHoldsUntilTheSynthesizerAndTheWavPlayerAreIdle) {
  // A fixed clock variable, set before Reset so that ResetAll sees it.
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  Reset();
  host::audio::SetDeviceSwitches({.paced = true});
  ASSERT_TRUE(SynthOpen(0, 0, 0, "", 3));
  // Without the external path the synthesizer is not asked.
  Fake(SynthFamily::Marela).busyLeft = 2;
  // Until the external path is on, SpeechBusy ignores the synthesizer even though it has two busy
  // answers left.
  EXPECT_FALSE(SpeechBusy());
  SoundSetExternalActive(true);
  EXPECT_TRUE(SpeechBusy());
  EXPECT_TRUE(SpeechBusy());
  EXPECT_FALSE(SpeechBusy());
  // Half a second of sound keeps it busy while the synthesizer is idle.
  std::vector<uint8_t> image = Image(5512);
  uint64_t start = host::clock::MonotonicMs();
  WavPlayImage(image.data(), image.size());
  EXPECT_TRUE(SpeechBusy());
  while (SpeechBusy()) screen::PauseMs(10);
  // Half a second of paced sound keeps SpeechBusy true for at least 490 ms.
  EXPECT_GE(host::clock::MonotonicMs() - start, 490u);
}

TEST_F(SoundTest, AWaitingKeyStopsAllSoundAndEndsEveryWait) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  Reset();
  host::audio::SetDeviceSwitches({.paced = true});
  ASSERT_TRUE(SynthOpen(0, 0, 0, "", 5));
  SoundSetExternalActive(true);
  Fake(SynthFamily::Sapi5).busyLeft = 1000;
  std::vector<uint8_t> image = Image(20000);
  WavPlayImage(image.data(), image.size());
  EXPECT_TRUE(SpeechBusy());
  screen::KeyQueuePush('x');
  EXPECT_FALSE(SpeechBusy());
  // One key stops everything at once: one device reset and one synthesizer stop. The stop request
  // stays set.
  EXPECT_EQ(host::audio::CapturedResets(), 1);
  EXPECT_EQ(Fake(SynthFamily::Sapi5).stops, 1);
  EXPECT_TRUE(SoundStopRequested());
  EXPECT_FALSE(WavBusy());
  // The wait built on it ends at once, and the key is left for the caller.
  uint64_t start = host::clock::MonotonicMs();
  // Because the stop request is still set, the wait returns without the clock moving, and the key
  // stays in the queue for KeyRead.
  WavPlayImageWait(image.data(), image.size());
  EXPECT_EQ(host::clock::MonotonicMs(), start);
  EXPECT_EQ(screen::KeyRead(), 'x');
}

TEST_F(SoundTest, StoppingAsksOnlyABusySynthesizerToStopExceptMarela) {
  struct Case {
    int32_t kind;
    int busy;
    int stops;
  };
  // SAPI kinds are stopped only when they answer busy. Marela (kind 3) is stopped even when idle.
  const Case cases[] = {{5, 0, 0}, {5, 1, 1}, {4, 0, 0}, {54, 1, 1}, {3, 0, 1}, {3, 1, 1}};
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.kind, c.busy); },
      [&](const Case& c) {
        Reset();
        ASSERT_TRUE(SynthOpen(0, 0, 0, "", c.kind));
        SoundSetExternalActive(true);
        // SynthFamilyOf maps the kind number to the family whose fake was opened.
        FakeSynth& fake = Fake(SynthFamilyOf(c.kind));
        fake.busyLeft = c.busy;
        SpeechStopAll();
        EXPECT_EQ(fake.stops, c.stops);
      });
  // Without the external path the synthesizer is left alone.
  Reset();
  ASSERT_TRUE(SynthOpen(0, 0, 0, "", 3));
  SpeechStopAll();
  EXPECT_EQ(Fake(SynthFamily::Marela).stops, 0);
}

TEST_F(SoundTest, WaitingForAPendingUtterance) {
  ASSERT_TRUE(SynthOpen(0, 0, 0, "", 54));
  SoundSetExternalActive(true);
  Fake(SynthFamily::Sapi54).busyFlags.clear();
  // When nothing is pending, the synthesizer is not asked at all.
  SpeechWaitPending();  // nothing pending: the synthesizer is not asked
  EXPECT_TRUE(Fake(SynthFamily::Sapi54).busyFlags.empty());
  SoundMarkUtterancePending();
  Fake(SynthFamily::Sapi54).busyLeft = 3;
  // A pending utterance is waited out by asking busy until it answers false, which uses up all
  // three answers and clears the pending mark.
  SpeechWaitPending();
  EXPECT_FALSE(SoundUtterancePending());
  EXPECT_EQ(Fake(SynthFamily::Sapi54).busyLeft, 0);
}

TEST_F(SoundTest, PlayingAnImageToItsEnd) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  Reset();
  host::audio::SetDeviceSwitches({.paced = true});
  std::vector<uint8_t> image = Image(11025);
  uint64_t start = host::clock::MonotonicMs();
  // One second of paced sound takes at least 990 ms to play, and it reaches the device as two
  // buffers.
  WavPlayImageWait(image.data(), image.size());
  EXPECT_GE(host::clock::MonotonicMs() - start, 990u);
  EXPECT_FALSE(WavBusy());
  ASSERT_EQ(host::audio::Captured().size(), 2u);
}

TEST_F(SoundTest, TextForTheSynthesizerIsTraced) {
  testing_support::TempFolder temp;
  ScopedEnv trace("ORVALO_TRACE", (temp.path() / "trace.txt").string());
  Reset();
  ASSERT_TRUE(SynthOpen(0, 0, 0, "", 3));
  SynthSpeak("Ol\xE1, mundo");
  std::ifstream in(temp.path() / "trace.txt");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each synthesizer text is traced as "synth", the kind and the text. The Latin-1 á is written to
  // the trace as its UTF-8 bytes.
  EXPECT_EQ(all, "synth 3 Ol\xC3\xA1, mundo\n");
}

}  // namespace
}  // namespace speech
