// The system voices through host/voices: the documented order of the list, the pieces a
// text is cut into, and real synthesis with espeak-ng (and RHVoice when its Brazilian
// voice is installed).
#include "host/voices/voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cases.h"

namespace host::voices {
namespace {

// The pieces of a text, as Step would take them.
std::vector<std::string> Pieces(std::string_view text) {
  // Cuts the whole text by calling PieceEnd from the end of each piece, so the pieces joined back
  // give the text again. An end at or before the start would loop forever, so it is reported as a
  // test failure and the cutting stops.
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t end = PieceEnd(text, at);
    if (end <= at) {
      ADD_FAILURE() << "no progress at " << at;
      break;
    }
    pieces.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

TEST(VoicePieces, CutAtClausesAndLongRuns) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  std::string words;
  // Each word is eight bytes. A run with no clause mark is cut at the last space before 300 bytes,
  // so 37 words make 296-byte pieces and the last piece takes the 208 bytes left.
  for (int i = 0; i < 100; ++i) words += "palavra ";  // 800 bytes, no clause mark
  // A clause mark followed by a space ends a piece, and the space goes with it. No cut is made at
  // a point or comma between digits, at a final mark with only spaces after it, or in a text made
  // only of marks. A 700-byte run with no space is cut every 300 bytes.
  const Case cases[] = {
      {"Ol\xE1, mundo. Tudo bem?", {"Ol\xE1, ", "mundo. ", "Tudo bem?"}},
      {"Vale 3.14 e 2,5 reais!", {"Vale 3.14 e 2,5 reais!"}},
      {"linha um\nlinha dois", {"linha um\n", "linha dois"}},
      {"fim.   ", {"fim.   "}},
      {"7", {"7"}},
      {"...", {"..."}},
      {"a: b; c", {"a: ", "b; ", "c"}},
      {std::string(700, 'x'),
       {std::string(300, 'x'), std::string(300, 'x'), std::string(100, 'x')}},
      {words, {words.substr(0, 296), words.substr(296, 296), words.substr(592)}},
  };
  testing_support::ForEachCase(cases, &Case::text,
                               [&](const Case& c) { EXPECT_EQ(Pieces(c.text), c.pieces); });
}

// The rank the list must follow: Brazilian espeak-ng is 0, Brazilian from another engine is 1, any
// other language starting with pt is 2, and all the rest are 3.
int Group(const VoiceInfo& v) {
  if (v.language == "pt-br") return v.engine == Engine::EspeakNg ? 0 : 1;
  return v.language.starts_with("pt") ? 2 : 3;
}

TEST(VoiceList, BrazilianEspeakFirstThenPortugueseThenTheRest) {
  std::vector<VoiceInfo> voices = ListVoices();
  ASSERT_GT(voices.size(), 10u) << "espeak-ng lists its voices";
  EXPECT_EQ(voices[0].engine, Engine::EspeakNg);
  EXPECT_EQ(voices[0].language, "pt-br");
  EXPECT_EQ(voices[0].name, "Portuguese (Brazil)");
  // Only neighbours are compared. Within a rank they go by engine, then by name in ranks 0 to 2
  // and by id in rank 3.
  for (size_t i = 1; i < voices.size(); ++i) {
    const VoiceInfo& a = voices[i - 1];
    const VoiceInfo& b = voices[i];
    ASSERT_LE(Group(a), Group(b)) << a.name << " / " << b.name;
    if (Group(a) == Group(b)) {
      ASSERT_LE(a.engine, b.engine) << a.name << " / " << b.name;
      if (a.engine == b.engine) {
        if (Group(a) < 3)
          EXPECT_LE(a.name, b.name);
        else
          EXPECT_LE(a.id, b.id);
      }
    }
  }
  // The same list every time: VOZ counts in it.
  std::vector<VoiceInfo> again = ListVoices();
  ASSERT_EQ(again.size(), voices.size());
  for (size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(again[i].id, voices[i].id);
}

// Runs a text to its end and counts the samples. Once the count reaches stopAfter the sink answers
// false and the voice stops; a stopAfter of 0 never stops it.
size_t Synthesize(Voice& voice, std::string_view text, size_t stopAfter = 0) {
  size_t samples = 0;
  voice.Start(text);
  while (voice.Pending()) {
    voice.Step([&](const int16_t*, size_t count) {
      samples += count;
      return stopAfter == 0 || samples < stopAfter;
    });
  }
  return samples;
}

TEST(EspeakVoice, MakesSoundAtItsRateAndStopsWhenTheSinkSaysSo) {
  std::vector<VoiceInfo> voices = ListVoices();
  ASSERT_FALSE(voices.empty());
  std::unique_ptr<Voice> voice = OpenVoice(voices[0], {});
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->SampleRate(), 22050);
  size_t seven = Synthesize(*voice, "7.");
  // At 22050 samples a second, the sound for "7." must last between a quarter second and three
  // seconds, that is more than 5512 and fewer than 66150 samples.
  EXPECT_GT(seven, 22050u / 4);
  EXPECT_LT(seven, 22050u * 3);
  // Several pieces, all spoken.
  std::string text = "Informe nome do arquivo, pasta ou url a tocar: um, dois, tr\xEAs.";
  size_t whole = Synthesize(*voice, text);
  EXPECT_GT(whole, 3 * seven);
  // A sink answering false ends the text at once.
  size_t stopped = Synthesize(*voice, text, 1);
  EXPECT_LT(stopped, whole / 4);
  EXPECT_FALSE(voice->Pending());
}

TEST(EspeakVoice, RateAndPitchSettings) {
  std::vector<VoiceInfo> voices = ListVoices();
  ASSERT_FALSE(voices.empty());
  std::string text =
      "O reprodutor toca arquivos de som e de v\xED"
      "deo, pastas inteiras e listas.";
  auto normal = OpenVoice(voices[0], {});
  auto fast = OpenVoice(voices[0], {.wordsPerMinute = 350});
  auto slow = OpenVoice(voices[0], {.wordsPerMinute = 90});
  ASSERT_TRUE(normal && fast && slow);
  size_t n = Synthesize(*normal, text), f = Synthesize(*fast, text), s = Synthesize(*slow, text);
  // The fast rate must give under 70% of the normal sample count, and the slow rate over 150%.
  EXPECT_LT(f * 10, n * 7) << f << " " << n;
  EXPECT_GT(s * 10, n * 15) << s << " " << n;
  // Two voices used in turn each keep their own settings.
  EXPECT_NEAR(static_cast<double>(Synthesize(*normal, text)), static_cast<double>(n), n * 0.05);
}

TEST(RhVoiceVoice, TheBrazilianVoiceSpeaksWhenInstalled) {
  std::vector<VoiceInfo> voices = ListVoices();
  auto found = std::find_if(voices.begin(), voices.end(),
                            [](const VoiceInfo& v) { return v.engine == Engine::RhVoice; });
  // The test is skipped, not failed, when the list holds no RHVoice voice.
  if (found == voices.end())
    GTEST_SKIP() << "RHVoice or its voices are not installed (librhvoice5, "
                    "rhvoice-brazilian-portuguese)";
  // Its Brazilian voice comes second, right after espeak-ng's.
  EXPECT_EQ(found - voices.begin(), 1);
  EXPECT_EQ(found->language, "pt-br");
  EXPECT_EQ(found->name,
            "Let\xED"
            "cia-F123");
  std::unique_ptr<Voice> voice = OpenVoice(*found, {});
  ASSERT_NE(voice, nullptr);
  // No rate is fixed for this voice, so the length check below scales with whatever rate it
  // reports.
  EXPECT_GT(voice->SampleRate(), 8000);
  size_t seven = Synthesize(*voice, "7.");
  EXPECT_GT(seven, static_cast<size_t>(voice->SampleRate()) / 4);
}

}  // namespace
}  // namespace host::voices
