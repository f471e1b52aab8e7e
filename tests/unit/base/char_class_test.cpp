// The character-class table of Windows-1252 against the letters Portuguese writes.
#include "base/char_class.h"

#include <gtest/gtest.h>

#include <string_view>

#include "base/bytes.h"
#include "support/cases.h"

namespace base {
namespace {

// The classes spelled out, both cases of each letter.
constexpr std::string_view kVowels =
    "AEIOUaeiou"
    "\xC0\xC1\xC2\xC3\xC9\xCA\xCC\xCD\xD3\xD4\xD5\xD9\xDA\xDC"  // À Á Â Ã É Ê Ì Í Ó Ô Õ Ù Ú Ü
    "\xE0\xE1\xE2\xE3\xE9\xEA\xEC\xED\xF3\xF4\xF5\xF9\xFA\xFC";  // à á â ã é ê ì í ó ô õ ù ú ü
constexpr std::string_view kConsonants =
    "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz"
    "\xC7\xD1\xE7\xF1";  // Ç Ñ ç ñ
constexpr std::string_view kDigits = "0123456789";

TEST(CharClassTest, EveryByteHasTheClassOfItsList) {
  for (int i = 0; i < 256; ++i) {
    unsigned char c = static_cast<unsigned char>(i);
    bool vowel = kVowels.find(static_cast<char>(c)) != std::string_view::npos;
    bool consonant = kConsonants.find(static_cast<char>(c)) != std::string_view::npos;
    bool digit = kDigits.find(static_cast<char>(c)) != std::string_view::npos;
    SCOPED_TRACE(i);
    EXPECT_EQ(IsVowel(c), vowel);
    EXPECT_EQ(IsConsonant(c), consonant);
    EXPECT_EQ(IsLetter(c), vowel || consonant);
    EXPECT_EQ(IsDigit(c), digit);
    EXPECT_EQ(IsAsciiLetter(c), c < 0x80 && (vowel || consonant));
    EXPECT_EQ(IsWordByte(c), c >= 0x80 || (vowel || consonant));
    // A letter's capital is a letter of the same class.
    if (vowel || consonant) EXPECT_EQ(kCharClasses[UpperByte(c)], kCharClasses[c]);
  }
}

TEST(CharClassTest, NamedBytes) {
  struct Case {
    unsigned char c;
    bool letter, vowel, consonant, digit;
  };
  const Case cases[] = {
      {'W', true, false, true, false},    {'y', true, false, true, false},
      {0xC7, true, false, true, false},   {0xE7, true, false, true, false},    // Ç ç
      {0xE3, true, true, false, false},   {0xDC, true, true, false, false},    // ã Ü
      {0xC4, false, false, false, false}, {0xDF, false, false, false, false},  // Ä ß
      {0x8A, false, false, false, false}, {0xAA, false, false, false, false},  // Š ª
      {0xD7, false, false, false, false}, {'7', false, false, false, true},    // ×
      {'_', false, false, false, false},  {0, false, false, false, false},
  };
  testing_support::ForEachCase(cases, &Case::c, [](const Case& c) {
    EXPECT_EQ(IsLetter(c.c), c.letter);
    EXPECT_EQ(IsVowel(c.c), c.vowel);
    EXPECT_EQ(IsConsonant(c.c), c.consonant);
    EXPECT_EQ(IsDigit(c.c), c.digit);
  });
  static_assert(IsConsonant('Y') && IsVowel('a') && !IsLetter(' ') && IsDigit('0'));
}

}  // namespace
}  // namespace base
