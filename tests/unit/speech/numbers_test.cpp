// Number words, times and dates spoken from recorded words.
#include "speech/numbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/number_words.h"
#include "base/wav_header.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace speech {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Most names are "_" plus the first seven letters of the word, with accented letters written
// plain. "dezessete" does not follow that cut, and "milhão" is short enough to keep whole.
TEST(NumbersTest, WordFileNames) {
  struct Case {
    const char* word;
    const char* name;
  };
  const Case cases[] = {
      {"quatorze", "_quatorz"},
      {"dezesseis", "_dezesse"},
      {"dezessete", "_dezeset"},
      {"dezenove", "_dezenov"},
      {"milh\xF5"
       "es",
       "_milhoes"},
      {"trilh\xF5"
       "es",
       "_trilhoe"},
      {"milh\xE3o", "_milhao"},
      {"um", "_um"},
      // The number words' accents are left out of the names.
      {"tr\xEAs", "_tres"},
      {"cinq\xFC"
       "enta",
       "_cinquen"},
  };
  testing_support::ForEachCase(cases, &Case::word,
                               [&](const Case& c) { EXPECT_EQ(WordFileName(c.word), c.name); });
}

// Runs f with a letters folder holding recordings of the given names, and returns the
// trace lines it wrote.
class SpokenWordsTest : public ::testing::Test {
 protected:
  // Both variables are set before anything reads them. The ini points the letters and diphone
  // folders into the temporary folder, and the trace goes to a file there.
  void SetUp() override {
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
    trace_ = std::make_unique<ScopedEnv>("ORVALO_TRACE", (temp_.path() / "trace").string());
    temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\nDIRLETRAS=" + (temp_.path() / "letras").string() +
                                         "\nDIRDIFONES=" + (temp_.path() / "difones").string() +
                                         "\n");
    // An empty voice: the engine opens, and only recorded words sound.
    for (const char* file : {"regras.rgr", "portug.exc", "DIFONES2.IND", "DIFONES2.DIF"})
      temp_.Write(std::string("difones/") + file, "");
    // The letters folder starts empty, so each test decides which words have recordings.
    std::filesystem::create_directories(temp_.path() / "letras");
    testing_support::ResetAll();
    // Starting speech after ResetAll makes the engine read this fixture's ini.
    SpeechStart(0, "");
  }

  // Writes an 8-bit mono 11025 Hz WAV whose samples are all 128. Only its length matters, and that
  // length shows up in the traced image line.
  void Recording(const std::string& name, size_t samples) {
    std::vector<uint8_t> image = base::WavMakeHeader(static_cast<uint32_t>(samples), 11025, 1, 8);
    image.resize(44 + samples, 128);
    temp_.Write("letras/" + name + ".wav",
                std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  }

  std::string Trace() {
    std::ifstream in(temp_.path() / "trace");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder temp_;
  // Held by pointer so that they are set in SetUp, after temp_ exists; being declared after temp_,
  // they are also destroyed before it.
  std::unique_ptr<ScopedEnv> xdg_, trace_;
};

// 21 is spoken as "vinte e um" and, for the feminine, "vinte e uma". Three 1000-sample recordings
// join into one 3000-sample image per call.
TEST_F(SpokenWordsTest, WordsJoinIntoOneSound) {
  for (const char* name : {"_vinte", "_e", "_um", "_uma"}) Recording(name, 1000);
  SpeakWords(base::NumberWords(21), Gender::Masculine);
  SpeakWords(base::NumberWords(21), Gender::Feminine);
  EXPECT_EQ(Trace(),
            "words _vinte _e _um\nimage 11025 8 1 3000\n"
            "words _vinte _e _uma\nimage 11025 8 1 3000\n");
}

TEST_F(SpokenWordsTest, AccentedNumberWordsFindTheirRecordings) {
  for (const char* name : {"_cinquen", "_e", "_tres"}) Recording(name, 100);
  SpeakWords(base::NumberWords(53), Gender::Masculine);
  EXPECT_EQ(Trace(), "words _cinquen _e _tres\nimage 11025 8 1 300\n");
}

// "_mil" and "_e" join into 20100 samples. Adding "_cem" would make 40100, above the 30000 limit,
// so "_cem" starts a second image.
TEST_F(SpokenWordsTest, LongSoundsSplitAtThirtyThousandSamples) {
  Recording("_cem", 20000);
  Recording("_mil", 20000);
  Recording("_e", 100);
  SpeakWords("mil e cem", Gender::Masculine);
  EXPECT_EQ(Trace(),
            "words _mil _e\nimage 11025 8 1 20100\n"
            "words _cem\nimage 11025 8 1 20000\n");
}

// "_mil" has no recording, so it is left out of both the words and the image.
TEST_F(SpokenWordsTest, MissingRecordingsAreSkipped) {
  Recording("_dois", 500);
  SpeakWords("dois mil", Gender::Feminine);
  EXPECT_EQ(Trace(), "words _dois\nimage 11025 8 1 500\n");
}

TEST_F(SpokenWordsTest, HoursAndMinutes) {
  for (const char* name : {"_um", "_uma", "_duas", "_doze", "_vinte", "_e", "_dois", "_hora",
                           "_horas", "_minuto", "_minutos"})
    Recording(name, 10);
  struct Case {
    int h, m;
    const char* trace;
  };
  // Hours use the feminine words (uma, duas) and minutes the masculine (um, dois). One takes the
  // singular "_hora" or "_minuto", and a minute of 0 says nothing about minutes.
  const Case cases[] = {
      {1, 1, "words _uma|wav _hora.wav|words _um|wav _minuto.wav|"},
      {2, 0, "words _duas|wav _horas.wav|"},
      {12, 0, "words _doze|wav _horas.wav|"},
      {22, 2, "words _vinte _e _duas|wav _horas.wav|words _dois|wav _minutos.wav|"},
  };
  auto time = [](const Case& c) { return std::to_string(c.h) + ":" + std::to_string(c.m); };
  testing_support::ForEachCase(cases, time, [&](const Case& c) {
    testing_support::ResetAll();
    SpeechStart(0, "");
    SpeakHoursMinutes(c.h, c.m);
    std::string compact;
    // The image lines are dropped and the rest joined with "|", so only the order of words and
    // files is compared.
    std::istringstream lines(Trace());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("image", 0) != 0) compact += line + "|";
    EXPECT_EQ(compact, c.trace);
  });
}

TEST_F(SpokenWordsTest, Dates) {
  for (const char* name :
       {"_dois", "_mil", "_vinte", "_e", "_quatro", "_noventa", "_nove", "_trinta", "_um", "_Sexta",
        "_Sabado", "_primeir", "_de", "_Marco", "_Janeiro", "_Dezembr"})
    Recording(name, 10);
  struct Case {
    int d, m, y;
    const char* trace;
  };
  // The weekday comes first, and day 1 is said with "_primeir". In 2024 the year is spoken as
  // "dois mil", then a separate "_e" file, then "vinte e quatro"; 2000 has no such tail.
  const Case cases[] = {
      {1, 3, 2024,
       "wav _Sexta.wav|wav _primeir.wav|wav _de.wav|wav _Marco.wav|wav _de.wav|"
       "words _dois _mil|wav _e.wav|words _vinte _e _quatro|"},
      {1, 1, 2000,
       "wav _Sabado.wav|wav _primeir.wav|wav _de.wav|wav _Janeiro.wav|wav _de.wav|"
       "words _dois _mil|"},
      {31, 12, 1999,
       "wav _Sexta.wav|words _trinta _e _um|wav _de.wav|wav _Dezembr.wav|wav _de.wav|"
       "words _noventa _e _nove|"},
  };
  auto date = [](const Case& c) {
    return std::to_string(c.d) + "/" + std::to_string(c.m) + "/" + std::to_string(c.y);
  };
  testing_support::ForEachCase(cases, date, [&](const Case& c) {
    testing_support::ResetAll();
    SpeechStart(0, "");
    SpeakDate(c.d, c.m, c.y);
    std::string compact;
    std::istringstream lines(Trace());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("image", 0) != 0) compact += line + "|";
    EXPECT_EQ(compact, c.trace);
  });
}

}  // namespace
}  // namespace speech
