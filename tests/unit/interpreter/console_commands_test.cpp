// The console commands: TELA, COR, FUNDO, TITULO, BIPA, FALAHORA, SOLETRA and MENU, with
// the forms that fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter/readers.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::RunLines;

TEST(ConsoleCommandsTest, FailingForms) {
  const char* const lines[] = {
      "TELA",
      "TELA limpa x",
      "TELA @10",
      "TELA @a,b",
      "TELA OUTRA",
      "COR",
      "COR \"x\"",
      "FUNDO \"1a\"",
      "TITULO",
      "BIPA )",
      "FALAHORA",
      "FALAHORA \"9:30\"",
      "FALAHORA \"0a:30\"",
      "FALAHORA \"09.30\"",
      "FALAHORA \"09:300\"",
      "SOLETRA",
      "MENU",
      "MENU ABRE",
      "MENU CRIA 1 2 3",
      "MENU CRIA 1 2 3 4 5",
      "MENU ADICIONA \"a\"",
      "MENU EXECUTA i k t",
      "FALA \"a\" )",
  };
  // Each line runs alone as a one-line program and must end with code 1. The lines cover missing
  // arguments, extra text, malformed positions and times, unknown words and stray parentheses.
  testing_support::ForEachCase(lines, std::identity(), [](const char* line) {
    auto run = RunLines({line});
    EXPECT_EQ(run.code, 1);
  });
}

TEST(ConsoleCommandsTest, TelaWithALetterVariable) {
  // The variable's value is not upper-cased: small letters fail.
  auto run = RunLines({"ESCREVE MUDO \"a\"", "SEJA t = \"limpa\"", "TELA t"});
  EXPECT_EQ(run.code, 1);
  run = RunLines({"ESCREVE MUDO \"a\"", "SEJA t = \"LIMPA\"", "TELA t", "ESCREVE MUDO \"b\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "b");
  // A window word written directly is accepted even in small letters. Spaces are allowed around @
  // and the comma, and the first number is the column: @ 3 , 2 puts c at column 3 of row 2, after
  // two spaces.
  run = RunLines({"TELA MINIMIZADA", "TELA normal", "TELA @ 3 , 2", "ESCREVE MUDO \"c\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[1], "  c");
}

TEST(ConsoleCommandsTest, Colours) {
  struct ColourCase {
    const char* line;
    uint8_t attribute;
  };
  // FUNDO 1 and COR 7 run first, so each case changes one half of the byte. The expected bytes
  // hold the background in the high four bits and the colour in the low four. In these cases 300
  // gives C, -1 gives F, and the text "3" counts as 3.
  const ColourCase cases[] = {
      {"COR 14", 0x1E},   {"FUNDO 4", 0x47},   {"COR 300", 0x1C},
      {"FUNDO -1", 0xF7}, {"COR \"3\"", 0x13},
  };
  testing_support::ForEachCase(cases, &ColourCase::line, [&](const ColourCase& c) {
    auto run = RunLines({"FUNDO 1", "COR 7", c.line, "ESCREVE MUDO \"x\""});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(screen::ScreenAttrAt(1, 1), c.attribute);
  });
}

TEST(ConsoleCommandsTest, TituloSetsTheTitle) {
  // Only the first argument sets the title; the second text is not used.
  auto run = RunLines({"SEJA $t = \"Tocador\"", "TITULO $t \"ignorado\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(screen::ScreenTitle(), "Tocador");
  // A stray parenthesis as the only argument is accepted and leaves the title empty.
  run = RunLines({"TITULO )"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(screen::ScreenTitle(), "");
}

TEST(ConsoleCommandsTest, SoletraWritesWithoutLineBreak) {
  // SOLETRA ) writes nothing, and neither SOLETRA ends the line, so c lands on the same row.
  auto run = RunLines({"SOLETRA \"ab\"", "SOLETRA )", "ESCREVE MUDO \"c\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "abc");
}

TEST(ConsoleCommandsTest, MenuExecuteGivesItemKeyAndText) {
  struct MenuCase {
    const char* keys;
    const char* item;
    const char* expected;
  };
  // Each expected row is item, key and text. Enter and Esc leave with #13 and #27, F3 with #0#61,
  // and a letter key as itself. From the start "x", Down reaches item 2. Up from item 1 gives 0
  // with no text. A start of 99 left with Tab stays 99 with no text.
  const MenuCase cases[] = {
      {"{Enter}", "2", "2|#13|dois"}, {"{Down}{Esc}", "\"x\"", "2|#27|dois"},
      {"{Up}{Enter}", "1", "0|#13|"}, {"{Right}{Down}{Down}{F3}", "1", "3|#0#61|tres"},
      {"q", "-4", "1|q|um"},          {"{Tab}", "99", "99|#9|"},
  };
  testing_support::ForEachCase(cases, &MenuCase::keys, [&](const MenuCase& c) {
    auto run = RunLines({"MENU CRIA 1 1 20 5", "MENU ADICIONA \"um\"", "MENU ADICIONA \"dois\"",
                         "MENU ADICIONA \"tres\"", std::string("SEJA i = ") + c.item,
                         "MENU EXECUTA i k t", "MENU TERMINA", "ESCREVE MUDO i \"|\" k \"|\" t"},
                        c.keys);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.rows[0], c.expected);
  });
}

TEST(ConsoleCommandsTest, ManyOptions) {
  std::vector<std::string> lines = {
      "MENU CRIA 1 1 20 10", "REPETE n 50000",     "MENU ADICIONA n", "FIM REPETE",
      "SEJA i = 49999",      "MENU EXECUTA i k t", "MENU TERMINA",    "ESCREVE MUDO i \" \" t"};
  // Two Downs from 49999 go past the last of the 50000 options, so the row holds 50001 and no
  // option text.
  auto run = RunLines(lines, "{Down}{Down}{Enter}");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "50001");
}

}  // namespace
}  // namespace interpreter
