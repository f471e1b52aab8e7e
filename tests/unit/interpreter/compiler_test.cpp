// The compiled lines against the readers: each program runs once compiled and once with
// every line left as text for its handler, and the two runs must end alike (result, line,
// screen, variables, the order in which names were entered).
#include "interpreter/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::ForEachCase;

// What a run leaves behind: the halt flag, exit code, last line and screen rows, the variable
// names in the order they were entered, and the value of every variable slot.
struct Outcome {
  testing_support::ProgramRun run;
  std::vector<std::string> names;
  std::vector<std::string> variables;
};

// Runs the lines as one program named teste, numbered from 1, with compilation on or off. Screen
// and variables are read after RunWithKeys returns, so they show the state where the program
// stopped.
Outcome Run(const std::vector<std::string>& lines, bool compiled) {
  Outcome outcome;
  // As RunLines, with the switch set after the reset, which turns it back on.
  outcome.run.halted = testing_support::RunWithKeys("", [&] {
    State().compileLines = compiled;
    ScriptSetup("teste");
    int32_t number = 0;
    for (const std::string& line : lines) ScriptAddLine(line, ++number);
    // Only the code and the line come from the result; everything else is read from shared state
    // after the callback.
    RunResult result = ScriptRunLoop();
    outcome.run.code = result.code;
    outcome.run.line = result.line;
  });
  outcome.run.rows = testing_support::ScreenRows();
  outcome.names = State().variableNames;
  // Every slot is read, not only the named ones, so a value written into the wrong slot also shows
  // up as a difference.
  for (int code = 0; code < kVariableSlots; ++code)
    outcome.variables.push_back(VariableValue(code));
  // Leaves compilation on, the setting the reset gives, so the next run in this process starts the
  // same way whichever mode ran last.
  State().compileLines = true;
  return outcome;
}

// The text run goes first and gives the expected values. Each field is compared on its own, so a
// failure names the field that differs.
void ExpectSameRun(const std::vector<std::string>& lines) {
  Outcome text = Run(lines, false);
  Outcome compiled = Run(lines, true);
  EXPECT_EQ(compiled.run.code, text.run.code);
  EXPECT_EQ(compiled.run.line, text.run.line);
  EXPECT_EQ(compiled.run.rows, text.run.rows);
  EXPECT_EQ(compiled.names, text.names);
  EXPECT_EQ(compiled.variables, text.variables);
}

struct Program {
  const char* what;
  std::vector<std::string> lines;
};

// Builds count lines (SEJA $v0 1, SEJA $v1 1 and so on) that enter count distinct names before the
// lines of after run. Those lines then meet a name table already holding that many names.
std::vector<std::string> ManyNames(int count, std::vector<std::string> after) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("SEJA $v" + std::to_string(i) + " 1");
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

TEST(CompilerTest, CompiledLinesRunAsTheReadersRead) {
  // A single line whose text after the condition is over 10000 characters long.
  const std::string longTail = "SE (1) = 1 ESCREVE \"" + std::string(10050, 'x') + "\"";
  // Each program aims at a place where compiled code could differ from the readers: edge values,
  // failures partway through a line, nesting, calls, jumps and lines built while the program runs.
  const Program programs[] = {
      {"an ENQUANTO loop with an expression",
       {"SEJA $i 0", "SEJA $s 0", "ENQUANTO $i < 50", "SOMA $i 1", "SEJA $s ($i * 3 - $s / 2)",
        "FIM ENQUANTO", "ESCREVE $i \" \" $s"}},
      {"a counted loop with three SE",
       {"REPETE $i 30", "SEJA $r ($i - $i / 7 * 7)", "SE $r = 0 SOMA $a 1", "SE $r > 3 SOMA $b 2",
        "SE $r < 2", "SOMA $c $r", "FIM SE", "FIM REPETE", "ESCREVE $a \" \" $b \" \" $c"}},
      {"an operand cut after its closing parenthesis", {"SEJA $a = 1", "SEJA $a (2+3)*4"}},
      {"an operator without a factor", {"SEJA $a (1 + )", "SEJA $b (2 * )", "ESCREVE $a $b"}},
      {"an operator after a dropped one", {"SEJA $a (1 + + 2)"}},
      {"division by zero in an expression", {"SEJA $a 5", "SEJA $a (7/0)"}},
      {"a variable that holds no integer",
       {"SEJA $t \"abc\"", "SEJA $n 4", "SEJA $a ($n + 1)", "SEJA $b ($t + $novo)"}},
      {"an underscore ends a name in an expression", {"SEJA $a_b 3", "SEJA $c ($a_b)"}},
      {"the single operand is stored before the text left over fails", {"SEJA x 1 2"}},
      {"a failed function leaves the variable", {"SEJA $p 9", "SEJA $p PALAVRA 0 \"um dois\""}},
      {"functions",
       {"SEJA $s \"o rato roeu\"", "SEJA $w PALAVRA 2 $s", "SEJA $p POS \"roeu\" $s",
        "SEJA $n TAMANHO $w", "COPIA $c $s $p ($p + $n - 1)", "SEJA $m MAIUSC $c",
        "SEJA $k CHR \"#65\"", "SEJA $q ASC \"A\"", "ESCREVE $w $p $n $c $m $k $q"}},
      {"comparisons",
       {"SE \"\" = 0 ESCREVE 1",
        "SE 007 = 7 ESCREVE 2",
        "SE \"abc\" = \"ABC\" ESCREVE 3",
        "SEJA $x \"abc\"",
        "SE $x = \"ABC\" ESCREVE 4",
        "SE $x == \"ABC\" ESCREVE 5",
        "SE 10 > 9 ESCREVE 6",
        "SE -3 < -5 ESCREVE 7",
        "SE \"9a\" < 10 ESCREVE 8",
        "SEJA $m -3",
        "SEJA $n (0 - 5)",
        "SE $m < $n ESCREVE 9",
        "SE $m = -3 ESCREVE 10",
        "SE nao$m = 1 ESCREVE 11",
        "SE N\xC3O 1 = 1 ESCREVE 12",
        "SE \"abab\" *= \"ab\" ESCREVE 13",
        "SE \"abab\" =* \"\" ESCREVE 14",
        "SE \"abc\" *=* \"b\" ESCREVE 15",
        "SEJA $z \"\"",
        "SE $z < 0 ESCREVE 16",
        "SE 0000000000000000000000001 = 1 ESCREVE 17"}},
      {"membership",
       {"LISTA [l] CRIA", "LISTA [l] ADICIONA 007", "LISTA [l] ADICIONA \"Abc\"", "SEJA $n (3 + 4)",
        "SE $n EM [l] ESCREVE 1", "SE \"ABC\" EM [l] ESCREVE 2", "SE NAO 8 EM [l] ESCREVE 3",
        "SE 1 EM [falta] ESCREVE 4"}},
      {"a list that does not exist", {"LISTA [x] ADICIONA $a"}},
      {"counters",
       {"SEJA $a \"item 999\"",
        "SOMA $a 1",
        "SEJA $b \"12-3\"",
        "SOMA $b 5",
        "SEJA $c \"a-\"",
        "SOMA $c 1",
        "SEJA $d 2147483647",
        "SOMA $d 1",
        "SEJA $e -7",
        "SOMA $e 10",
        "SOMA $f 3",
        "SEJA $g 5",
        "SOMA $g -9",
        "REPETE $k 10",
        "SE $k = 3 SEJA $k \"+8\"",
        "FIM REPETE",
        "REPETE $m 3",
        "SOMA $m 0",
        "FIM REPETE",
        "REPETE $z 0",
        "FIM REPETE",
        "REPETE $w 2147483647",
        "SE $w = 3 SEJA $w 2147483646",
        "FIM REPETE"}},
      {"a counter that stops holding an integer", {"REPETE $i 5", "SEJA $i \"x\"", "FIM REPETE"}},
      {"a count that is not an integer", {"SEJA $n \"dez\"", "REPETE $i $n", "FIM REPETE"}},
      {"replacing",
       {"SEJA $p \"a\\\\\\\\b\"", "SUBSTITUI $p \"\\\\\\\\\" \"\\\\\"", "SEJA $q \"aab\"",
        "SUBSTITUI $q \"ab\" \"b\"", "SEJA $r 12", "SUBSTITUI $r 2 (1+2)", "SUBSTITUI $r $r \"x\"",
        "SUBSTITUI $s \"\" \"-\"", "ESCREVE $p $q $r $s", "SUBSTITUI $r"}},
      {"texts", {"SEJA $t \"ab\"", "CONCATENA $t $t", "CONCATENA $t (1+1)", "CONCATENA $t 1 2"}},
      {"calls",
       {"CHAMA @sub", "CHAMA @SUB", "DESVIA @fim", "@sub", "SOMA $x 1", "RETORNA", "@fim",
        "ESCREVE $x", "RETORNA"}},
      {"twenty-one calls", {"@a", "SOMA $n 1", "CHAMA @a"}},
      {"the first of two labels",
       {"DESVIA @dois", "@dois", "SOMA $x 1", "@dois", "SE $x < 3 DESVIA @dois", "ESCREVE $x"}},
      {"a label with trailing spaces", {"DESVIA @fim", "@fim "}},
      {"a jump by a name held in a variable",
       {"SEJA $d \"fim\"", "DESVIA $d", "SOMA $x 1", "@fim", "ESCREVE $x"}},
      {"block words after a one-line SE", {"SE 1 = 1 FIM SE"}},
      {"block words after a false one-line SE", {"SE 1 = 2 SEN\xC3O", "ESCREVE 1"}},
      {"one-line SE inside one-line SE", {"SE 1 = 1 SE 2 = 2 SE 3 = 3 SOMA $x 1", "ESCREVE $x"}},
      {"false blocks and SENAO",
       {"SE 1 = 2", "SE 1 = 1 ESCREVE 1", "FIM SE", "SE 1 = 2", "ESCREVE 2", "SEN\xC3O",
        "ESCREVE 3", "FIM SE", "SE 1 = 1", "ESCREVE 4", "SENAO", "ESCREVE 5", "FIM SE"}},
      {"FIM without a head", {"FIM REPETE"}},
      {"lines run from variables",
       {"SEJA $c \"SOMA $x 1\"", "REPETE $i 3", "CMD $c", "FIM REPETE", "CMD \"SE 1 = 2\"",
        "ESCREVE $x", "FIM SE", "CMD \"CHAMA @s\"", "TERMINA", "@s", "ESCREVE 9", "RETORNA"}},
      {"tracing", {"DEBUG", "SEJA $a (1+2)", "SE $a = 3 SOMA $a 1", "DEBUG -", "ESCREVE $a"}},
      {"a rest longer than an expression hands on", {longTail}},
      {"an invalid word", {"SOMA $a 1", "FAZ $a"}},
  };
  // Every program runs twice, once as text and once compiled, and both runs must end alike.
  ForEachCase(programs, &Program::what, [](const Program& p) { ExpectSameRun(p.lines); });
}

// With 100 or 101 names already entered, new names in an expression, a condition, a counter and a
// loop head must fail at the same line. Both runs must also record the same names.
TEST(CompilerTest, AFullNameTableComplainsOnce) {
  ExpectSameRun(ManyNames(100, {"SEJA $z ($p + $q)"}));
  ExpectSameRun(ManyNames(100, {"SEJA $z 1", "SE $y = 1 ESCREVE 1"}));
  ExpectSameRun(ManyNames(101, {"SOMA $v3 1", "REPETE $v4 2", "SOMA $novo 1", "FIM REPETE"}));
}

// The usual commands compile; lines the compiler does not cover stay text.
TEST(CompilerTest, StatisticsCountTheLinesLeftAsText) {
  // The lines are only added, never run. The counts are read from the stored program.
  testing_support::ResetAll();
  int32_t n = 0;
  for (const char* line :
       {"SEJA $a (1+2)", "SOMA $a 1", "SE $a = 4 CHAMA @s", "REPETE $i 3", "FIM REPETE", "* nota",
        "@s", "ESCREVE $a", "SEJA $d DATA", "SEJA x 1 2", "RETORNA"})
    ScriptAddLine(line, ++n);
  CompileStatistics statistics = ProgramCompileStatistics();
  // The six compiled lines are SEJA with an expression, SOMA, the one-line SE with CHAMA, REPETE,
  // FIM REPETE and RETORNA. The note and the label fall in neither count, so 11 lines give 6 and
  // 3.
  EXPECT_EQ(statistics.compiled, 6);
  EXPECT_EQ(statistics.text, 3);  // ESCREVE, the clock's value, a line that fails
}

}  // namespace
}  // namespace interpreter
