// TOCA's waits in real time, and MIDI notes measured in the captured sound.
#include <gtest/gtest.h>

#include <chrono>

#include "base/little_endian.h"
#include "host/audio/wave_out.h"
#include "host/clock/clock.h"
#include "host/media/mci.h"
#include "host/midi/midi.h"
#include "support/fixture.h"
#include "unit/media/media_files.h"

namespace {

using testing_support::RunLines;
using testing_support::ScopedEnv;

double SecondsToRun(const std::vector<std::string>& lines, const std::string& keys = "") {
  auto start = std::chrono::steady_clock::now();
  RunLines(lines, keys);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(MediaCommands, TocaReturnsAtTheEndOrAtOnceInTheBackground) {
  testing_support::ResetAll();
  testing_support::TempFolder folder;
  std::string wav = (folder.path() / "tom.wav").string();
  if (!media_test::MakeWav(wav, 1, 440)) GTEST_SKIP() << "sox is missing";
  ScopedEnv audio("ORVALO_AUDIO", "null");
  host::media::MciReset();
  // The null output runs its buffer's worth ahead, so a one-second file ends a little
  // early; TOCA still waits for most of it.
  double waited = SecondsToRun({"TOCA \"" + wav + "\"", "ESCREVE MUDO \"fim\""});
  EXPECT_GT(waited, 0.5);
  EXPECT_LT(waited, 4);
  EXPECT_EQ(host::media::MciOpenDevices(), 0);

  // In the background: back once the file has opened, long before its three seconds.
  testing_support::ResetAll();
  std::string longer = (folder.path() / "longo.wav").string();
  ASSERT_TRUE(media_test::MakeWav(longer, 3, 440));
  double background = SecondsToRun({"TOCA \"" + longer + "\" &"});
  EXPECT_LT(background, 1.5);
  EXPECT_EQ(host::media::MciOpenDevices(), 1);
  std::string mode;
  host::media::MciSendString("status " + longer + " mode", mode);
  EXPECT_EQ(mode, "playing");
}

TEST(MediaCommands, MiddleCSoundsNear262Hz) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  testing_support::ResetAll();
  if (host::midi::MidiOpen({}) != host::midi::MidiOpenError::None)
    GTEST_SKIP() << "no General MIDI sound font";
  host::midi::MidiReset();
  // The key waits half a second on the program's clock while the note sounds.
  RunLines({"MIDI INICIA", "MIDI NL 1 60 100", "LE MUDO k &", "MIDI ND 1 60", "MIDI TERMINA"},
           "{Wait 500}x");
  std::vector<double> samples;
  for (const host::audio::CapturedBuffer& buffer : host::audio::Captured()) {
    if (buffer.format != host::audio::PcmFormat{44100, 16, 2}) continue;
    for (size_t at = 0; at + 4 <= buffer.data.size(); at += 4)
      samples.push_back(static_cast<int16_t>(base::ReadLe16(&buffer.data[at])) / 32768.0);
  }
  ASSERT_GT(samples.size(), 44100u * 4 / 10) << "about half a second of sound";
  double atC = media_test::PowerAt(samples, 44100, 261.63);
  for (double other : {196.0, 220.0, 311.0, 370.0})
    EXPECT_GT(atC, 10 * media_test::PowerAt(samples, 44100, other)) << other;
}

}  // namespace
