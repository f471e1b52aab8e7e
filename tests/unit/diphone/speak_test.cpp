// Sound assembly: tokens, decomposition, fallbacks, cuts, pauses, recordings, images,
// and opening the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "base/wav_header.h"
#include "engines/diphone/diphone.h"
#include "speech/speech.h"
#include "support/cases.h"
#include "support/diphone_files.h"
#include "support/fixture.h"

namespace diphone {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

struct UnitEntry {
  std::string name;
  uint32_t length;
  // Where the index says the samples are; by default samples of its own are written.
  uint32_t offset = UINT32_MAX;
};

using testing_support::IndexRecord;
using testing_support::LittleEndian;

std::string Le(uint32_t value, int bytes) {
  return LittleEndian(value, bytes);
}

std::string Record(const std::string& name, uint32_t length, uint32_t offset, int nameLength = -1) {
  return IndexRecord(name, length, offset, nameLength);
}

std::string Wav(const std::string& samples, const std::string& extraChunk = "",
                const char* dataName = "data", int64_t dataSize = -1) {
  return testing_support::Wav8BitMono(samples, extraChunk, dataName, dataSize);
}

class SpeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    temp_.Write("letras/.keep", "");
  }

  std::string Letters() const { return temp_.path().string() + "/letras"; }
  std::string Diphones() const { return temp_.path().string() + "/difones"; }

  // Writes the database (sorted as the index must be) with unit i's samples all i + 1,
  // and empty rule and exception files.
  void WriteDatabase(std::vector<UnitEntry> units, const std::string& indexTail = "") {
    std::sort(units.begin(), units.end(),
              [](const UnitEntry& a, const UnitEntry& b) { return a.name < b.name; });
    std::string index, data;
    for (size_t i = 0; i < units.size(); ++i) {
      uint32_t offset = units[i].offset == UINT32_MAX ? data.size() : units[i].offset;
      index += Record(units[i].name, units[i].length, offset);
      if (units[i].offset == UINT32_MAX)
        data += std::string(units[i].length, static_cast<char>(i + 1));
    }
    temp_.Write("difones/DIFONES2.IND", index + indexTail);
    temp_.Write("difones/DIFONES2.DIF", data);
    temp_.Write("difones/regras.rgr", "");
    temp_.Write("difones/portug.exc", "");
  }

  void Open(const std::vector<UnitEntry>& units) {
    WriteDatabase(units);
    ASSERT_EQ(DiphoneOpen(Letters(), Diphones()), kOpenReady);
  }

  // The units of a dry run, one "NAME RESULT BYTES" per entry, joined with ", ".
  static std::string Dry(std::string_view phonetic,
                         PunctSounds punctuation = PunctSounds::AsPauses) {
    std::string text = DiphoneUnitsText(DiphoneDryRun(phonetic, punctuation));
    std::replace(text.begin(), text.end(), '\n', ',');
    if (!text.empty()) text.pop_back();
    size_t at = 0;
    while ((at = text.find(',', at)) != std::string::npos) text.insert(++at, " ");
    return text;
  }

  TempFolder temp_;
};

struct DryCase {
  std::string_view phonetic;
  std::string_view units;
};

const std::vector<UnitEntry> kUnits = {
    {"$KA", 1000},   {"$KAZ", 1000},   {"$A", 500},     {"$ZA", 800},    {"$RR", 600},
    {"$S", 400},     {"$T", 300},      {"$RA", 700},    {"$NHA", 900},   {"$TCHA", 900},
    {"$AW", 500},    {"$PACIRC", 700}, {"$AWTIL", 600}, {"$ECIRC", 500}, {"$KE", 800},
    {"$ACIRC", 700}, {"$NN", 500},     {"$KAKA", 1200},
};

TEST_F(SpeakTest, TokensDecompositionAndFallbacks) {
  Open(kUnits);
  temp_.Write("letras/_120.wav", Wav(std::string(250, '\x80')));
  const DryCase cases[] = {
      {"[ka]", "$KA found 600"},
      {"[kA]", "$KA found 1000"},  // a stressed segment plays whole
      {"[ka/za]", "$KAZA fallback 0, $KAZ found 540, $A found 500"},
      {"[ke/za]", "$KEZA fallback 0, $KEZ silent 0, $A found 500"},
      {"[ka][ka]", "$KA found 600, pause 100, $KA found 600"},
      {"[ /_x]", "_120 found 250"},
      {"[ /_.]", "pause 8000"},
      {"[ /_,]", "pause 4000"},
      {"[ /_;]", "pause 6000"},
      {"[ /_:]", "pause 8000"},
      {"[ /_y]", "_121 silent 0"},
      {"[ /_\x05]", "_5 noise 300"},
      {"[a|]", "_84 silent 0"},  // "|" is the token _TRACO, the recording of T
      {"[tra]", "$T found 300, $RA found 300"},
      {"[nha]", "$NHA found 500"},
      {"[tcha]", "$TCHA found 500"},
      {"[karr]", "$KA found 600, $RR found 200"},
      {"[kas]", "$KA found 600, $S found 400"},
      {"[kaw]", "$KA found 360, $AW found 100"},
      {"[pa~w]", "$PACIRC found 180, $AWTIL found 200"},
      {"[as]", "$A found 350, $S found 400"},
      {"[ew]", "$EW fallback 0, $E noise 300, $W noise 300"},  // a final w splits like a vowel
      {"[eW]", "$EW silent 0"},
      {"[k]", "$K noise 300"},
      {"[ke^]", "$KECIRC fallback 0, $K noise 300, $ECIRC found 100"},
      {"[kE^]", "$KECIRC fallback 0, $K noise 300, $ECIRC found 500"},
      {"[ka~]",
       "$KATIL fallback 0, $KACIRC fallback 0, $K noise 300, $ACIRC found 630, $NN found 90"},
      {"[kA/ka][ka]", "$KAKA found 1200, pause 100, $KA found 600"},
      {"[kA ka]", "$KA found 1000, $KA found 600"},  // after the stressed segment: cut again
      {"[kaka/ka]", "$KAKAKA fallback 0, $KAKAK silent 0, $A found 500"},
      // Nine letters: "/" ends the token, which is then split before its last consonant.
      {"[kakakakak/a]",
       "$KAKAKAKA fallback 0, $KAKAKAK silent 0, $A found 500, $K noise 300, pause 100, "
       "$A found 500"},
      {"", ""},
      {"[]", ""},
      {"]]]", "pause 100, pause 100"},
  };
  testing_support::ForEachCase(cases, &DryCase::phonetic,
                               [&](const DryCase& c) { EXPECT_EQ(Dry(c.phonetic), c.units); });
}

TEST_F(SpeakTest, PunctuationSoundsKept) {
  Open(kUnits);
  EXPECT_EQ(Dry("[ /_.]", PunctSounds::Kept), "_46 silent 0");
}

TEST_F(SpeakTest, Cuts) {
  Open(kUnits);
  struct CutCase {
    int32_t cut, minKeep;
    std::string_view phonetic;
    std::string_view units;
  };
  const CutCase cases[] = {
      {400, 0, "[ka]", "$KA found 600"},
      {400, 700, "[ka]", "$KA found 700"},
      {1200, 0, "[ka]", "$KA found 0"},
      {1200, 500, "[ka]", "$KA found 500"},  // at least SOBRAFON is kept
      {1200, 5000, "[ka]", "$KA found 1000"},
      {1200, 0, "[kA]", "$KA found 1000"},
      {1200, 0, "[t]", "$T found 300"},     // names of two characters are never cut
      {-500, 0, "[ka]", "$KA found 1000"},  // never more than the unit itself
  };
  auto label = [](const CutCase& c) {
    return std::to_string(c.cut) + " " + std::to_string(c.minKeep) + " " + std::string(c.phonetic);
  };
  testing_support::ForEachCase(cases, label, [](const CutCase& c) {
    DiphoneSetCuts(c.cut, c.minKeep, 100);
    EXPECT_EQ(Dry(c.phonetic), c.units);
  });
}

TEST_F(SpeakTest, WordGap) {
  Open(kUnits);
  DiphoneSetCuts(400, 0, 150);
  EXPECT_EQ(Dry("[ka][ka]"), "$KA found 600, pause 100, $KA found 600");
  DiphoneSetCuts(400, 0, 0);
  EXPECT_EQ(Dry("[ka][ka]"), "$KA found 600, $KA found 600");
}

TEST_F(SpeakTest, Recordings) {
  Open(kUnits);
  const std::string list = "LIST" + Le(4, 4) + "INFO";
  temp_.Write("letras/_97.wav", Wav(std::string(100, 'a'), list, "DATA"));
  temp_.Write("letras/_98.wav", "RIFX" + Wav("bbbb").substr(4));
  temp_.Write("letras/_99.wav", Wav(""));
  temp_.Write("letras/_100.wav", Wav(std::string(10, 'd'), "", "data", 5000));
  temp_.Write("letras/_101.wav", Wav(std::string(70000, 'e')));
  temp_.Write("letras/_102.wav", Wav("ff").substr(0, 30));
  const DryCase cases[] = {
      {"[ /_a]", "_97 found 100"},  // chunk names in any case, other chunks skipped
      {"[ /_b]", "_98 silent 0"},     {"[ /_c]", "_99 silent 0"},
      {"[ /_d]", "_100 found 10"},     // the data ends before its size says
      {"[ /_e]", "_101 found 63956"},  // cut to fit the image
      {"[ /_f]", "_102 silent 0"},
  };
  testing_support::ForEachCase(cases, &DryCase::phonetic,
                               [&](const DryCase& c) { EXPECT_EQ(Dry(c.phonetic), c.units); });
}

TEST_F(SpeakTest, HostileIndex) {
  WriteDatabase({{"$KA", 1000}, {"$KE", 500, 900}, {"$KI", 800, 5000}}, "trailing");
  // A name length beyond 8 reads the 8 name bytes.
  std::string index = temp_.Write("difones/DIFONES2.IND", "");
  {
    std::ofstream out(index, std::ios::binary);
    out << Record("$KA", 1000, 0) << Record("$KE", 500, 900) << Record("$KI", 800, 5000)
        << Record("$KOKOKOA", 300, 0, 200) << "junk";
  }
  temp_.Write("difones/DIFONES2.DIF", std::string(1000, 'x'));
  ASSERT_EQ(DiphoneOpen(Letters(), Diphones()), kOpenReady);
  const DryCase cases[] = {
      {"[kA]", "$KA found 1000"},
      {"[kE]", "$KE found 100"},  // runs past the data file: what is there
      {"[kI]", "$KI found 0"},    // starts past it
      {"[kOkOkOa]", "$KOKOKOA found 300"},
  };
  testing_support::ForEachCase(cases, &DryCase::phonetic,
                               [&](const DryCase& c) { EXPECT_EQ(Dry(c.phonetic), c.units); });
}

class ImageTest : public SpeakTest {
 protected:
  // Speaks into a collecting sink and returns the sample counts of the images, after
  // checking that each starts with its own header.
  std::vector<size_t> Images(std::string_view phonetic) {
    DiphoneCollector collector;
    DiphoneSetSink(&collector);
    DiphoneSpeakPhonetic(phonetic, PunctSounds::AsPauses);
    DiphoneSetSink(nullptr);
    std::vector<size_t> sizes;
    for (const std::vector<uint8_t>& image : collector.images) {
      size_t samples = image.size() - base::kWavHeaderSize;
      std::vector<uint8_t> header =
          base::WavMakeHeader(static_cast<uint32_t>(samples), 11025, 1, 8);
      EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin())) << phonetic;
      sizes.push_back(samples);
    }
    return sizes;
  }
};

TEST_F(ImageTest, LongPhrasesArePlayedInImagesOfAtMost64000Bytes) {
  Open({{"$KA", 1000}, {"$LO", 65000}});
  std::string phrase;
  for (int i = 0; i < 70; ++i) phrase += "[kA]";
  // 70 units of 1000 bytes and 69 gaps of 100: 76900 bytes.
  EXPECT_EQ(Images(phrase), (std::vector<size_t>{63800, 13100}));
  // A unit longer than the image is cut to fit; the gap before the next one goes out alone.
  EXPECT_EQ(Images("[lO][lO]"), (std::vector<size_t>{63956, 100, 63956}));
  EXPECT_EQ(Images("[ /_.]"), (std::vector<size_t>{8000}));
  EXPECT_EQ(Images(""), (std::vector<size_t>{}));
}

TEST_F(ImageTest, TheSinkIsAskedToDrainWhenTheImageFillsMidPhrase) {
  Open({{"$KA", 1000}});
  std::string phrase;
  for (int i = 0; i < 70; ++i) phrase += "[kA]";
  DiphoneCollector collector;
  DiphoneSetSink(&collector);
  DiphoneSpeakPhonetic(phrase, PunctSounds::AsPauses);
  DiphoneSetSink(nullptr);
  EXPECT_EQ(collector.images.size(), 2u);
  EXPECT_EQ(collector.drains, 1);
  // The units reach the sink as they are served: 70 units and 69 gaps.
  EXPECT_EQ(collector.units.size(), 139u);
  EXPECT_EQ(DiphoneUnitsText({collector.units.front()}), "$KA found 1000\n");
}

// The samples of one phrase, headers left out.
std::vector<uint8_t> PhraseSamples(std::string_view phonetic) {
  DiphoneCollector collector;
  DiphoneSetSink(&collector);
  DiphoneSpeakPhonetic(phonetic, PunctSounds::AsPauses);
  DiphoneSetSink(nullptr);
  std::vector<uint8_t> samples;
  for (const std::vector<uint8_t>& image : collector.images)
    samples.insert(samples.end(), image.begin() + 44, image.end());
  return samples;
}

TEST_F(SpeakTest, AUnitPlayedShortenedFadesOutOverItsLast33Bytes) {
  // Samples are written in index order: $A's all 1, $AW's all 2, $KA's all 3.
  Open({{"$KA", 1000}, {"$A", 500}, {"$AW", 500}});
  const uint8_t ka = 3;
  struct FadeCase {
    int32_t cut;
    std::string_view phonetic;
    size_t length;
    bool fades;
  };
  const FadeCase cases[] = {
      {400, "[ka]", 600, true},       // unstressed, cut
      {0, "[ka]", 1000, false},       // nothing cut
      {400, "[kA]", 1000, false},     // stressed, whole
      {0, "[kaw]", 600 + 500, true},  // $KA at 0.6 before the diphthong
  };
  testing_support::ForEachCase(cases, &FadeCase::phonetic, [&](const FadeCase& c) {
    DiphoneSetCuts(c.cut, 0, 0);
    std::vector<uint8_t> samples = PhraseSamples(c.phonetic);
    ASSERT_GE(samples.size(), c.length);
    size_t end = c.phonetic == "[kaw]" ? 600 : c.length;
    // Untouched before the fade, falling to nearly silence at the unit's last byte.
    EXPECT_EQ(samples[end - 34], ka);
    if (c.fades) {
      EXPECT_GT(samples[end - 32], ka);
      EXPECT_GE(samples[end - 1], 127);
      for (size_t i = end - 33; i < end; ++i) EXPECT_GE(samples[i], samples[i - 1]) << i;
    } else {
      EXPECT_EQ(samples[end - 1], ka);
    }
  });
}

// Opening the voice from the configuration file is the speech front end's work; these
// tests go through it because they share this file's database writer.
class OpenTest : public SpeakTest {
 protected:
  void SetUp() override {
    SpeakTest::SetUp();
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
  }
  void WriteIni(const std::string& tradutor) {
    temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\n" + tradutor);
  }
  std::unique_ptr<ScopedEnv> xdg_;
};

TEST_F(OpenTest, Results) {
  WriteDatabase({{"$KA", 100}});
  const std::string folders = "dirLetras=" + Letters() + "\nDIRDIFONES=" + Diphones() + "\n";
  WriteIni(folders);
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenReady);
  EXPECT_EQ(DiphoneDatabaseName(), "DIFONES2");
  EXPECT_EQ(LettersFolder(), Letters() + "/");
  DiphoneClose();

  // Without a letters setting the installed letters folder is taken.
  WriteIni("DIRDIFONES=" + Diphones() + "\n");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenReady);
  EXPECT_TRUE(LettersFolder().ends_with("/share/orvalo/letras/")) << LettersFolder();
  DiphoneClose();

  WriteIni("dirLetras=" + Letters() + "/nada\nDIRDIFONES=" + Diphones() + "\n");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenDatabaseMissing);
  DiphoneClose();

  WriteIni("dirLetras=" + Letters() + "\nDIRDIFONES=" + Diphones() + "/nada\n");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenDatabaseMissing);
  DiphoneClose();

  WriteIni(folders);
  std::filesystem::remove(Diphones() + "/DIFONES2.DIF");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenDatabaseMissing);
  DiphoneClose();

  WriteDatabase({{"$KA", 100}});
  std::filesystem::remove(Diphones() + "/portug.exc");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenRulesMissing);
  DiphoneClose();

  WriteDatabase({{"$KA", 100}});
  std::filesystem::remove(Diphones() + "/regras.rgr");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenRulesMissing);
  DiphoneClose();

  // Folders in the place of files do not open.
  temp_.Write("difones/regras.rgr/.keep", "");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenRulesMissing);
  DiphoneClose();
  std::filesystem::remove(Diphones() + "/DIFONES2.IND");
  temp_.Write("difones/DIFONES2.IND/.keep", "");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenDatabaseMissing);
  DiphoneClose();
}

TEST_F(OpenTest, FoldersAreReadAsWritten) {
  WriteDatabase({{"$KA", 10}});
  temp_.Write("Orvalo/letras/.keep", "");
  temp_.Write("Orvalo/difones/.keep", "");
  // The markers that other settings use for the configuration folder mean nothing here.
  WriteIni("dirLetras=@@/letras\nDIRDIFONES=" + Diphones() + "\n");
  EXPECT_EQ(speech::SpeechOpenVoice(), kOpenDatabaseMissing);
  DiphoneClose();
  // Closing frees the rules; the exceptions stay until the program ends.
  temp_.Write("difones/portug.exc", "ka=ke\n");
  WriteIni("dirLetras=" + Letters() + "\nDIRDIFONES=" + Diphones() + "\n");
  ASSERT_EQ(speech::SpeechOpenVoice(), kOpenReady);
  DiphoneClose();
  EXPECT_EQ(DiphoneRuleCount(), 0);
  EXPECT_EQ(DiphoneExceptionCount(), 1);
  EXPECT_EQ(DiphoneTranscribe("ka"), "[ /_K/ /_E]");
  // Trailing separators are kept as they are, and opened folders serve the engine.
  WriteIni("dirLetras=" + Letters() + "/\nDIRDIFONES=" + Diphones() + "/\n");
  temp_.Write("difones/regras.rgr", "(K)=k|\n(A)=a|\n");
  temp_.Write("difones/portug.exc", "");
  ASSERT_EQ(speech::SpeechOpenVoice(), kOpenReady);
  DiphoneSetCuts(0, 0, 100);
  EXPECT_EQ(LettersFolder(), Letters() + "/");
  EXPECT_EQ(Dry(DiphoneTranscribe("ka")), "$KA found 10");
}

TEST_F(OpenTest, SpeakingWhileClosedIsHarmless) {
  EXPECT_EQ(Dry("[ka/za][ /_x]"),
            "$KAZA fallback 0, $KAZ silent 0, $A noise 300, pause 100, "
            "_120 silent 0");
}

}  // namespace
}  // namespace diphone
