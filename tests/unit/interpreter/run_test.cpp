// The run loop, cutting lines into words, dispatch, labels, DEBUG and the end messages.
#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::RunLines;

TEST(RunTest, OnlyCommentsLabelsAndBlanksEndAtOnce) {
  auto run = RunLines({"* comentario", "@rotulo", "", "   ", "\t"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.line, 6);
}

TEST(RunTest, FailedCommandStopsOnItsLine) {
  auto run = RunLines({"ESCREVE \"um\"", "SEJA $x = 2", "SEJA $x", "ESCREVE \"nunca\""});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.line, 3);
  EXPECT_EQ(run.rows[0], "um");
  EXPECT_EQ(run.rows[1], "");
}

// Leading blanks are skipped, but only a space ends the command word. A tab therefore glues
// ESCREVE and its argument into one unknown word, which the message shows uppercased.
TEST(RunTest, IndentedCommandsRunAndTabsJoinTheWord) {
  auto run = RunLines({"   ESCREVE \"a\"", "ESCREVE\t\"b\" x"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.line, 2);
  EXPECT_EQ(run.rows[0], "a");
  EXPECT_EQ(run.rows[1], "Comando inv\xE1lido: ESCREVE\"B\"");  // the tab is not drawn
}

// Only the first word, uppercased, appears in the message. The rest of the line is not shown.
TEST(RunTest, WordsWithoutAHandlerAreInvalid) {
  auto run = RunLines({"sensores abre"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.rows[0], "Comando inv\xE1lido: SENSORES");
}

// Each casing of the command word reaches the same handler, and the handler succeeds.
TEST(RunTest, AccentedWordsReachTheSameHandler) {
  testing_support::ResetAll();
  for (const char* word : {"ESCREVE", "escreve", "EsCrEvE"}) {
    std::string line = std::string(word) + " MUDO \"x\"";
    EXPECT_TRUE(ScriptExecuteLine(line, LineSource::Program)) << word;
  }
}

// From a one-line source, block words are refused with false but errorFlag stays clear. That
// separates a refusal from a runtime error.
TEST(RunTest, OneLineFlagRefusesBlockWords) {
  testing_support::ResetAll();
  for (const char* line :
       {"REPETE 3", "enquanto 1 = 1", "SENAO", "sen\xE3o", "SEN\xC3O", "FIM SE"}) {
    State().errorFlag = false;
    EXPECT_FALSE(ScriptExecuteLine(line, LineSource::OneLine)) << line;
    EXPECT_FALSE(State().errorFlag) << line;
  }
}

TEST(RunTest, Labels) {
  testing_support::ResetAll();
  const char* lines[] = {"@entrada", "  @recuado", "@fim  ", "@ENTRADA", "@dup", "@dup"};
  int32_t n = 0;
  for (const char* line : lines) ScriptAddLine(line, ++n);
  struct Case {
    const char* name;
    bool found;
    int32_t line;
  };
  const Case cases[] = {
      {"entrada", true, 1}, {"EnTrAdA", true, 1}, {"recuado", false, 0}, {"fim", false, 0},
      {"fim  ", true, 3},   {"dup", true, 5},     {"", false, 0},
  };
  testing_support::ForEachCase(cases, &Case::name, [&](const Case& c) {
    // The value 99 marks "not moved", so a miss can be told apart from a jump.
    State().currentLine = 99;
    EXPECT_EQ(ScriptFindLabel(c.name), c.found);
    EXPECT_EQ(State().currentLine, c.found ? c.line : 99);
  });
}

TEST(RunTest, EndMessagesAndErrorLine) {
  // The keys run out while it waits for Enter.
  bool halted = testing_support::RunWithKeys("", [] {
    ScriptSetup("teste");
    for (int n = 1; n <= 11; ++n) ScriptAddLine("* nada", n);
    ScriptAddLine("SEJA", 12);
    ScriptRun();
  });
  EXPECT_TRUE(halted);
  EXPECT_EQ(testing_support::RowText(1), "Erro de execu\xE7\xE3o na linha 12");
}

// With Enter supplied, ScriptRun returns after the error, and the cursor sits on row 3 below the
// message.
TEST(RunTest, ErrorWaitsForEnterThenReturns) {
  testing_support::ScopedEnv keys("ORVALO_KEYS", "{Enter}");
  testing_support::ResetAll();
  ScriptSetup("teste");
  ScriptAddLine("SEJA", 1);
  ScriptRun();
  EXPECT_EQ(testing_support::RowText(1), "Erro de execu\xE7\xE3o na linha 1");
  EXPECT_EQ(screen::ScreenRow(), 3);
}

// The end message appears on the row right after the script's own output.
TEST(RunTest, NormalEndSaysFimDoScript) {
  testing_support::ResetAll();
  ScriptSetup("teste");
  ScriptAddLine("ESCREVE \"ol\xE1\"", 1);
  ScriptRun();
  EXPECT_EQ(testing_support::RowText(1), "ol\xE1");
  EXPECT_EQ(testing_support::RowText(2), "Fim do script");
  EXPECT_EQ(screen::ScreenRow(), 3);
}

TEST(RunTest, EscreveToAChannelThatIsNotOpen) {
  auto run = RunLines({"ESCREVE #1 \"x\"", "ESCREVE #x"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.line, 1);
  EXPECT_EQ(run.rows[0], "Erro no processamento de arquivo");
}

std::string ValueOf(std::string_view name) {
  return Variable(NamedVariableCode(name));
}

// A command filter that rewrites the inner loop's head into a plain line when SOMA is
// about to run for the second time, as a program changed under a running loop would be.
int somaDispatches = 0;
// The filter sees each command word before it runs and returns true every time, so every command
// still runs. A plain function pointer cannot capture, so the call counter lives at namespace
// scope and is zeroed at the start of the test.
bool RewriteInnerHeadOnSecondSoma(std::string_view word) {
  if (word == "SOMA" && ++somaDispatches == 2) {
    ScriptAddLine("SOMA $y 1", 2);
    ScriptAddLine("SOMA $x 1", 3);
    ScriptAddLine("FIM REPETE", 4);
  }
  return true;
}

TEST(RunTest, ALineReplacedMidRunDropsWhatItsReadingKept) {
  somaDispatches = 0;
  // The guard clears the filter in its destructor, so later tests run without it even if an
  // assertion here fails early.
  struct FilterGuard {
    ~FilterGuard() { State().commandFilter = nullptr; }
  } guard;
  testing_support::ResetAll();
  State().commandFilter = RewriteInnerHeadOnSecondSoma;
  int32_t n = 0;
  for (const char* line : {"REPETE $i 2", "REPETE $j 4", "SOMA $x 1", "FIM REPETE"})
    ScriptAddLine(line, ++n);
  RunResult result = ScriptRunLoop();
  EXPECT_EQ(result.code, 0);
  // Two inner rounds on the old text; then FIM REPETE finds its head on line 1, and the
  // new line 2 and the kept SOMA run once more before the outer loop ends.
  EXPECT_EQ(ValueOf("x"), "3");
  EXPECT_EQ(ValueOf("y"), "1");
  EXPECT_EQ(ValueOf("i"), "3");
  EXPECT_EQ(ValueOf("j"), "2");
}

// CMD runs the current text of $c on each round. On rounds 1 and 2 it adds 1 to x. Round 2 then
// swaps the text, so rounds 3 and 4 add 10 to y. Round 3 also adds 100 to x. The result is x = 102
// and y = 20.
TEST(RunTest, LinesHeldInVariablesAndSeTailsAreReadEachTime) {
  auto run =
      RunLines({"SEJA $c = \"SOMA $x 1\"", "REPETE $i 4", "CMD $c",
                "SE $i = 2 SEJA $c = \"SOMA $y 10\"", "SE $i = 3 SOMA $x 100", "FIM REPETE"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ValueOf("x"), "102");
  EXPECT_EQ(ValueOf("y"), "20");
}

// SOMA changes only the trailing number and keeps any text before it. A minus sign belongs to that
// number, so "x-5" plus 7 gives "x2". Leading zeros are dropped, and 2147483647 wraps. $k is reset
// to "+8" on round 3, then counts 9 and 10 and ends at 11. $n is set to 40 on round 2, and round 3
// adds 1.
TEST(RunTest, CountersKeepTheirWrittenForm) {
  // Counted in place or rewritten, a counter reads as the number a fresh write gives.
  auto run = RunLines({"SEJA $a = \"item 999\"",
                       "SOMA $a 1",
                       "SEJA $b = \"007\"",
                       "SOMA $b 1",
                       "SEJA $c = \"x-5\"",
                       "SOMA $c 7",
                       "SEJA $d = 99",
                       "SOMA $d -100",
                       "SEJA $e = 999999999",
                       "SOMA $e 1",
                       "SEJA $f = 2147483647",
                       "SOMA $f 1",
                       "SEJA $g = 0",
                       "SOMA $g 0",
                       "REPETE $k 10",
                       "SE $k = 3 SEJA $k = \"+8\"",
                       "FIM REPETE",
                       "REPETE $m 3",
                       "SOMA $n 1",
                       "SE $m = 2 SEJA $n = 40",
                       "FIM REPETE",
                       "SEJA $p = 1",
                       "SOMA $p 1",
                       "SEJA $p = 7",
                       "SOMA $p 1"});
  EXPECT_EQ(run.code, 0);
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"a", "item 1000"},   {"b", "8"}, {"c", "x2"}, {"d", "-1"}, {"e", "1000000000"},
               {"f", "-2147483648"}, {"g", "0"}, {"k", "11"}, {"n", "41"}, {"p", "8"}};
  testing_support::ForEachCase(cases, &Case::name,
                               [&](const Case& c) { EXPECT_EQ(ValueOf(c.name), c.value); });
}

// CRLF and LF both end lines. A final terminator adds no empty line, but an empty line before it
// is kept. Empty input gives no lines.
TEST(RunTest, SplitScriptLines) {
  EXPECT_EQ(SplitScriptLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitScriptLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitScriptLines(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace interpreter
