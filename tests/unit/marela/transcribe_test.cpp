// Marela's transcription: exceptions with their suffixes, function words, the stress
// finder, rule contexts and the list pass over word-final r and s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/marela/marela.h"
#include "engines/marela/marela_state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace marela {
namespace {

using Items = std::vector<std::string>;

// One letter, one phoneme, for every plain letter; a few digraphs.
const char kRules[] =
    "; regras de teste\r\n"
    "(CH)=x|\r\n(A)=a|\r\n(B)=b|\r\n(C)=k|\r\n(D)=d|\r\n(E)=e|\r\n(I)=i|\r\n(K)=k|\r\n"
    "(L)%=w|\r\n(L)=l|\r\n(M)=m|\r\n(N)=n|\r\n(O)=o|\r\n(R)%=r2|\r\n(R)=r|\r\n(S)%=s2|\r\n"
    "(S)=s|\r\n(U)=u|\r\n(X)=k&s|\r\n(Z)=z|\r\n(\xC3O)=@&w|\r\n(H)=|\r\n(G)=\xA8g|\r\n"
    "regra sem par\xEAnteses\r\n(Q=x|\r\n(T)t\r\n()=x\r\n";

// SetUp loads kRules, whose last lines lack parentheses or "=", together with exceptions that
// include a line without "=" and a blank line. The cases below pass only because the well-formed
// lines above those still apply.
class MarelaTranscribeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    MarelaParseRules(kRules);
    // Only "casa" and "boa" are valid exception entries here; the "sem igual" line and the blank
    // line add nothing.
    MarelaParseExceptions("casa=kaza|\r\nsem igual\r\n\r\nboa=bOa|resto\r\n");
  }
};

// Each transcribed word comes out as its ";pattern|word" header, its phonemes with ">" on the
// stressed one, an empty item closing the word, and "__" as the final pause. "casas" has no entry
// of its own, so its final s is peeled off. "casa" is then found, and the s is added back as "s2".
TEST_F(MarelaTranscribeTest, ExceptionsPeelSAndM) {
  EXPECT_EQ(MarelaTranscribe({"555|casas"}),
            (Items{";555|casas", "k", ">a", "z", "a", "s2", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|casa"}), (Items{";555|casa", "k", ">a", "z", "a", "", "__"}));
  // Peeling stops at any other letter; the word is read as written.
  EXPECT_EQ(MarelaTranscribe({"555|casal"}),
            (Items{";555|casal", "k", "a", "s", ">a", "w", "", "__"}));
}

// None of these words gets a ">" mark, even though each has a vowel.
TEST_F(MarelaTranscribeTest, FunctionWordsAndShortWordsAreUnstressed) {
  EXPECT_EQ(MarelaTranscribe({"555|n\xE3o"}), (Items{";555|n\xE3o", "n", "@", "w", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|sim"}), (Items{";555|sim", "s", "i", "m", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|da"}), (Items{";555|da", "d", "a", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|com"}), (Items{";555|com", "k", "o", "m", "", "__"}));
}

// The position is 1-based over the letters, and 0 means no stressed vowel was found ("BRR").
// "CASA" gives 2, the first A. "FALAR" gives 4, the last A. A U after Q or G is skipped: "QUASE"
// gives 3, and "PEQUENO" gives 5, the E after QU.
TEST_F(MarelaTranscribeTest, StressFinder) {
  struct Case {
    const char* word;
    int position;
  };
  const Case cases[] = {
      {"DIA", 2},     {"CASA", 2},       {"CASAS", 2},     {"AZUL", 3},  {"FALAR", 4},
      {"CAF\xC9", 4}, {"M\xC1QUINA", 2}, {"PORT\xCAS", 5}, {"TREM", 3},  {"FALAM", 2},
      {"JARDIM", 5},  {"TATU", 4},       {"SAGUI", 5},     {"QUASE", 3}, {"AGUA", 1},
      {"PAIS", 2},    {"RAINHA", 2},     {"LEITE", 2},     {"TEXTO", 2}, {"BRR", 0},
      {"PSI", 3},     {"IGUAL", 4},      {"PEQUENO", 5},   {"HOMEM", 2}, {"MEU", 2},
      {"QUEIJO", 3},  {"GUIA", 3},       {"FLUIDO", 3},
  };
  // Each case is labelled by its word, so a failure names the word.
  testing_support::ForEachCase(cases, &Case::word, [&](const Case& c) {
    EXPECT_EQ(internal::StressPosition(c.word), c.position);
  });
}

TEST_F(MarelaTranscribeTest, RuleOutputsSplitAndMark) {
  // "&" cuts an output into two phonemes; the mark goes on the first at the stress.
  EXPECT_EQ(MarelaTranscribe({"555|xi"}), (Items{";555|xi", "k", "s", "i", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|sexo"}),
            (Items{";555|sexo", "s", ">e", "k", "s", "o", "", "__"}));
  // A rule with no output drops its letter; "¨" reaches the prosody step.
  EXPECT_EQ(MarelaTranscribe({"555|hoje"}), (Items{";555|hoje", ">o", "e", "", "__"}));
  // The G rule writes its output with a leading byte, and that byte stays on the item.
  EXPECT_EQ(MarelaTranscribe({"555|gato"}), (Items{";555|gato", "\xA8g", ">a", "o", "", "__"}));
  // Letters without a rule (here T, J, W) produce nothing.
  EXPECT_EQ(MarelaTranscribe({"555|tw"}), (Items{";555|tw", "", "__"}));
}

// A sign word becomes a single "_"-prefixed pause item with no closing empty item. An empty word
// gives a "__" pause and a closing item. A word of one space gives only its header.
TEST_F(MarelaTranscribeTest, SignsBoundariesAndFinalRS) {
  EXPECT_EQ(MarelaTranscribe({"555|,"}), (Items{";555|,", "_,", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|"}), (Items{";555|", "__", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|?", "555|"}), (Items{";555|?", "_?", ";555|", "__", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555| "}), (Items{";555| ", "__"}));
  // Before a word that starts with a vowel, final r stays "r" instead of the "r2" that the (R)%
  // rule gives. Likewise, final s becomes "z" on the next case.
  EXPECT_EQ(MarelaTranscribe({"555|", "565|mar", "565|azul"}),
            (Items{";555|", "__", "", ";565|mar", "m", ">a", "r", "", ";565|azul", "a", "z", ">u",
                   "w", "", "__"}));
  EXPECT_EQ(MarelaTranscribe({"555|", "565|mais", "565|amor"}),
            (Items{";555|", "__", "", ";565|mais", "m", ">a", "i", "z", "", ";565|amor", "a", "m",
                   ">o", "r2", "", "__"}));
  // Before a consonant the final forms stay.
  EXPECT_EQ(MarelaTranscribe({"555|", "565|mar", "565|bom"}),
            (Items{";555|", "__", "", ";565|mar", "m", ">a", "r2", "", ";565|bom", "b", ">o", "m",
                   "", "__"}));
}

// Each case loads its rule alone and transcribes its word. With no other rules, every other letter
// produces nothing, so any phoneme in the output can only come from the rule under test.
TEST_F(MarelaTranscribeTest, Contexts) {
  struct Case {
    const char* rule;
    const char* word;
    bool applies;
  };
  const Case cases[] = {
      {"#(S)#=z|", "CASA", true}, {"#(S)#=z|", "SACO", false}, {"%(R)=h|", "RATO", true},
      {"%(R)=h|", "ARA", false},  {"](S)=z|", "OSA", true},    {"](S)=z|", "ESA", false},
      {"_(S)=z|", "SA", true},    {"_(S)=z|", "ASA", true},    {"_(S)=z|", "TSA", false},
      {"|(R)=h|", "HONRA", true}, {"|(R)=h|", "CARO", false},  {"N(R)=h|", "HONRA", true},
      {"(M)%=n|", "BOM", true},   {"(M)%=n|", "BOMBA", false}, {"(N)&=n|", "ANLA", true},
      {"(C)*=k|", "ACTO", true},  {"(C)*=k|", "ACLA", false},  {"(C)+=s|", "CEDO", true},
      {"(C)+=s|", "CAPA", false}, {"(N)[=n|", "AN", true},     {"(N)[=n|", "ANTE", true},
      {"(N)[=n|", "ANHA", false}, {"(N)[=n|", "ANA", false},   {"(O)\\%=w|", "OS", true},
      {"(O)\\%=w|", "O", true},   {"(O)\\%=w|", "OSA", false}, {"(Q)U=k|", "QUE", true},
      {"(Q)U=k|", "QA", false},   {"(M)%=n|", "M", true},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.rule, c.word); },
      [&](const Case& c) {
        // ResetAll drops the kRules set loaded by SetUp, which would otherwise produce these
        // phonemes too.
        testing_support::ResetAll();
        MarelaParseRules(c.rule);
        Items out = MarelaTranscribe({std::string("555|") + c.word});
        bool applied = false;
        for (const std::string& item : out) {
          // The stress mark is stripped so that a stressed output still counts as applied.
          std::string name = item[0] == '>' ? item.substr(1) : item;
          // These names cover every output written by the case rules.
          if (name == "z" || name == "h" || name == "n" || name == "k" || name == "s" ||
              name == "w")
            applied = true;
        }
        EXPECT_EQ(applied, c.applies);
      });
}

// "casa=zzz" comes after 15000 other lines and is not applied. The word is read by the rules ("s",
// not "z"), so the "casa=kaza" entry from SetUp is gone as well: loading from files replaced the
// exception table.
TEST_F(MarelaTranscribeTest, ExceptionTableKeepsFifteenThousandLines) {
  testing_support::TempFolder folder;
  std::string exceptions;
  for (int i = 0; i < 15000; ++i) exceptions += "w" + std::to_string(i) + "=x\r\n";
  exceptions += "casa=zzz\r\n";
  std::string nrl = folder.Write("t.nrl", kRules);
  std::string exc = folder.Write("t.exc", exceptions);
  ASSERT_TRUE(MarelaLoadRules(nrl, exc));
  EXPECT_EQ(MarelaTranscribe({"555|casa"}), (Items{";555|casa", "k", ">a", "s", "a", "", "__"}));
  // A load fails when either of its two files is missing.
  EXPECT_FALSE(MarelaLoadRules(nrl, folder.path().string() + "/nada.exc"));
  EXPECT_FALSE(MarelaLoadRules(folder.path().string() + "/nada.nrl", exc));
}

}  // namespace
}  // namespace marela
