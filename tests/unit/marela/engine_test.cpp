// The Marela engine and its driver end to end: real speech through mbrola and br4 into
// the capture device, the speed and pitch of the dispatcher's settings, the playback
// image, and failures that leave the program speaking with its own voice.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "engines/marela/marela.h"
#include "host/audio/wave_out.h"
#include "host/mbrola/mbrola.h"
#include "screen/screen.h"
#include "speech/marela_driver.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"
#include "support/mbrola_fakes.h"

namespace marela {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeMbrola;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// MARELA_DATA_DIR is set at build time. Without it the bare name is resolved against the working
// directory.
std::string DataFile(const char* name) {
#ifdef MARELA_DATA_DIR
  return std::string(MARELA_DATA_DIR) + "/" + name;
#else
  return name;
#endif
}

// The sink callbacks are free functions, so what they receive is stored in this global. SetUp
// clears it before each test.
struct Recorded {
  // Each entry is one playback image handed to the sink. fastSpeech holds each (rate, cut) pair
  // passed to SetFast, in order.
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::pair<bool, bool>> fastSpeech;
};
Recorded recorded;

void RecordImage(const uint8_t* image, size_t size) {
  recorded.images.emplace_back(image, image + size);
}
void GetFast(bool& rate, bool& cut) {
  rate = cut = true;
}
void SetFast(bool rate, bool cut) {
  recorded.fastSpeech.emplace_back(rate, cut);
}

// No process of that number is left, not even a zombie.
bool Gone(int pid) {
  // Signal 0 only checks that the process exists. A zombie still exists until it is reaped, so
  // failure here means it was reaped. pid > 0 keeps 0 and negative values, which kill treats as
  // process groups, out.
  return pid > 0 && kill(pid, 0) != 0;
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  // Any size other than 2 reads 32 bits.
  return size == 2 ? base::ReadLe16(&b[at]) : base::ReadLe32(&b[at]);
}

class MarelaEngineTest : public ::testing::Test {
 protected:
  // Shared test state, the mbrola host and the recorded calls are all reset, so each test starts
  // with no child process and an empty record.
  void SetUp() override {
    testing_support::ResetAll();
    host::mbrola::Reset();
    recorded = {};
  }
  void TearDown() override {
    // The engine is reset before the host, so the host reset comes after the engine's child has
    // been stopped.
    MarelaReset();
    host::mbrola::Reset();
  }
  void RequireReal() {
    if (!testing_support::RealMbrolaPresent())
      GTEST_SKIP() << "mbrola or the br4 voice is not installed (Debian: mbrola mbrola-br4)";
  }
  // The engine over the installed language files and a stand-in program.
  bool OpenWithFake(FakeMbrola kind) {
    // The program is a fake written into the temp folder. The voice is a fixed byte string, while
    // the language files are the installed ones.
    host::mbrola::SetProgram(testing_support::WriteFakeMbrola(temp_, kind));
    std::string voice("MBROLA2.069", 11);
    voice += std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3E\x46\x01", 16);
    voice += std::string("_\0_\0\x10\x00\x01\x01", 8);
    MarelaSink sink;
    sink.playImage = RecordImage;
    sink.getFastSpeech = GetFast;
    sink.setFastSpeech = SetFast;
    MarelaSetSink(sink);
    // MarelaOpen takes its files in this order: voice, .nrl, .exc, .dfn, .pro, .abr.
    return MarelaOpen(temp_.Write("voz", voice), DataFile("portug.nrl"), DataFile("portug.exc"),
                      DataFile("portug.dfn"), DataFile("portug.pro"), DataFile("portug.abr"));
  }
  TempFolder temp_;
};

TEST_F(MarelaEngineTest, SpeaksASentenceThroughTheRealVoice) {
  RequireReal();
  ScopedEnv trace("ORVALO_TRACE", (temp_.path() / "trace").string());
  ScopedEnv audio("ORVALO_AUDIO", "capture");
  // ResetAll runs again here, after ORVALO_TRACE and ORVALO_AUDIO are set.
  testing_support::ResetAll();
  ASSERT_TRUE(speech::SynthOpen(0, 3, 0, "", speech::kSynthMarela));
  speech::SoundSetExternalActive(true);
  speech::Speak("Bom dia! O arquivo tem 1.500 m\xFAsicas, Sr. Silva.");
  speech::SpeechWaitPending();
  std::vector<int16_t> samples;
  for (const host::audio::CapturedBuffer& buffer : host::audio::Captured()) {
    ASSERT_EQ(buffer.format.sampleRate, 16000u);
    ASSERT_EQ(buffer.format.bitsPerSample, 16);
    ASSERT_EQ(buffer.format.channels, 1);
    for (size_t i = 0; i + 1 < buffer.data.size(); i += 2)
      samples.push_back(static_cast<int16_t>(base::ReadLe16(&buffer.data[i])));
  }
  // Several seconds of sound, loud enough to be speech.
  EXPECT_GT(samples.size(), 16000u * 3);
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  EXPECT_GT(std::sqrt(sum / static_cast<double>(samples.size())), 500.0);
  speech::SynthClose();
  // Closing the synthesizer must leave no child process.
  EXPECT_EQ(host::mbrola::ChildPid(), 0);

  std::ifstream in(temp_.path() / "trace");
  std::stringstream text;
  text << in.rdbuf();
  // The trace must hold the spoken text and an image line giving 16000 Hz, 16 bits, 1 channel.
  EXPECT_NE(text.str().find("synth 3 Bom dia! O arquivo"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("image 16000 16 1 "), std::string::npos) << text.str();
}

TEST_F(MarelaEngineTest, TheDriverTurnsSpeedAndPitchIntoFactors) {
  RequireReal();
  struct Case {
    int speed, pitch;
    const char* firstLine;  // the opening pause, with the level pitch (230 Hz) scaled
    const char* k;          // k of casa: 100 ms in portug.pro, scaled
  };
  // The k durations fit 100 * (0.8 - speed / 15): speed 3 gives 60, 0 gives 80, 6 gives 40 and -30
  // gives 280. Pitch 11 doubles the 230 Hz point to 460. With the negative pitches tried here, the
  // opening pause line carries no pitch point at all.
  const Case cases[] = {{3, 0, "_ 10 50 230", "k 60"},
                        {0, 0, "_ 10 50 230", "k 80"},
                        {3, 11, "_ 10 50 460", "k 60"},
                        {6, -11, "_ 10", "k 40"},
                        {-30, -20, "_ 10", "k 280"}};
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.speed, c.pitch); },
      [&](const Case& c) {
        ASSERT_TRUE(speech::MarelaDriverOpen(0, c.speed, c.pitch));
        std::vector<std::string> lines = MarelaLines("casa");
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.firstLine);
        auto k = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.rfind("k ", 0) == 0; });
        ASSERT_NE(k, lines.end());
        // Only the name and duration are compared: the line is cut at the first space after
        // position 2.
        EXPECT_EQ(k->substr(0, k->find(' ', 2)), c.k);
        speech::MarelaDriverClose();
      });
}

TEST_F(MarelaEngineTest, ShortSoundIsPaddedAndFastSpeechIsOffDuringAnUtterance) {
  ASSERT_TRUE(OpenWithFake(FakeMbrola::Quiet));
  EXPECT_TRUE(MarelaSpeak("a"));
  ASSERT_EQ(recorded.images.size(), 1u);
  const std::vector<uint8_t>& image = recorded.images[0];
  // The image is a 44-byte RIFF header plus 256 data bytes. The header fields are: RIFF size 256 +
  // 36, format 1, 16000 Hz, byte rate 16000 * 2 = 32000, block align 2, 16 bits, data size 256.
  ASSERT_EQ(image.size(), 44u + 256u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  EXPECT_EQ(Le(image, 4, 4), 256u + 36u);
  EXPECT_EQ(Le(image, 22, 2), 1u);
  EXPECT_EQ(Le(image, 24, 4), 16000u);
  EXPECT_EQ(Le(image, 28, 4), 32000u);
  EXPECT_EQ(Le(image, 32, 2), 2u);
  EXPECT_EQ(Le(image, 34, 2), 16u);
  EXPECT_EQ(Le(image, 40, 4), 256u);
  EXPECT_EQ(image.back(), 0);  // the padding is silence
  // Fast speech is turned off for the utterance, then set back to what GetFast reported.
  EXPECT_EQ(recorded.fastSpeech,
            (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}}));
  // An empty text is done at once.
  EXPECT_TRUE(MarelaSpeak("  \t "));
  EXPECT_EQ(recorded.images.size(), 1u);
}

TEST_F(MarelaEngineTest, AHundredKilobyteTextEnds) {
  ASSERT_TRUE(OpenWithFake(FakeMbrola::Quiet));
  std::string text;
  // The repeated sentence mixes an abbreviation, numbers, a dash and punctuation, and runs past
  // 100,000 bytes.
  while (text.size() < 100000)
    text += "O Sr. Silva comprou 1.234,56 reais em cpf 007 - \xE0 vista; ok? ";
  EXPECT_TRUE(MarelaSpeak(text));
  EXPECT_FALSE(recorded.images.empty());
}

TEST_F(MarelaEngineTest, LongTextsAreCutIntoImagesOfAtMost64000Bytes) {
  RequireReal();
  MarelaSink sink;
  sink.playImage = RecordImage;
  MarelaSetSink(sink);
  ASSERT_TRUE(MarelaOpen(testing_support::RealVoice(), DataFile("portug.nrl"),
                         DataFile("portug.exc"), DataFile("portug.dfn"), DataFile("portug.pro"),
                         DataFile("portug.abr")));
  std::string text;
  for (int i = 0; i < 40; ++i) text += "uma longa frase sem pausa nenhuma ";
  EXPECT_TRUE(MarelaSpeak(text));
  ASSERT_GT(recorded.images.size(), 2u);
  size_t largest = 0;
  for (const std::vector<uint8_t>& image : recorded.images) {
    // Each image is at most 64,000 data bytes plus the header, and its data-size field matches the
    // real length.
    EXPECT_LE(image.size(), 44u + 64000u);
    EXPECT_EQ(Le(image, 40, 4), image.size() - 44);
    largest = std::max(largest, image.size() - 44);
  }
  // A read that would overfill the image plays what it holds first.
  EXPECT_GT(largest, 32000u);
}

TEST_F(MarelaEngineTest, AFailingProgramFailsTheUtteranceWithoutHanging) {
  // The 500 ms answer timeout keeps the NeverAnswers case short.
  host::mbrola::SetAnswerTimeoutMs(500);
  ASSERT_TRUE(OpenWithFake(FakeMbrola::DiesMidway));
  EXPECT_FALSE(MarelaSpeak("a casa amarela"));
  // After the program dies, the next utterance fails as well.
  EXPECT_FALSE(MarelaSpeak("outra casa"));
  MarelaClose();
  EXPECT_EQ(host::mbrola::ChildPid(), 0);
  ASSERT_TRUE(OpenWithFake(FakeMbrola::NeverAnswers));
  EXPECT_FALSE(MarelaSpeak("nada mais"));
  MarelaClose();
  EXPECT_EQ(host::mbrola::ChildPid(), 0);
}

TEST_F(MarelaEngineTest, FaultyLanguageFilesFailTheOpen) {
  const std::string good[] = {DataFile("portug.nrl"), DataFile("portug.exc"),
                              DataFile("portug.dfn"), DataFile("portug.pro"),
                              DataFile("portug.abr")};
  std::vector<std::string> messages;
  for (int missing = 0; missing < 5; ++missing) {
    std::string files[5];
    for (int i = 0; i < 5; ++i) files[i] = i == missing ? temp_.path().string() + "/nada" : good[i];
    host::mbrola::SetProgram(testing_support::WriteFakeMbrola(temp_, FakeMbrola::Quiet));
    // The explicit length 35 (11 + 16 + 8, the same bytes as in OpenWithFake) is needed. The
    // string holds NUL bytes, and a plain const char* would be cut at the first one.
    EXPECT_FALSE(MarelaOpen(temp_.Write("voz", std::string("MBROLA2.069\x01\x00\x00\x00\x00\x00"
                                                           "\x00\x00\x00\x00\x00\x00\x80\x3E\x46"
                                                           "\x01_\0_\0\x10\x00\x01\x01",
                                                           35)),
                            files[0], files[1], files[2], files[3], files[4]))
        << missing;
    EXPECT_FALSE(MarelaIsOpen());
    // Whichever language file is missing, a failed open leaves no child process behind.
    EXPECT_EQ(host::mbrola::ChildPid(), 0) << missing;
  }
}

// Marela's own default speed ([MARELATTS] VELOCIDADE, 5 in the installed file) holds
// while the shared [SERVFALA] VELOCIDADE is not set; k of casa lasts 100 ms in portug.pro.
TEST_F(MarelaEngineTest, MarelaKeepsItsOwnDefaultSpeed) {
  RequireReal();
  struct Case {
    const char* settings;
    const char* k;
  };
  const Case cases[] = {
      {"", "k 46"},                                                       // 0.8 - 5/15
      {"[MARELATTS]\nVELOCIDADE=7\n", "k 33"},                            // 0.8 - 7/15
      {"[SERVFALA]\nVELOCIDADE=0\n[MARELATTS]\nVELOCIDADE=7\n", "k 80"},  // the shared one
  };
  testing_support::ForEachCase(cases, &Case::settings, [&](const Case& c) {
    // The settings file goes under the folder that XDG_CONFIG_HOME points to below. SpeechStart
    // runs after ResetAll, with that variable in place.
    temp_.Write("Orvalo/Orvalo.ini",
                std::string("[TRADUTOR]\nSAPI=Sim\n") + c.settings + "[SERVFALA]\nTIPOSAPI=3\n");
    ScopedEnv xdg("XDG_CONFIG_HOME", temp_.path().string());
    testing_support::ResetAll();
    speech::SpeechStart(0, "");
    ASSERT_TRUE(MarelaIsOpen());
    std::vector<std::string> lines = MarelaLines("casa");
    auto k = std::find_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("k ", 0) == 0; });
    ASSERT_NE(k, lines.end());
    EXPECT_EQ(k->substr(0, k->find(' ', 2)), c.k);
    speech::SynthClose();
  });
}

TEST_F(MarelaEngineTest, AFailedOpenLeavesTheBuiltInVoice) {
  struct Case {
    std::string settings;
    const char* screenText;
  };
  std::string folder = temp_.path().string() + "/marela";
  // This portug.pro has only empty sections. The other four language files are copied as
  // installed.
  temp_.Write("marela/portug.pro", "[DURA\xC7\xC3O]\r\n[CHAVES]\r\n");
  for (const char* name : {"portug.nrl", "portug.exc", "portug.abr", "portug.dfn"}) {
    std::ifstream in(DataFile(name), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    temp_.Write(std::string("marela/") + name, content.str());
  }
  const Case cases[] = {
      {"MBROLA_DB=" + temp_.Write("naovoz", std::string(3000, 'x')), ""},
      {"DIR=" + folder,
       "Pros\xF3"
       "dia: especifica\xE7\xF5"
       "es ausentes"},
  };
  testing_support::ForEachCase(cases, &Case::settings, [&](const Case& c) {
    // Only the case that expects screen text needs the real program. Without it, that case is
    // skipped by returning early.
    if (c.screenText[0] != '\0' && !testing_support::RealMbrolaPresent()) return;
    temp_.Write("Orvalo/Orvalo.ini",
                "[TRADUTOR]\nSAPI=Sim\n[SERVFALA]\nTIPOSAPI=3\n[MARELATTS]\n" + c.settings + "\n");
    ScopedEnv xdg("XDG_CONFIG_HOME", temp_.path().string());
    testing_support::ResetAll();
    speech::SpeechStart(0, "");
    // After a failed open, external sound stays off, the engine is closed and no child is running.
    EXPECT_FALSE(speech::SoundExternalActive());
    EXPECT_FALSE(MarelaIsOpen());
    EXPECT_EQ(host::mbrola::ChildPid(), 0);
    bool shown = c.screenText[0] == '\0';
    for (const std::string& row : testing_support::ScreenRows())
      shown = shown || row.find(c.screenText) != std::string::npos;
    EXPECT_TRUE(shown) << c.screenText;
    speech::SpeechShutdown();
  });
}

TEST_F(MarelaEngineTest, AKeyStopsTheDriver) {
  RequireReal();
  ASSERT_TRUE(speech::SynthOpen(0, 3, 0, "", speech::kSynthMarela));
  speech::SoundSetExternalActive(true);
  // The paced device keeps the sentence playing long enough for the key to arrive mid-utterance.
  host::audio::SetDeviceSwitches({.paced = true});
  speech::SynthSpeak("Uma frase um pouco mais comprida para ainda estar tocando.");
  EXPECT_TRUE(speech::MarelaDriverBusy());
  screen::KeyQueuePush('x');
  // A queued key ends both the driver and WAV playback.
  EXPECT_FALSE(speech::MarelaDriverBusy());
  EXPECT_FALSE(speech::WavBusy());
  // The key is read so that it does not stay in the queue.
  screen::KeyRead();
  speech::SynthClose();
  EXPECT_EQ(host::mbrola::ChildPid(), 0);
}

// Samples captured so far, 16-bit mono.
std::vector<int16_t> CapturedSamples() {
  std::vector<int16_t> samples;
  for (const host::audio::CapturedBuffer& buffer : host::audio::Captured())
    for (size_t i = 0; i + 1 < buffer.data.size(); i += 2)
      samples.push_back(static_cast<int16_t>(buffer.data[i] | buffer.data[i + 1] << 8));
  return samples;
}

TEST_F(MarelaEngineTest, MbrolaKilledInTheMiddleOfAnUtteranceNeitherHangsNorSilencesTheNext) {
  RequireReal();
  ScopedEnv audio("ORVALO_AUDIO", "capture");
  testing_support::ResetAll();
  ASSERT_TRUE(speech::SynthOpen(0, 3, 0, "", speech::kSynthMarela));
  speech::SoundSetExternalActive(true);
  host::audio::SetDeviceSwitches({.paced = true});
  std::string text;
  for (int i = 0; i < 2; ++i) text += "Uma frase comprida para que a voz fale por muito tempo. ";
  speech::SynthSpeak(text);
  ASSERT_TRUE(speech::MarelaDriverBusy());
  int first = host::mbrola::ChildPid();
  ASSERT_GT(first, 0);
  // The program is killed once its first sound has come.
  auto start = std::chrono::steady_clock::now();
  // The program is only killed after some sound has been captured, waiting at most 10 seconds for
  // it.
  while (CapturedSamples().empty() && std::chrono::steady_clock::now() - start < 10s)
    screen::PauseMs(5);
  ASSERT_FALSE(CapturedSamples().empty());
  ASSERT_EQ(kill(first, SIGKILL), 0);
  // The utterance ends (restarted once, or cut short): no hang.
  start = std::chrono::steady_clock::now();
  // Busy is polled for up to 60 seconds, so a hang fails the test instead of blocking it.
  while (speech::MarelaDriverBusy() && std::chrono::steady_clock::now() - start < 60s)
    screen::PauseMs(10);
  EXPECT_FALSE(speech::MarelaDriverBusy());
  speech::SpeechWaitPending();

  // The next utterance is heard from a new program.
  host::audio::SetDeviceSwitches({});
  // The device switches go back to their defaults and the capture is emptied, so only the second
  // utterance is measured.
  host::audio::ClearCaptured();
  speech::SynthSpeak("Bom dia.");
  speech::SpeechWaitPending();
  std::vector<int16_t> samples = CapturedSamples();
  // More than a quarter of a second at 16 kHz, which is 4,000 samples.
  EXPECT_GT(samples.size(), 16000u / 4);
  double sum = 0;
  for (int16_t v : samples) sum += static_cast<double>(v) * v;
  // max(..., 1) avoids dividing by zero when nothing was captured.
  EXPECT_GT(std::sqrt(sum / static_cast<double>(std::max<size_t>(samples.size(), 1))), 300.0);
  int second = host::mbrola::ChildPid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  // The killed program must have been reaped, and a new program with a different pid must have
  // spoken.
  EXPECT_TRUE(Gone(first));  // reaped, not left a zombie
  speech::SynthClose();
  EXPECT_EQ(host::mbrola::ChildPid(), 0);
}

}  // namespace
}  // namespace marela
