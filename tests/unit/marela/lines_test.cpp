// Marela over its installed language files and the br4 voice's diphone list: texts and the
// phoneme lines that go to mbrola for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "engines/marela/marela.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace marela {
namespace {

using testing_support::ForEachCase;

std::string DataFile(const char* name) {
#ifdef MARELA_DATA_DIR
  return std::string(MARELA_DATA_DIR) + "/" + name;
#else
  return name;
#endif
}

struct Case {
  const char* text;      // UTF-8
  const char* expected;  // the phoneme names sent to mbrola, apart by spaces
};

class MarelaLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    if (!MarelaLoadDiphoneList(DataFile("portug.dfn")))
      GTEST_SKIP() << "no diphone list: the br4 voice was not installed when this was built";
    ASSERT_TRUE(MarelaLoadRules(DataFile("portug.nrl"), DataFile("portug.exc")));
    ASSERT_TRUE(MarelaLoadAbbreviations(DataFile("portug.abr")));
    ASSERT_TRUE(MarelaLoadProsody(DataFile("portug.pro")));
  }

  // The names of the phoneme lines (comments and empty lines left out), a stressed one
  // (whose line carries the pitch point at 80 %) after a "'".
  static std::string Phonemes(const std::string& utf8) {
    std::string names;
    for (const std::string& line : MarelaLines(base::Utf8ToCp1252(utf8))) {
      if (line.empty() || line[0] == ';') continue;
      std::istringstream fields(line);
      std::string name, duration, position;
      fields >> name >> duration >> position;
      if (!names.empty()) names += ' ';
      if (position == "80") names += '\'';
      names += base::Cp1252ToUtf8(name);
    }
    return names;
  }

  static void Check(const std::vector<Case>& cases) {
    ForEachCase(cases, &Case::text, [](const Case& c) { EXPECT_EQ(Phonemes(c.text), c.expected); });
  }
};

// Pauses reach mbrola as "_" lines; the pauses at either end of an utterance are merged.
TEST_F(MarelaLinesTest, AbbreviationsBeforeAnyPauseAndAtTheEnd) {
  Check({
      {"Sr. Silva", "_ s e nh 'o r2 s 'i w v a _"},
      {"etc.", "_ e t y s 'ee t e r a _"},
      {"Sr.", "_ s e nh 'o r2 _"},
      {"Ltda.", "_ l i m i t 'a d a _"},
      {"pão, leite etc., e mais", "_ p '@ w _ l 'e y t y e t y s 'ee t e r a _ y m 'a y s2 _"},
      {"a Ltda.; depois", "_ a l i m i t 'a d a _ d e p 'o y s2 _"},
      {"(Sr.)", "_ s e nh 'o r2 _"},
      {"Ana. Fim", "_ 'a n a _ _ f 'in _"},
  });
}

TEST_F(MarelaLinesTest, CurrencyDashesAndEllipsis) {
  Check({
      {"Custa 10 €", "_ k 'u s2 t a d 'e z 'e w r w s2 _"},
      {"1 €", "_ un 'e w r w _"},
      {"€", "_ 'e w r w _"},
      {"€ 2", "_ d 'o y z 'e w r w s2 _"},
      {"R$ 10", "_ d 'e s2 h e 'a i s2 _"},
      {"R$ 1,50", "_ un h e 'a w y s in k u 'en t a s en t 'a v w s2 _"},
      {"sim – não", "_ s in _ n @ w _"},
      {"sim—não", "_ s in _ n @ w _"},
      {"então… bem", "_ en t '@ w _ _ b 'en _"},
  });
}

TEST_F(MarelaLinesTest, TheStressMarkIsOnAVowel) {
  Check({
      {"ruim", "_ h u 'in _"},
      {"ruins", "_ h u 'in s2 _"},
      {"muito", "_ m 'u y t w _"},
      {"casa", "_ k 'a z a _"},
  });
}

// The pitch points of a sentence's last word: a statement falls to its end and a question
// rises, also when the word is stressed on its last syllable.
TEST_F(MarelaLinesTest, TheLastWordFallsOrRises) {
  struct Melody {
    const char* text;
    std::vector<std::string> last;  // the lines of the last word's phonemes
  };
  const Melody cases[] = {
      {"Ele dormiu no sofá.", {"s 120 50 253", "o 120", "f 110", "a 188 80 209 100 158"}},
      {"Ele dormiu na casa.", {"k 100 50 253", "a 188 80 209", "z 145", "a 188 50 158"}},
      {"Você vem?", {"v 90 50 209", "en 210 80 276 100 333"}},
      {"Que bom!", {"b 80 50 253", "on 210 80 303 100 158"}},
  };
  ForEachCase(cases, &Melody::text, [](const Melody& c) {
    std::vector<std::string> lines = MarelaLines(base::Utf8ToCp1252(c.text));
    auto end = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
      return !line.empty() && line[0] != ';' && line[0] != '_';
    });
    ASSERT_NE(end, lines.rend());
    auto start = std::find_if(
        end, lines.rend(), [](const std::string& line) { return line.empty() || line[0] == ';'; });
    EXPECT_EQ(std::vector<std::string>(start.base(), end.base()), c.last);
  });
}

// The first sound starts 10 ms into the utterance; after the last sound the pauses of the
// full stop and the phrase boundaries (320 + 120 + 120 ms) shrink to the fade-out.
TEST_F(MarelaLinesTest, SilenceAroundAnUtteranceIsShort) {
  std::vector<std::string> sent;  // name and duration of each line
  for (const std::string& line : MarelaLines("Bom dia. Tudo bem.")) {
    if (line.empty() || line[0] == ';') continue;
    sent.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  }
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent.front(), "_ 10");
  EXPECT_EQ(sent.back(), "_ 80");
  // The pause between the sentences stays whole.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "_ 320"), sent.end());
}

// Every word of Debian's Brazilian list reaches mbrola with no diphone the voice lacks (a
// missing diphone is played as silence) and with its stress on a vowel.
TEST_F(MarelaLinesTest, EveryWordOfTheWordListHasItsDiphonesAndAStressedVowel) {
  std::ifstream list("/usr/share/dict/brazilian");
  if (!list) GTEST_SKIP() << "no word list (Debian: wbrazilian)";
  std::set<std::string> voice;
  {
    std::ifstream dfn(DataFile("portug.dfn"));
    std::string a, b, line;
    while (std::getline(dfn, line)) {
      std::istringstream fields(line);
      if (line.empty() || line[0] == ';' || !(fields >> a >> b)) continue;
      voice.insert(a + "-" + b);
    }
  }
  long words = 0, missing = 0, stressedConsonants = 0;
  std::set<std::string> examples, stressExamples;
  std::string word;
  while (std::getline(list, word)) {
    if (word.empty()) continue;
    ++words;
    std::string previous = "_";
    for (const std::string& line : MarelaLines(base::Utf8ToCp1252(word))) {
      if (line.empty() || line[0] == ';') continue;
      std::istringstream fields(line);
      std::string name, duration, position;
      fields >> name >> duration >> position;
      if (position == "80" && std::string("aeiou@").find(name[0]) == std::string::npos) {
        ++stressedConsonants;
        if (stressExamples.size() < 20) stressExamples.insert(word + ": " + name);
      }
      if (!voice.count(previous + "-" + name)) {
        ++missing;
        if (examples.size() < 10) examples.insert(word + ": " + previous + "-" + name);
      }
      previous = name;
    }
  }
  std::printf("%ld words: %ld missing diphones, %ld stress marks on a consonant\n", words, missing,
              stressedConsonants);
  EXPECT_GT(words, 200000);
  std::string shown;
  for (const std::string& e : examples) shown += base::Cp1252ToUtf8(e) + "\n";
  EXPECT_EQ(missing, 0) << "missing diphones, such as:\n" << shown;
  shown.clear();
  for (const std::string& e : stressExamples) shown += base::Cp1252ToUtf8(e) + "\n";
  EXPECT_EQ(stressedConsonants, 0) << "stress marks on a consonant, such as:\n" << shown;
}

}  // namespace
}  // namespace marela
