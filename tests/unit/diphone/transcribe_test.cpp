// Letter-to-sound: clean-up, words, exceptions, stress, rule contexts and the loaders.
#include <gtest/gtest.h>

#include "engines/diphone/diphone.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace diphone {
namespace {

using testing_support::TempFolder;
using namespace std::literals;

// Every letter reads as itself in lower case, the apostrophe as itself.
std::string IdentityRules() {
  std::string rules = "; one rule per letter\n";
  for (char c = 'A'; c <= 'Z'; ++c)
    rules += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
  rules += "(')='|\n";
  return rules;
}

class TranscribeTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetAll(); }

  // Loads the given rules in front of the identity rules, and the exceptions.
  void Load(const std::string& firstRules, const std::string& exceptions = "") {
    ASSERT_TRUE(DiphoneLoadRules(temp_.Write("regras.rgr", firstRules + IdentityRules())));
    ASSERT_TRUE(DiphoneLoadExceptions(temp_.Write("portug.exc", exceptions)));
  }

  TempFolder temp_;
};

struct Case {
  std::string_view text;
  std::string_view phonetic;
};

void ExpectTranscriptions(const std::vector<Case>& cases) {
  testing_support::ForEachCase(
      cases, &Case::text, [&](const Case& c) { EXPECT_EQ(DiphoneTranscribe(c.text), c.phonetic); });
}

TEST_F(TranscribeTest, WordsAndCleanUp) {
  Load("", "casa=kaza\n");
  ExpectTranscriptions({
      {"casas", "[k/A/z/a/s]"},  // via the exception for casa, then stressed
      {"casa", "[k/A/z/a]"},
      {"km", "[ /_k][ /_m]"},  // consonants only: spelled
      {",", "[ /_,]"},
      {"Walter", "[u/a/l/t/E/r]"},  // W beside a letter is u
      {"w", "[ /_w]"},              // a lone w stays
      {"y", "[ /_y]"},
      {"Yara", "[i/A/r/a]"},
      {"d'agua", "[d/a/g/U/a]"},  // the apostrophe after d is dropped
      {"o'", "[o/']"},            // kept, and no automatic stress
      {"sol", "[s/O/l]"},         // one vowel, ends in l: stressed
      {"mar", "[m/a/r]"},         // one vowel otherwise: not stressed
      {"\t", "[ /_\0]"sv},        // placeholder word of the code 0
      {"a\tb", "[a][ /_\0][ /_b]"sv},
      {"  gato   preto ", "[g/A/t/o][p/r/E/t/o]"},
      {"\xE1gua", "[a/'/g/u/a]"},          // an accent mark stops the automatic stress
      {"a\xE7\xE3o", "[a/s/s/a/ /_~/o]"},  // c cedilla is ss; ~ has no rule: default unit
      {"\xF1", "[ /_n][ /_h]"},
      {"\xFF", "[ /_\0]"sv},  // unmapped code
      {"\xBF", "[ /_?]"},
      {"5", "[ /_5]"},
      {"\xA7", "[ /_\xA7]"},  // no bucket for it
      {"", ""},
  });
}

TEST_F(TranscribeTest, Stress) {
  Load("");
  ExpectTranscriptions({
      {"tatu", "[t/a/t/U]"},
      {"rainha", "[r/a/I/n/h/a]"},
      {"saia", "[s/A/i/a]"},
      {"falar", "[f/a/l/A/r]"},
      {"homem", "[h/O/m/e/m]"},
      {"jovens", "[j/O/v/e/n/s]"},
      {"quase", "[q/u/A/s/e]"},
      {"uruguai", "[u/r/u/g/u/a/I]"},
      {"asa", "[a/s/a]"},  // the mark falls before the word: lost
      {"ba", "[b/a]"},
      {"papel", "[p/a/p/E/l]"},
      {"bom", "[b/o/m]"},
  });
}

TEST_F(TranscribeTest, StressedVowelWithoutVowelInItsOutput) {
  Load("(O)=w|\n");
  ExpectTranscriptions({{"sol", "[s/w/l]"}, {"bola", "[b/w/l/a]"}});
}

TEST_F(TranscribeTest, ContextSymbols) {
  struct RuleCase {
    const char* rule;
    const char* text;
    const char* phonetic;
  };
  const RuleCase cases[] = {
      {"#(S)#=z|", "casa", "[c/A/z/a]"},    {"#(S)#=z|", "sal", "[s/A/l]"},
      {"%(C)=k|", "coco", "[k/O/c/o]"},     {"](S)=X|", "asa", "[a/X/a]"},
      {"](S)=X|", "a's", "[a/'/X]"},        {"](S)=X|", "isa", "[i/s/a]"},
      {"_(S)=Z|", "sa", "[Z/a]"},           {"_(S)=Z|", "ops", "[o/p/s]"},
      {"_(S)=Z|", "pas", "[p/a/Z]"},        {"|(T)=d|", "anta", "[a/n/d/a]"},
      {"|(T)=d|", "ata", "[a/t/a]"},        {"A(S)=z|", "asa", "[a/z/a]"},
      {"A(S)=z|", "osa", "[o/s/a]"},        {"#(R)=h|", "aura", "[a/u/h/a]"},
      {"%#(R)=h|", "aura", "[a/u/h/a]"},    {"%#(R)=h|", "baura", "[b/A/u/r/a]"},
      {"(S)%=x|", "casas", "[c/A/s/a/x]"},  {"(A)&=an|", "ama", "[an/m/a]"},
      {"(E)*=i|", "esta", "[i/s/t/a]"},     {"(E)*=i|", "era", "[e/r/a]"},
      {"(C)+=s|", "cela", "[s/E/l/a]"},     {"(C)+=s|", "cola", "[c/O/l/a]"},
      {"(C)+L=s|", "ce'la", "[s/e/'/l/a]"}, {"(L)[=w|", "sal", "[s/A/w]"},
      {"(L)[=w|", "alto", "[a/w/t/o]"},     {"(L)[=w|", "alho", "[a/l/h/o]"},
      {"(A)\\%=x|", "casa", "[c/A/s/x]"},   {"(A)\\%=x|", "casas", "[c/A/s/x/s]"},
      {"(CH)=x|", "chave", "[x/A/v/e]"},    {"(S)#=z|", "asa", "[a/z/a]"},
      {"(S)#=z|", "as", "[a/s]"},
  };
  testing_support::ForEachCase(
      cases, [](const RuleCase& c) { return std::pair(c.rule, c.text); },
      [&](const RuleCase& c) {
        Load(std::string(c.rule) + "\n");
        EXPECT_EQ(DiphoneTranscribe(c.text), c.phonetic);
      });
}

TEST_F(TranscribeTest, WithoutRulesEveryLetterTakesItsDefaultUnit) {
  EXPECT_EQ(DiphoneTranscribe("casa"), "[ /_C/ /_A/ /_S/ /_A]");
}

TEST_F(TranscribeTest, RuleLinesThatAreNotRulesAreSkipped) {
  const std::string rules =
      ";(A)=comment|\n"
      "\n"
      "A)=no open|\n"
      "(A=no close|\n"
      "(A)no equals|\n"
      "()=empty target|\n"
      "(a)=lower case first letter is outside the buckets|\n"
      "(\x80)=outside|\n"
      "(B)=b\r\n"  // no bar, CR LF line end
      "(CCCCCCC)=abcdefghijklmnop|x\n" +
      std::string(3000, 'x') +
      "(D)=d|\n"
      "(E)=e|\n";
  ASSERT_TRUE(DiphoneLoadRules(temp_.Write("regras.rgr", rules)));
  EXPECT_EQ(DiphoneRuleCount(), 3);
  // The long line's fields are cut: target CCCCC, output 11 characters.
  EXPECT_EQ(DiphoneTranscribe("bccccce"), "[b/abcdefghijk/e]");
}

TEST_F(TranscribeTest, ExceptionFile) {
  std::string lines = "\n\nsem igual\ncasa=kaza|comment\nmesa=\n";
  for (int i = 0; i < 20000; ++i) lines += "w" + std::to_string(100000 + i) + "=x\n";
  ASSERT_TRUE(DiphoneLoadRules(temp_.Write("regras.rgr", IdentityRules())));
  ASSERT_TRUE(DiphoneLoadExceptions(temp_.Write("portug.exc", lines)));
  EXPECT_EQ(DiphoneExceptionCount(), 15000);
  ExpectTranscriptions({
      {"casa", "[k/A/z/a]"},
      {"mesas", "[ /_s]"},  // an empty replacement keeps the peeled suffix
      {"sem", "[s/e/m]"},   // "sem igual" has no "=" and matches nothing
      {"mesmos", "[m/E/s/m/o/s]"},
  });
}

TEST_F(TranscribeTest, MissingFiles) {
  EXPECT_FALSE(DiphoneLoadRules(temp_.path().string() + "/nada.rgr"));
  EXPECT_FALSE(DiphoneLoadExceptions(temp_.path().string() + "/nada.exc"));
}

TEST_F(TranscribeTest, LongWordsAreCutIntoPieces) {
  Load("");
  std::string phonetic = DiphoneTranscribe(std::string(600, 'b') + "a");
  EXPECT_EQ(phonetic.substr(0, 10), "[ /_b][ /_");
  EXPECT_NE(phonetic.find("/b/a]"), std::string::npos);
}

}  // namespace
}  // namespace diphone
