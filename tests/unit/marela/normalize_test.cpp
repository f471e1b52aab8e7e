// Marela's normalisation: numbers, ordinals, signs, spelled words and abbreviations.
#include <gtest/gtest.h>

#include <string>

#include "engines/marela/marela.h"
#include "support/fixture.h"

namespace marela {
namespace {

struct Case {
  const char* text;
  const char* expected;
};

class MarelaNormalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    MarelaParseAbbreviations("; coment\xE1rio\r\nSr = senhor\r\nDra=doutora\r\nav=avenida\r\n");
  }
  static void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(MarelaNormalize(cases[i].text), cases[i].expected) << "[" << cases[i].text << "]";
  }
};

// Each number is followed by one space of its own, so the text's own spacing shows up doubled in
// the expected strings. A dot followed by exactly three digits is read as a thousands separator:
// "1.000" and "1.000.000" read the same as the bare digits. "1.5" and "1.2345" are read with
// "ponto" instead. "3,05" keeps its zero, so the decimal part is not read as a plain integer
// there.
TEST_F(MarelaNormalizeTest, Numbers) {
  const Case cases[] = {
      // The scale word's own space, the space after every number, then the text's.
      {"1.000 reais", "mil   reais"},
      {"1,5", "um v\xEDrgula cinco "},
      {"3,14", "tr\xEAs v\xEDrgula quatorze "},
      {"3,05", "tr\xEAs v\xEDrgula zero cinco "},
      {"1.5", "um ponto cinco "},
      {"-3", "menos tr\xEAs "},
      {"007", "zero zero sete "},
      {"1100", "mil e cem "},
      {"1234", "mil e duzentos e trinta e quatro "},
      {"2001", "dois mil e um "},
      {"100", "cem "},
      {"101", "cento e um "},
      {"115", "cento e quinze "},
      {"50",
       "cinq\xFC"
       "enta "},
      {"1000000", "um milh\xE3o  "},
      {"1.000.000", "um milh\xE3o  "},
      {"1000001", "um milh\xE3o e um "},
      {"2000000",
       "dois milh\xF5"
       "es  "},
      {"1001000", "um milh\xE3o e um mil  "},
      {"999999999999999",
       "novecentos e noventa e nove trilh\xF5"
       "es novecentos e noventa e nove bilh\xF5"
       "es novecentos e noventa e nove milh\xF5"
       "es novecentos e noventa e nove mil e "
       "novecentos e noventa e nove "},
      // A sixteenth digit starts a new number.
      {"1000000000000005",
       "cem trilh\xF5"
       "es  cinco "},
      {"555-1234", " cinco cinco cinco tra\xE7o um dois tr\xEAs quatro "},
      {"1.2345", "um ponto dois mil e trezentos e quarenta e cinco "},
      {"50%",
       "cinq\xFC"
       "enta  porcento "},
  };
  // std::size takes the count from the array, so a new case needs no other edit.
  Check(cases, std::size(cases));
}

// The º and ª signs choose the masculine or the feminine form, and "os."/"as." give the plural;
// the dot after them is taken with the sign. The "2000º" case pins its exact output, which has no
// ordinal word.
TEST_F(MarelaNormalizeTest, Ordinals) {
  const Case cases[] = {
      {"1\xBA", "primeiro "},
      {"2\xAA", "segunda "},
      {"3os.", "terceiros "},
      {"4as. vezes", "quartas  vezes"},
      {"1o. lugar", "primeiro  lugar"},
      {"21\xBA", "vig\xE9simo primeiro "},
      {"21\xAA", "vig\xE9sima primeira "},
      {"1999\xBA", "mil\xE9simo nongent\xE9simo nonag\xE9simo nono "},
      {"2000\xBA", "dois mil  "},
      {"0\xBA", "zero "},
  };
  // Each case is checked even after one fails, because Check uses EXPECT_EQ.
  Check(cases, std::size(cases));
}

// Single letters and sign characters are spelled out, and a lone hyphen between spaces becomes a
// comma pause. A hyphen inside a word, as in "guarda-chuva", is kept. The abbreviation cases rely
// on the Sr, Dra and av entries parsed in SetUp; "Sr" without its dot is spelled, not expanded.
TEST_F(MarelaNormalizeTest, SignsWordsAndAbbreviations) {
  const Case cases[] = {
      {"a - b", "a , b\xEA"},
      {"cpf",
       " s\xEAp\xEA\xE9"
       "fe"},
      {"#", "sustenido"},
      {"c", " s\xEA"},
      {"\xE9", "\xC9 agudo"},
      {"\xFE", ""},
      {"a.b", "a ponto b\xEA"},
      {"fim.", "fim."},
      {"ent\xE3o...", "ent\xE3o... "},
      {"a\tb\r\nc", "ab\xEA s\xEA"},
      {"x & y",
       "xis  \xE9 comercial  \xED"
       "psilon"},
      {"\xA7 1", " par\xE1grafo  um "},
      {"guarda-chuva", "guarda-chuva"},
      {"Sr. Silva", "senhor Silva"},
      {"sr. Silva", "senhor Silva"},
      {"Sr Silva", "\xE9sse\xE9rre Silva"},
      // An abbreviation before the end or any pause mark is expanded; at the end the dot
      // stays to close the sentence.
      {"Sr.", "senhor."},
      {"Sr., disse", "senhor, disse"},
      {"(Sr.)", "(senhor)"},
      {"Sr.\r\nSilva", "senhor Silva"},
      {"Dra. Ana e Av. Paulista", "doutora Ana e avenida Paulista"},
      {"Ana. Fim", "Ana. Fim"},
      {"a\xFE", "a  "},
      // Money, dashes and the ellipsis.
      {"a\x80", "a euro "},
      {"10 \x80", "dez  euros"},
      {"1\x80", "um euro"},
      {"\x80 2,50",
       "dois euros e cinq\xFC"
       "enta centavos "},
      {"R$ 10", "dez reais "},
      {"R$1,01", "um real e um centavo "},
      {"R$ 0,05", "zero reais e cinco centavos "},
      {"R$", " real "},
      {"o R$ do pa\xEDs", "o  real  do pa\xEDs"},
      {"PR$ 5", "p\xEA\xE9rre cifr\xE3o  cinco "},
      {"a \x96 b\x97"
       "c",
       "a , b\xEA, s\xEA"},
      {"sim\x85 n\xE3o", "sim...  n\xE3o"},
      {"\x85", "retic\xEAncias"},
  };
  // The expected strings here are exact, stray double spaces included, so any spacing change in
  // the normaliser shows up as a failure.
  Check(cases, std::size(cases));
}

// The file trims spaces around key and value and skips a line with no "=" without failing the
// load. The letter case of a key does not have to match the text.
TEST_F(MarelaNormalizeTest, AbbreviationFileLoading) {
  testing_support::TempFolder folder;
  std::string path =
      folder.Write("portug.abr", "\r\n; x\r\n  Sra = senhora  \r\nsem sinal\r\n\xC9x=\xEAxito\r\n");
  // ASSERT stops the test here, so the expectations below never run against a table that failed to
  // load.
  ASSERT_TRUE(MarelaLoadAbbreviations(path));
  EXPECT_EQ(MarelaNormalize("Sra. Maria"), "senhora Maria");
  EXPECT_EQ(MarelaNormalize("\xE9x. disso"), "\xEAxito disso");
  // The table is emptied by each load.
  EXPECT_EQ(MarelaNormalize("Sr. Silva"), "\xE9sse\xE9rre. Silva");
  // A missing file makes the load return false. The next line shows that this failed load also
  // leaves the table empty: "Sra." from the earlier successful load is no longer expanded.
  EXPECT_FALSE(MarelaLoadAbbreviations(folder.path().string() + "/nada.abr"));
  EXPECT_EQ(MarelaNormalize("Sra. Maria"), "Sra. Maria");
}

// With 2001 entries written ahead of it, the "zz" line is not kept, yet the load still reports
// success.
TEST_F(MarelaNormalizeTest, AbbreviationsBeyondTwoThousandAreNotKept) {
  testing_support::TempFolder folder;
  std::string text;
  for (int i = 0; i < 2001; ++i) text += "ab" + std::to_string(i) + "=x\r\n";
  text += "zz=ultima\r\n";
  ASSERT_TRUE(MarelaLoadAbbreviations(folder.Write("portug.abr", text)));
  // "zz." falls back to being spelled letter by letter, the same way an unknown "Sr." is after a
  // reload.
  EXPECT_EQ(MarelaNormalize("zz. fim"), "z\xEAz\xEA. fim");
}

// The input is the same phrase repeated until the text reaches 100000 bytes. Every piece of the
// phrase grows when normalised, so the output must be longer. The 100000 nines check only that a
// long run of digits, which is read in chunks, finishes and yields text.
TEST_F(MarelaNormalizeTest, LongTextsEndAndKeepTheirLength) {
  std::string text;
  while (text.size() < 100000) text += "Sr. 1.234,56 cpf - a.b #";
  std::string out = MarelaNormalize(text);
  EXPECT_GT(out.size(), text.size());
  std::string digits(100000, '9');
  EXPECT_FALSE(MarelaNormalize(digits).empty());
}

}  // namespace
}  // namespace marela
