// The exception lists' format, as both voices read it.
#include "base/exception_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"

namespace base {
namespace {

// The entries as "word>alias" lines, in the list's order.
std::string Entries(const std::vector<ExceptionWord>& words) {
  // Puts each entry on its own line as word, ">" and alias. One string comparison then checks
  // content and order together, and an empty list gives "".
  std::string text;
  for (const ExceptionWord& w : words) text += w.word + ">" + w.alias + "\n";
  return text;
}

TEST(ExceptionWordsTest, Format) {
  struct Case {
    const char* name;
    std::string content;
    ExceptionCase letterCase;
    std::string entries;
  };
  // A line with no "=" still becomes an entry: its word is the line plus "|" and its reading is
  // empty, so "sem igual" gives "sem igual|>". A line of two spaces gives "  |>", while an empty
  // line, or one holding only a CR, adds nothing.
  const Case cases[] = {
      {"word and reading", "casa=kaza", ExceptionCase::AsWritten, "casa>kaza\n"},
      {"a bar ends the reading, the rest is a comment", "casa=kaza|plural casas|x",
       ExceptionCase::AsWritten, "casa>kaza\n"},
      {"the first = parts the word", "a=b=c|d", ExceptionCase::AsWritten, "a>b=c\n"},
      {"a bar before the = stays in the word", "a|b=c", ExceptionCase::AsWritten, "a|b>c\n"},
      {"an empty reading", "mesa=\nmesa2=|x", ExceptionCase::AsWritten, "mesa>\nmesa2>\n"},
      {"nothing is trimmed", " casa = kaza |", ExceptionCase::AsWritten, " casa > kaza \n"},
      {"empty lines add nothing, blank ones do", "\n\r\n  \n", ExceptionCase::AsWritten, "  |>\n"},
      {"a line without = matches no word", "sem igual", ExceptionCase::AsWritten, "sem igual|>\n"},
      {"a semicolon starts no comment", ";casa=x", ExceptionCase::AsWritten, ";casa>x\n"},
      {"CR LF, LF and a last line without either", "b=2\r\na=1\nc=3", ExceptionCase::AsWritten,
       "a>1\nb>2\nc>3\n"},
      {"one CR before LF is dropped", "a=1\r\r\n", ExceptionCase::AsWritten, "a>1\r\n"},
      {"sorted by word, byte order", "b=1\nB=2\na=3\n\xE1=4", ExceptionCase::AsWritten,
       "B>2\na>3\nb>1\n\xE1>4\n"},
      {"upper case: word and reading, accents too", "a\xE7\xE3o=as@w|coment\xE1rio",
       ExceptionCase::Upper, "A\xC7\xC3O>AS@W\n"},
  };
  testing_support::ForEachCase(cases, &Case::name, [](const Case& c) {
    std::vector<ExceptionWord> words;
    // Entries are appended to the vector passed in, so it starts empty here to compare only this
    // text's entries.
    ParseExceptionWords(c.content, kExceptionWordsMax, c.letterCase, words);
    EXPECT_EQ(Entries(words), c.entries);
  });
}

TEST(ExceptionWordsTest, LongLinesAreCut) {
  std::string word(300, 'p');
  std::vector<ExceptionWord> words;
  // Each line is cut to 255 bytes before it is split at "=". The limit is what the comments below
  // are worked from.
  ParseExceptionWords(word + "=x\n" + std::string(250, 'q') + "=abcdefghij|z\r\n",
                      kExceptionWordsMax, ExceptionCase::AsWritten, words);
  ASSERT_EQ(words.size(), 2u);
  // The first line's "=" is beyond the cut: the line has none.
  EXPECT_EQ(words[0].word, std::string(255, 'p') + "|");
  EXPECT_EQ(words[1].word, std::string(250, 'q'));
  // The 250 "q" and the "=" take 251 of the 255 bytes, which leaves room for only "abcd" of the
  // reading.
  EXPECT_EQ(words[1].alias, "abcd");
}

TEST(ExceptionWordsTest, AddsUpToTheLimitAndSortsTheWhole) {
  // The limit counts the whole list, and "zeta" already fills one of the three places. So only
  // "beta" and "alfa" are added, the empty line adds nothing, and "gama" comes past the limit. The
  // merged list is then sorted.
  std::vector<ExceptionWord> words = {{"zeta", "z"}};
  ParseExceptionWords("beta=b\n\nalfa=a\ngama=g\n", 3, ExceptionCase::AsWritten, words);
  EXPECT_EQ(Entries(words), "alfa>a\nbeta>b\nzeta>z\n");
}

TEST(ExceptionWordsTest, Find) {
  std::vector<ExceptionWord> words;
  // Parsed as written, so "bOa" keeps its mixed case in the reading.
  ParseExceptionWords("casa=kaza\nboa=bOa\ncasas=x\n", kExceptionWordsMax, ExceptionCase::AsWritten,
                      words);
  struct Case {
    const char* word;
    const char* alias;  // null: not in the list
  };
  // Only the whole word in the same case matches. A prefix ("cas"), another case ("Casa") and the
  // empty word all give null.
  const Case cases[] = {
      {"casa", "kaza"},  {"casas", "x"}, {"boa", "bOa"},  {"cas", nullptr},
      {"Casa", nullptr}, {"", nullptr},  {"zz", nullptr},
  };
  testing_support::ForEachCase(cases, &Case::word, [&](const Case& c) {
    const ExceptionWord* found = FindExceptionWord(words, c.word);
    if (c.alias == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->alias, c.alias);
    }
  });
}

}  // namespace
}  // namespace base
