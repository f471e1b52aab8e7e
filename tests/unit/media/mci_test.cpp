// MCI command strings over the real media player: device numbers, errors, status,
// playing to the end, channel volumes and speed measured on the captured sound.
#include "host/media/mci.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/cases.h"
#include "support/fixture.h"
#include "unit/media/media_files.h"

namespace {

using host::media::MciError;
using host::media::MciSendString;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Pairs the error code MciSendString returns with the reply text it fills, so a test can check
// either one from a single call.
struct Answer {
  MciError error;
  std::string reply;
};

// The reply starts as an empty string for every call because a new Answer is built each time, so a
// test that expects "" sees only what this one command wrote.
Answer Send(const std::string& command) {
  Answer answer;
  answer.error = MciSendString(command, answer.reply);
  return answer;
}

// Whether libmpv is mapped into this process.
bool MediaLibraryLoaded() {
  // Reads the process's memory map one line at a time; a match on "/libmpv.so" anywhere in a line
  // counts, so a versioned file name such as one ending in ".so.2" is also found.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libmpv.so") != std::string::npos) return true;
  return false;
}

// Every test gets its own temporary folder holding a one-second mono WAV, a one-second stereo WAV
// and a two-second MP3, all at 440 Hz, and every test chooses a sound output before it opens
// anything.
class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    wav_ = (folder_.path() / "tom.wav").string();
    stereo_ = (folder_.path() / "estereo.wav").string();
    mp3_ = (folder_.path() / "musica.mp3").string();
    // Skipping from SetUp also skips the test body, so a machine without the tools reports skipped
    // tests instead of FileNotFound failures on files that were never made.
    if (!media_test::MakeWav(wav_, 1, 440) || !media_test::MakeWav(stereo_, 1, 440, 2) ||
        !media_test::MakeMp3(mp3_, 2, 440))
      GTEST_SKIP() << "sox or ffmpeg is missing";
  }
  // Each test expects its first open to answer "1" and reuses aliases such as "musica", so the
  // devices a test leaves open are reset here before the next test starts.
  void TearDown() override { host::media::MciReset(); }

  // Chooses the sound output for the devices opened from now on.
  void UseAudio(const std::string& name) {
    // emplace destroys any earlier ScopedEnv first, so the variable holds the new name. The reset
    // after it makes the next open use that output; it is also why the speed test can switch from
    // capture to null halfway through.
    audio_.emplace("ORVALO_AUDIO", name);
    host::media::MciReset();
  }
  void UseCapture() {
    // The capture output is told to write under the test folder. Captured then builds each
    // device's file from its number and alias, e.g. Captured("1-musica") gives
    // ".../captura-mci1-musica.wav".
    capture_.emplace("ORVALO_AUDIO_CAPTURE", (folder_.path() / "captura.wav").string());
    UseAudio("capture");
  }
  std::string Captured(const std::string& device) const {
    return (folder_.path() / ("captura-mci" + device + ".wav")).string();
  }

  // Polls the mode until it is no longer "playing"; the time it took.
  double WaitForEnd(const std::string& alias, double limitSeconds = 10) {
    // Returns as soon as the mode is anything other than "playing" ("stopped", "paused" or an
    // empty error reply). After limitSeconds (10 by default) it returns a time above the limit, so
    // a play that never ends fails the caller's timing check instead of hanging.
    auto start = std::chrono::steady_clock::now();
    while (true) {
      std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
      if (Send("status " + alias + " mode").reply != "playing" || waited.count() > limitSeconds)
        return waited.count();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TempFolder folder_;
  std::string wav_, stereo_, mp3_;
  // Both stay empty until a test picks an output. Their destructors run with the fixture and
  // restore the environment.
  std::optional<ScopedEnv> audio_, capture_;
};

TEST_F(MciTest, DevicesAreNumberedFromOneWithTheLowestFreeNumber) {
  UseAudio("null");
  // Aliases "musica" and "outra" take numbers 1 and 2, whether or not a "waveaudio!" or
  // "mpegvideo!" device type is named.
  EXPECT_EQ(Send("open \"waveaudio!" + wav_ + "\" alias musica").reply, "1");
  EXPECT_EQ(Send("open \"mpegvideo!" + mp3_ + "\" alias outra").reply, "2");
  EXPECT_EQ(Send("close musica").error, MciError::None);
  // Closing "musica" freed number 1, so the third device gets 1 again, the lowest free number, and
  // not 3. This open also names no device type.
  EXPECT_EQ(Send("open \"" + wav_ + "\" alias terceira").reply, "1");
  EXPECT_EQ(host::media::MciOpenDevices(), 2);
  EXPECT_EQ(Send("close all").error, MciError::None);
  EXPECT_EQ(host::media::MciOpenDevices(), 0);
}

// libmpv and the libraries it brings stay out of the program until a device needs them
// or the program has time to spare: loading them took most of its start-up.
TEST_F(MciTest, TheMediaLibraryLoadsOnlyWhenItIsNeeded) {
  UseAudio("null");
  // Once an earlier test in the same process has mapped the library, this check can no longer
  // tell, so the test skips.
  if (MediaLibraryLoaded()) GTEST_SKIP() << "an earlier test in this process loaded it";
  // A status on an alias that does not exist must fail without loading the library.
  EXPECT_EQ(Send("status musica mode").error, MciError::InvalidDeviceName);
  EXPECT_FALSE(MediaLibraryLoaded());
  host::media::MciPreload();
  host::media::MciReset();  // waits for the load the preload started
  EXPECT_TRUE(MediaLibraryLoaded());
  EXPECT_EQ(Send("open \"" + wav_ + "\" alias musica").reply, "1");
  // The length is in milliseconds: the one-second file answers "1000".
  EXPECT_EQ(Send("status musica length").reply, "1000");
}

TEST_F(MciTest, BadCommandsAnswerTheirCodeAndAnEmptyReply) {
  UseAudio("null");
  std::string text = (folder_.path() / "texto.wav").string();
  std::filesystem::path junk = folder_.path() / "lixo.mp3";
  folder_.Write("texto.wav", "this is not a sound");
  // A text file named .wav and 4096 repeated bytes named .mp3. Each must answer InvalidFile on
  // both device types, unlike the codec file below, which answers CannotLoadDriver.
  folder_.Write("lixo.mp3", std::string(4096, '\x55'));
  // A WAV file whose samples are in a format no decoder knows (tag 0x5A5A).
  std::string unknownCodec = "RIFF";
  unknownCodec += std::string("\x24\x10\x00\x00WAVEfmt \x10\x00\x00\x00\x5A\x5A\x01\x00", 20);
  unknownCodec += std::string("\x40\x1F\x00\x00\x40\x1F\x00\x00\x01\x00\x08\x00", 12);
  unknownCodec += std::string("data\x00\x10\x00\x00", 8) + std::string(4096, '\x11');
  std::string noDecoder = folder_.Write("codec.wav", unknownCodec);
  // "musica" is opened first so that commands aimed at it get as far as checking their arguments.
  // The "MUSICA" case then shows that aliases are compared without regard to case.
  ASSERT_EQ(Send("open \"waveaudio!" + wav_ + "\" alias musica").reply, "1");
  struct Case {
    std::string command;
    MciError error;
  };
  // Worked limits from the table: a volume is accepted up to 1000, so 1001 is OutOfRange, while -5
  // and an eleven-digit number are BadInteger. A speed is accepted up to 100000. Seeking to 5000
  // or playing from 2000 passes the 1000 ms length. An 1100-character parameter overflows.
  const Case cases[] = {
      {"open \"waveaudio!" + (folder_.path() / "falta.wav").string() + "\" alias x",
       MciError::FileNotFound},
      {"open \"waveaudio!" + mp3_ + "\" alias x", MciError::InvalidFile},
      {"open \"waveaudio!" + text + "\" alias x", MciError::InvalidFile},
      {"open \"mpegvideo!" + junk.string() + "\" alias x", MciError::InvalidFile},
      {"open \"mpegvideo!" + text + "\" alias x", MciError::InvalidFile},
      {"open \"mpegvideo!" + noDecoder + "\" alias x", MciError::CannotLoadDriver},
      {"open \"mpegvideo!" + (folder_.path() / "falta.mp3").string() + "\" alias x",
       MciError::FileNotFound},
      {"open \"waveaudio!" + wav_ + "\" alias MUSICA", MciError::DuplicateAlias},
      {"open \"waveaudio!" + wav_ + "\" alias", MciError::MissingParameter},
      {"open \"waveaudio!" + wav_ +
           "\" alias \"a\x01"
           "b\"",
       MciError::BadConstant},
      {"status ninguem mode", MciError::InvalidDeviceName},
      {"play ninguem", MciError::InvalidDeviceName},
      {"tocar musica", MciError::UnrecognizedCommand},
      {"", MciError::MissingCommandString},
      {"   ", MciError::MissingCommandString},
      {"status", MciError::MissingDeviceName},
      {"status musica", MciError::MissingParameter},
      {"status musica cor", MciError::UnrecognizedKeyword},
      {"status musica mode agora", MciError::UnrecognizedKeyword},
      {"open \"sem fim", MciError::NoClosingQuote},
      {"play musica " + std::string(1100, 'x'), MciError::ParamOverflow},
      {"setaudio musica volume to 1001", MciError::OutOfRange},
      {"setaudio musica volume to alto", MciError::BadInteger},
      {"setaudio musica volume to -5", MciError::BadInteger},
      {"setaudio musica volume to 99999999999", MciError::BadInteger},
      {"setaudio musica volume", MciError::MissingParameter},
      {"setaudio musica grave on", MciError::UnrecognizedKeyword},
      {"set musica speed 100001", MciError::OutOfRange},
      {"set musica speed rapido", MciError::BadInteger},
      {"set musica time format frames", MciError::BadTimeFormat},
      {"seek musica to 5000", MciError::OutOfRange},
      {"seek musica", MciError::MissingParameter},
      {"play musica from x", MciError::BadInteger},
      {"play musica from 2000", MciError::OutOfRange},
      {"window musica handle janela", MciError::BadInteger},
  };
  testing_support::ForEachCase(cases, &Case::command, [&](const Case& c) {
    Answer answer = Send(c.command);
    // The command is cut to 80 characters in messages so the 1100-character case stays readable.
    EXPECT_EQ(answer.error, c.error) << c.command.substr(0, 80);
    // A failed command must leave the reply empty as well as return its code.
    EXPECT_EQ(answer.reply, "") << c.command.substr(0, 80);
  });
  // None of the failed opens left a device behind. "musica" is still open and still "stopped", so
  // none of the rejected play, seek or set commands started it.
  EXPECT_EQ(host::media::MciOpenDevices(), 1);
  EXPECT_EQ(Send("status musica mode").reply, "stopped");
}

TEST_F(MciTest, LengthPositionAndPlayingToTheEnd) {
  UseAudio("null");
  for (const std::string& file : {wav_, mp3_}) {
    SCOPED_TRACE(file);
    // Both files go through "mpegvideo!", so that device type must read WAV as well as MP3.
    ASSERT_EQ(Send("open \"mpegvideo!" + file + "\" alias musica").reply, "1");
    std::string length = Send("status musica length").reply;
    int expected = file == wav_ ? 1000 : 2000;
    // The expected length is 1000 ms for the WAV and 2000 ms for the MP3, and the reported length
    // must fall within 60 ms of it.
    EXPECT_NEAR(std::stoi(length), expected, 60);
    EXPECT_EQ(Send("status musica position").reply, "0");
    EXPECT_EQ(Send("status musica mode").reply, "stopped");
    EXPECT_EQ(Send("play musica").error, MciError::None);
    EXPECT_EQ(Send("status musica mode").reply, "playing");
    double seconds = WaitForEnd("musica");
    // The time from play to the end must be within half a second of the length, e.g. 1.5 to 2.5 s
    // for the MP3.
    EXPECT_NEAR(seconds, expected / 1000.0, 0.5);
    EXPECT_EQ(Send("status musica mode").reply, "stopped");
    // At the end the position must equal the reported length string exactly, not just come close
    // to it.
    EXPECT_EQ(Send("status musica position").reply, length);
    EXPECT_EQ(Send("close musica").error, MciError::None);
  }
}

TEST_F(MciTest, PauseResumeStopAndSeek) {
  UseAudio("null");
  ASSERT_EQ(Send("open \"waveaudio!" + wav_ + "\" alias musica").reply, "1");
  Send("play musica");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Send("pause musica").error, MciError::None);
  EXPECT_EQ(Send("status musica mode").reply, "paused");
  int paused = std::stoi(Send("status musica position").reply);
  // After about 300 ms of play the paused position must be past 100 ms.
  EXPECT_GT(paused, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // While paused, the position stays the same over 200 ms.
  EXPECT_EQ(std::stoi(Send("status musica position").reply), paused);
  Send("resume musica");
  EXPECT_EQ(Send("status musica mode").reply, "playing");
  Send("stop musica");
  EXPECT_EQ(Send("status musica mode").reply, "stopped");
  int stopped = std::stoi(Send("status musica position").reply);
  // The brief play after resume can only move the position forward. Stop keeps it there and does
  // not rewind to 0.
  EXPECT_GE(stopped, paused);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(std::stoi(Send("status musica position").reply), stopped);

  struct Case {
    std::string where;
    std::string position;
  };
  // Each target is in milliseconds, "end" or "start". "end" lands on the 1000 ms length, and a
  // seek always leaves the device stopped.
  const Case seeks[] = {{"500", "500"}, {"end", "1000"}, {"start", "0"}};
  testing_support::ForEachCase(seeks, &Case::where, [&](const Case& c) {
    EXPECT_EQ(Send("seek musica to " + c.where).error, MciError::None);
    EXPECT_EQ(Send("status musica position").reply, c.position);
    EXPECT_EQ(Send("status musica mode").reply, "stopped");
  });
  // Playing from a point ends at the end, as a whole play does.
  Send("play musica from 700");
  // From 700 ms to the 1000 ms end is 0.3 s of sound. The tolerance accepts anything from 0 to 0.6
  // s.
  EXPECT_NEAR(WaitForEnd("musica"), 0.3, 0.3);
  EXPECT_EQ(Send("status musica position").reply, "1000");
}

// A status while playing answers the position the player last reported: it follows the
// sound in real time, never steps back within one play, and after a seek it answers from
// where the seek went, not from a report made before it.
TEST_F(MciTest, ThePositionWhilePlayingFollowsTheSoundAndASeek) {
  UseAudio("null");
  std::string longer = (folder_.path() / "tres.wav").string();
  // Three seconds leave room for the 600 ms window below and for the seek to 2000.
  ASSERT_TRUE(media_test::MakeWav(longer, 3, 440));
  ASSERT_EQ(Send("open \"" + longer + "\" alias musica").reply, "1");
  auto position = [&] { return std::stoi(Send("status musica position").reply); };
  using Clock = std::chrono::steady_clock;
  // Once the sound has started (when is the machine's business: a loaded one takes longer
  // to open the output), the position moves on with the clock and never steps back.
  auto follows = [&](int from, const std::string& what) {
    // First waits, polling every 5 ms for up to 20 s, until the position passes from, checking
    // that it never decreases. Then it samples every 10 ms for 600 ms, and the position must gain
    // as much as the wall clock did, within 200 ms.
    int previous = position();
    EXPECT_GE(previous, from) << what;
    auto ceiling = Clock::now() + std::chrono::seconds(20);
    while (previous <= from && Clock::now() < ceiling) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      int now = position();
      EXPECT_GE(now, previous) << what;
      previous = now;
    }
    // A failed ASSERT inside the lambda returns only from the lambda; the test goes on to its next
    // step.
    ASSERT_GT(previous, from) << what << ": the sound never started";
    auto started = Clock::now();
    int first = previous;
    while (Clock::now() - started < std::chrono::milliseconds(600)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int now = position();
      EXPECT_GE(now, previous) << what;
      previous = now;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    EXPECT_NEAR(previous - first, elapsed.count(), 200) << what;
  };
  Send("play musica");
  follows(0, "play musica");
  // After a seek it answers from where the seek went, not from a report made before it.
  struct Case {
    std::string command;
    int from;  // the position the seek went to
  };
  // A jump forward to 2000 and then back to 300. A stale report from before the command would sit
  // outside [from, from + 150) and fail: about 600 ms or more after the first follow, or 2000 ms
  // or more when going back to 300.
  const Case cases[] = {{"play musica from 2000", 2000}, {"play musica from 300", 300}};
  testing_support::ForEachCase(cases, &Case::command, [&](const Case& c) {
    ASSERT_EQ(Send(c.command).error, MciError::None);
    int now = position();
    EXPECT_GE(now, c.from);
    EXPECT_LT(now, c.from + 150);
    // From 2000 only 1000 ms of sound remain, so the follow check runs only after the seek back to
    // 300.
    if (c.from < 2000) follows(c.from, c.command);
  });
}

TEST_F(MciTest, ChannelVolumesAreMeasuredOnTheCapturedSound) {
  UseCapture();
  struct Case {
    std::string file;
    std::vector<std::string> settings;
    double left, right;  // expected gains
  };
  // The expected gains follow the decibel rule of the next test: 800 is -10 dB, a gain of 0.316;
  // 900 is -5 dB, 0.562; and 960 is -2 dB, 0.794. The mono file is still captured as two channels.
  const Case cases[] = {
      {wav_, {}, 1, 1},
      {wav_, {"setaudio musica left volume to 800"}, 0.316, 1},
      {stereo_, {"setaudio musica right volume to 900"}, 1, 0.562},
      {wav_, {"setaudio musica volume to 960"}, 0.794, 0.794},
      {wav_, {"setaudio musica left off"}, 0, 1},
      {mp3_, {"setaudio musica right off", "setaudio musica right on"}, 1, 1},
      {wav_, {"setaudio musica off"}, 0, 0},
      // The player's channel selector: off, left only, right only, both.  A channel
      // turned on after "off" sounds, and "on" turns both back on.
      {wav_, {"setaudio musica off", "setaudio musica right off", "setaudio musica left on"}, 1, 0},
      {wav_,
       {"setaudio musica right off", "setaudio musica left off", "setaudio musica right on"},
       0,
       1},
      {wav_, {"setaudio musica left off", "setaudio musica right on", "setaudio musica on"}, 1, 1},
      {wav_, {"setaudio musica all off", "setaudio musica left on"}, 1, 0},
  };
  // Set by the first case, the WAV with no settings, and used by every later WAV and stereo case.
  // That case must therefore stay first.
  double reference = 0;
  testing_support::ForEachCase(cases, &Case::settings, [&](const Case& c) {
    ASSERT_EQ(Send("open \"" + c.file + "\" alias musica").reply, "1");
    for (const std::string& setting : c.settings) EXPECT_EQ(Send(setting).error, MciError::None);
    Send("play musica");
    WaitForEnd("musica");
    Send("close musica");
    // Every case closes before reading, and the reopened device is number 1 again, so each case
    // reads the capture file of device 1 under alias "musica".
    media_test::Pcm pcm = media_test::ReadWav(Captured("1-musica"));
    ASSERT_EQ(pcm.channels, 2);
    double left = media_test::Rms(pcm.samples[0]);
    double right = media_test::Rms(pcm.samples[1]);
    if (c.file == wav_ && c.settings.empty()) reference = left;
    // The MP3 is made by a different tool than the WAV files, so it is measured against its own
    // louder channel instead of the WAV reference.
    double full = c.file == mp3_ ? std::max(left, right) : reference;
    // Keeps a silent or unset reference from being used as a divisor.
    ASSERT_GT(full, 0.01);
    EXPECT_NEAR(left / full, c.left, 0.04);
    EXPECT_NEAR(right / full, c.right, 0.04);
  });
}

// An MCI volume v is (v - 1000) / 20 decibels: each step of 20 the player takes is one
// decibel, and 0 is silence.
TEST_F(MciTest, VolumeStepsAreDecibels) {
  UseCapture();
  struct Case {
    std::string setting;
    double decibels;  // expected on both channels; -200 for silence
  };
  const Case cases[] = {
      {"setaudio musica volume to 1000", 0},      {"setaudio musica volume to 980", -1},
      {"setaudio musica volume to 800", -10},     {"setaudio musica volume to 500", -25},
      {"setaudio musica volume to 100", -45},     {"setaudio musica volume to 0", -200},
      {"setaudio musica left volume to 900", -5},
  };
  double reference = 0;
  // The 0 dB case comes first and sets the reference that every later case's levels are compared
  // with. For example, 500 gives (500 - 1000) / 20 = -25 dB.
  testing_support::ForEachCase(cases, &Case::setting, [&](const Case& c) {
    ASSERT_EQ(Send("open \"" + stereo_ + "\" alias musica").reply, "1");
    EXPECT_EQ(Send(c.setting).error, MciError::None);
    Send("play musica");
    WaitForEnd("musica");
    Send("close musica");
    media_test::Pcm pcm = media_test::ReadWav(Captured("1-musica"));
    ASSERT_EQ(pcm.channels, 2);
    double left = media_test::Rms(pcm.samples[0]);
    double right = media_test::Rms(pcm.samples[1]);
    if (c.decibels == 0) reference = left;
    ASSERT_GT(reference, 0.01);
    // A zero RMS maps to -200 so that silence never reaches log10(0).
    auto decibels = [&](double rms) { return rms > 0 ? 20 * std::log10(rms / reference) : -200; };
    if (c.decibels <= -200) {
      // Silence must be below 1e-5 RMS on both channels.
      EXPECT_LT(std::max(left, right), 1e-5);
    } else {
      EXPECT_NEAR(decibels(left), c.decibels, 0.3);
      bool leftOnly = c.setting.find("left") != std::string::npos;
      // A left-only setting must leave the right channel at full level, 0 dB.
      EXPECT_NEAR(decibels(right), leftOnly ? 0 : c.decibels, 0.3);
    }
  });
}

TEST_F(MciTest, SpeedTwoThousandHalvesThePlayingTime) {
  UseCapture();
  ASSERT_EQ(Send("open \"" + wav_ + "\" alias lenta").reply, "1");
  ASSERT_EQ(Send("open \"" + wav_ + "\" alias rapida").reply, "2");
  // Speed 2000 is twice the normal rate, and status answers it back as set.
  EXPECT_EQ(Send("set rapida speed 2000").error, MciError::None);
  EXPECT_EQ(Send("status rapida speed").reply, "2000");
  Send("play lenta");
  Send("play rapida");
  WaitForEnd("lenta");
  WaitForEnd("rapida");
  // Even at double speed, the position at the end is still the file's 1000 ms.
  EXPECT_EQ(Send("status rapida position").reply, "1000");
  Send("close all");
  // The capture of each device is compared by frame count: the fast one must hold half the frames
  // of the normal one, within 0.03.
  size_t normal = media_test::ReadWav(Captured("1-lenta")).frames();
  size_t fast = media_test::ReadWav(Captured("2-rapida")).frames();
  ASSERT_GT(normal, 20000u);
  EXPECT_NEAR(static_cast<double>(fast) / static_cast<double>(normal), 0.5, 0.03);

  // In real time too (the null output takes its buffer's worth ahead at once).
  UseAudio("null");
  std::string longer = (folder_.path() / "longo.wav").string();
  ASSERT_TRUE(media_test::MakeWav(longer, 3, 440));
  ASSERT_EQ(Send("open \"" + longer + "\" alias lenta").reply, "1");
  ASSERT_EQ(Send("open \"" + longer + "\" alias rapida").reply, "2");
  Send("set rapida speed 2000");
  Send("play lenta");
  // The two devices play one after the other so that each one's time is measured alone.
  double normalSeconds = WaitForEnd("lenta");
  Send("play rapida");
  double fastSeconds = WaitForEnd("rapida");
  // Three seconds of sound at normal speed must take more than 2.2 s, so the null output is pacing
  // in real time beyond its buffer. At double speed the ratio must be 0.5 within 0.15.
  EXPECT_GT(normalSeconds, 2.2);
  EXPECT_NEAR(fastSeconds / normalSeconds, 0.5, 0.15);
}

TEST_F(MciTest, PlayWithoutOpenOpensTheFileAndClosesItAtTheEnd) {
  UseAudio("null");
  // A play of a path with no open before it opens a device named by that path, which status then
  // accepts in place of an alias.
  EXPECT_EQ(Send("play " + wav_).error, MciError::None);
  EXPECT_EQ(host::media::MciOpenDevices(), 1);
  EXPECT_EQ(Send("status " + wav_ + " mode").reply, "playing");
  auto start = std::chrono::steady_clock::now();
  while (host::media::MciOpenDevices() > 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    // Pumps the MCI layer every 10 ms for up to 5 s, until the device opened by play is gone.
    host::media::MciPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host::media::MciOpenDevices(), 0);
  // A name with blanks, written without quotes.
  std::string spaced = (folder_.path() / "com espaco.wav").string();
  std::filesystem::copy_file(wav_, spaced);
  // The unquoted path with a blank must still be taken as one file name. Its device is still open
  // when the test ends, and TearDown's reset removes it.
  EXPECT_EQ(Send("play " + spaced).error, MciError::None);
  EXPECT_EQ(host::media::MciOpenDevices(), 1);
}

TEST_F(MciTest, ManyDevicesAtOnceAndAFileThatDisappears) {
  UseAudio("null");
  for (int i = 1; i <= 11; ++i)
    EXPECT_EQ(Send("open \"" + wav_ + "\" alias som" + std::to_string(i)).reply, std::to_string(i));
  for (int i = 1; i <= 11; ++i) Send("play som" + std::to_string(i));
  EXPECT_EQ(Send("status som11 mode").reply, "playing");
  Send("close all");

  std::string gone = (folder_.path() / "some.wav").string();
  std::filesystem::copy_file(wav_, gone);
  ASSERT_EQ(Send("open \"" + gone + "\" alias musica").reply, "1");
  // The file is removed after open but before play, and it must still play all 1000 ms.
  std::filesystem::remove(gone);
  Send("play musica");
  WaitForEnd("musica");
  EXPECT_EQ(Send("status musica position").reply, "1000");
}

TEST_F(MciTest, AFileDeletedWhilePlayingPlaysOnToItsEnd) {
  UseAudio("null");
  std::string doomed = (folder_.path() / "apagado.wav").string();
  std::filesystem::copy_file(wav_, doomed);
  ASSERT_EQ(Send("open \"" + doomed + "\" alias musica").reply, "1");
  ASSERT_EQ(Send("play musica").error, MciError::None);
  auto start = std::chrono::steady_clock::now();
  // Waits, for up to 5 s, until the position leaves 0, so that the file is deleted while it is
  // really playing.
  while (Send("status musica position").reply == "0" &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(Send("status musica position").reply, "0");
  std::filesystem::remove(doomed);
  WaitForEnd("musica");
  EXPECT_EQ(Send("status musica mode").reply, "stopped");
  EXPECT_EQ(Send("status musica position").reply, "1000");
  // Played again from the start, it is still the open device's sound; closed, it is gone.
  EXPECT_EQ(Send("seek musica to start").error, MciError::None);
  EXPECT_EQ(Send("play musica").error, MciError::None);
  WaitForEnd("musica");
  EXPECT_EQ(Send("close musica").error, MciError::None);
  // After close, opening the deleted path again must fail with some error and leave no device.
  EXPECT_NE(Send("open \"" + doomed + "\" alias musica").error, MciError::None);
  EXPECT_EQ(host::media::MciOpenDevices(), 0);
}

TEST_F(MciTest, AnAddressThatNeverAnswersGivesUp) {
  UseAudio("null");
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port left at 0 lets the system choose a free loopback port, which getsockname then reads
  // back. The socket listens but never accepts or answers, so the request made by open gets no
  // reply.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  listen(listener, 4);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/radio.mp3";
  auto start = std::chrono::steady_clock::now();
  Answer answer = Send("open \"mpegvideo!" + url + "\" alias radio");
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  close(listener);
  EXPECT_EQ(answer.error, MciError::Internal);
  EXPECT_EQ(answer.reply, "");
  // Open must give up with Internal, with an empty reply, within 30 s, and leave no device behind.
  EXPECT_LT(waited.count(), 30);
  EXPECT_EQ(host::media::MciOpenDevices(), 0);
}

// The title is the file's own tag, in the program's text; a file without tags has none.
TEST_F(MciTest, TheTitleIsTheFilesTitleTag) {
  UseAudio("null");
  std::string tagged = (folder_.path() / "etiqueta.ogg").string();
  // The title tag is written as UTF-8, and status is expected to answer it converted to the
  // program's text encoding.
  if (!media_test::Make("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=duration=1 "
                        "-metadata 'title=T\xC3\xADtulo A\xC3\xA7\xC3\xA3o' '" +
                        tagged + "'"))
    GTEST_SKIP() << "ffmpeg is missing";
  ASSERT_EQ(Send("open \"mpegvideo!" + tagged + "\" alias comtitulo").reply, "1");
  ASSERT_EQ(Send("open \"waveaudio!" + wav_ + "\" alias semtitulo").reply, "2");
  EXPECT_EQ(Send("status comtitulo title").reply, "T\xEDtulo A\xE7\xE3o");
  Answer none = Send("status semtitulo title");
  // A WAV with no tags answers a title status with no error and an empty reply.
  EXPECT_EQ(none.error, MciError::None);
  EXPECT_EQ(none.reply, "");
}

}  // namespace
