// The voice as built: our rules and exceptions through the engine, and every unit that
// ordinary Portuguese asks for found in the generated database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "engines/diphone/diphone.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace {

class VoiceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    ASSERT_EQ(diphone::DiphoneOpen(VOICE_LETRAS_DIR, VOICE_DIFONES_DIR), diphone::kOpenReady);
  }
  void TearDown() override { diphone::DiphoneClose(); }
};

struct Case {
  const char* word;  // UTF-8
  const char* phonetic;
};

TEST_F(VoiceDataTest, RulesAndExceptionsGiveBrazilianPronunciation) {
  const Case cases[] = {
      {"casa", "[ k/A/ z/a^]"},         // s between vowels, final a
      {"cidade", "[ s/i/ d/A/ dj/i]"},  // c before i, d before i, final e
      {"chave", "[ x/A/ v/i]"},         // ch
      {"filho", "[ f/I/ lh/u]"},        // lh, final o, stress on the first of two syllables
      {"ninho", "[ n/I/ nh/u]"},        // nh
      {"carro", "[ k/A/ rr/u]"},        // rr
      {"rato", "[ rr/A/ t/u]"},         // initial r
      {"honra", "[/O~/ rr/a^]"},        // silent h, r after n
      {"pedra", "[ p/E/ d/r/a^]"},      // cluster; open e from the exceptions
      {"exame", "[e^ z/A^/ m/i]"},      // initial ex before a vowel
      {"peixe", "[ p/E^/y/ x/i]"},      // x after a diphthong
      {"mesmo", "[ m/E^/z/ m/u]"},      // s before a voiced consonant
      {"pão", "[ p/A~w]"},              // nasal diphthongs
      {"mãe", "[ m/A~y]"},
      {"põe", "[ p/O~y]"},
      {"também", "[ t/a~/ b/E~y]"},  // nasal vowel before a consonant, final -ém
      {"homem", "[/O^/ m/e~y]"},
      {"leite", "[ l/E^/y/ tch/i]"},            // closed diphthong, t before final e
      {"qual", "[ kw/A/w]"},                    // qu before a, final l
      {"quente", "[ k/E~/ tch/i]"},             // qu before e
      {"guerra", "[ g/E/ rr/a^]"},              // gu before e, open e before rr
      {"papel", "[ p/a/ p/E/w]"},               // open e before final l
      {"feliz", "[ f/e^/ l/I/s]"},              // final z
      {"táxi", "[ t/A/ ks/i]"},                 // irregular x from the exceptions
      {"ele", "[E^/ l/i]"},                     // stress the automatic rule cannot find
      {"download", "[ d/a/u~/ l/O^/w/ dj/i]"},  // loan word
      {"você", "[ v/o^/ s/E^]"},                // circumflex
      {"coração", "[ k/o^/ r/a/ s/A~w]"},
      {"saída", "[ s/a/ I/ d/a^]"},  // hiatus
  };
  testing_support::ForEachCase(cases, &Case::word, [&](const Case& c) {
    EXPECT_EQ(diphone::DiphoneTranscribe(base::Utf8ToCp1252(c.word)), c.phonetic);
  });
}

TEST_F(VoiceDataTest, OrdinaryTextFindsEveryUnit) {
  const char* texts[] = {
      "Informe nome do arquivo pasta ou endereço a tocar",
      "O que você quer ouvir hoje",
      "A rápida raposa marrom pulou sobre o cão preguiçoso",
      "Não há nenhuma música na lista de reprodução",
      "Baixando o vídeo do youtube aguarde por favor",
      "Pressione qualquer tecla para continuar",
      "Muito obrigado pela atenção e até amanhã",
      "Exceção xícara exemplo trânsito psicologia ritmo pneu advogado",
  };
  for (const char* text : texts) {
    std::string phonetic = diphone::DiphoneTranscribe(base::Utf8ToCp1252(text));
    for (const diphone::DiphoneUnit& unit :
         diphone::DiphoneDryRun(phonetic, diphone::PunctSounds::AsPauses)) {
      EXPECT_NE(unit.result, diphone::DiphoneUnitResult::Noise) << text << ": " << unit.name;
      EXPECT_NE(unit.result, diphone::DiphoneUnitResult::Silent) << text << ": " << unit.name;
    }
  }
}

// Ordinary sentences said as the speech front end says a run of words, one phrase, with
// the cuts and the word gap of the default speed: every join of two units meets within
// 16/128 of full scale, and no sample comes within 3 dB of full scale.
TEST_F(VoiceDataTest, SentencesJoinWithoutStepsAndKeepHeadroom) {
  const char* texts[] = {
      "o menino comprou pão na padaria da esquina",
      "amanhã vamos viajar para a casa dos meus avós",
      "meu irmão gosta de ler livros sobre história",
      "a biblioteca fica aberta até as oito da noite",
  };
  constexpr int kHeadroomLimit = 90;  // 128 times -3 dBFS, rounded down
  diphone::DiphoneSetCuts(100, 600, 200);
  for (const char* text : texts) {
    diphone::DiphoneCollector collector;
    diphone::DiphoneSetSink(&collector);
    diphone::DiphoneSpeakPhonetic(diphone::DiphoneTranscribe(base::Utf8ToCp1252(text)),
                                  diphone::PunctSounds::AsPauses);
    diphone::DiphoneSetSink(nullptr);
    std::vector<int> samples;
    for (const std::vector<uint8_t>& image : collector.images)
      for (std::size_t i = 44; i < image.size(); ++i) samples.push_back(int(image[i]) - 128);
    std::size_t at = 0, joins = 0;
    std::string previous;
    for (const diphone::DiphoneUnit& unit : collector.units) {
      if (unit.bytes <= 0) continue;
      const bool sounding = unit.result == diphone::DiphoneUnitResult::Found;
      if (sounding && !previous.empty()) {
        ASSERT_LT(at, samples.size());
        EXPECT_LT(std::abs(samples[at] - samples[at - 1]), 16)
            << text << ": " << previous << "+" << unit.name;
        ++joins;
      }
      previous = sounding ? unit.name : "";
      at += static_cast<std::size_t>(unit.bytes);
    }
    EXPECT_EQ(at, samples.size()) << text;
    EXPECT_GT(joins, 10u) << text;
    for (int v : samples) ASSERT_LE(std::abs(v), kHeadroomLimit) << text;
  }
}

// Reads a recording and checks the one format every player of them expects: a 44-byte
// header for 8-bit mono 11025 Hz sound; returns the number of samples, or -1.
long RecordingSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 44) return -1;
  auto u32 = [&](int at) {
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8 | unsigned(b[at + 2]) << 16 |
           unsigned(b[at + 3]) << 24;
  };
  bool ok = std::string(b.begin(), b.begin() + 4) == "RIFF" &&
            std::string(b.begin() + 8, b.begin() + 16) == "WAVEfmt " && u32(16) == 16 &&
            b[22] == 1 && u32(24) == 11025 && b[34] == 8 &&
            std::string(b.begin() + 36, b.begin() + 40) == "data" && u32(40) == b.size() - 44;
  return ok ? long(b.size() - 44) : -1;
}

TEST(VoiceRecordings, EveryRecordingHasAShorterFastVersionInTheSameFormat) {
  namespace fs = std::filesystem;
  const fs::path letters = VOICE_LETRAS_DIR;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(letters)) {
    if (entry.path().extension() != ".wav") continue;
    ++count;
    long normal = RecordingSamples(entry.path());
    long fast = RecordingSamples(letters / "rapido" / entry.path().filename());
    EXPECT_GT(normal, 500) << entry.path().filename();
    EXPECT_GT(fast, 0) << entry.path().filename();
    EXPECT_LT(fast, normal) << entry.path().filename();
  }
  EXPECT_GT(count, 300);
}

}  // namespace
