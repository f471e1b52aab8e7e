// The Portuguese number words both voices read.
#include "base/number_words.h"

#include <gtest/gtest.h>

#include "support/cases.h"

namespace base {
namespace {

TEST(NumberWordsTest, Words) {
  struct Case {
    int64_t n;
    const char* words;
  };
  const Case cases[] = {
      {0, "zero"},
      {1, "um"},
      {3, "tr\xEAs"},
      {10, "dez"},
      {14, "quatorze"},
      {17, "dezessete"},
      {19, "dezenove"},
      {20, "vinte"},
      {21, "vinte e um"},
      {50,
       "cinq\xFC"
       "enta"},
      {99, "noventa e nove"},
      // Hundreds: a hundred alone is "cem", with more after it "cento".
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {115, "cento e quinze"},
      {120, "cento e vinte"},
      {200, "duzentos"},
      {305, "trezentos e cinco"},
      {999, "novecentos e noventa e nove"},
      // Thousands: "mil" without "um", the last group joined with "e", and a trailing
      // space after a scale word that ends the number.
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {1101, "mil e cento e um"},
      {1999, "mil e novecentos e noventa e nove"},
      {2000, "dois mil "},
      {2024, "dois mil e vinte e quatro"},
      {21000, "vinte e um mil "},
      {100000, "cem mil "},
      // The largest run of digits the speech front end reads as a number (six digits).
      {999999, "novecentos e noventa e nove mil e novecentos e noventa e nove"},
      {101000, "cento e um mil "},
      // Millions and beyond keep their "um"; only the last group takes the "e".
      {1000000, "um milh\xE3o "},
      {1000001, "um milh\xE3o e um"},
      {1001000, "um milh\xE3o e um mil "},
      {1234567,
       "um milh\xE3o duzentos e trinta e quatro mil e quinhentos e sessenta e "
       "sete"},
      {2500000,
       "dois milh\xF5"
       "es e quinhentos mil "},
      {1000000000, "um bilh\xE3o "},
      {2000000000000,
       "dois trilh\xF5"
       "es "},
      {1000000000000, "um trilh\xE3o "},
      // The largest number (Marela reads up to fifteen digits), and the values beyond
      // both ends.
      {999999999999999,
       "novecentos e noventa e nove trilh\xF5"
       "es novecentos e noventa e nove bilh\xF5"
       "es novecentos e noventa e nove milh\xF5"
       "es novecentos e noventa e nove mil e novecentos e noventa e nove"},
      {kNumberWordsMax + 1, ""},
      {-1, ""},
  };
  testing_support::ForEachCase(cases, &Case::n,
                               [](const Case& c) { EXPECT_EQ(NumberWords(c.n), c.words); });
}

}  // namespace
}  // namespace base
