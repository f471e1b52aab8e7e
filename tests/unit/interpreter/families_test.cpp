// Control flow, lists, text and encoding commands through whole programs: hostile
// input, file encodings, and list membership at scale.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::RunLines;
using testing_support::TempFolder;

// Reads the whole file as bytes, so CR LF pairs and every byte value come back unchanged.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Wraps text in double quotes without escaping, so the text must not contain a quote itself.
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

struct Outcome {
  int code;
  int line;
};

void ExpectRun(const std::vector<std::string>& lines, Outcome expected, const char* what) {
  auto run = RunLines(lines);
  EXPECT_FALSE(run.halted) << what;
  EXPECT_EQ(run.code, expected.code) << what;
  EXPECT_EQ(run.line, expected.line) << what;
}

TEST(FamiliesTest, HostileControlFlowEndsCleanly) {
  std::string deepSe;
  // 5000 one-line SEs chained on a single line, past the nesting limit.
  for (int i = 0; i < 5000; ++i) deepSe += "SE 1 = 1 ";
  deepSe += "SEJA x = 1";
  std::string deepCmd = "SEJA x = 1";
  for (int i = 0; i < 12; ++i) {
    std::string quoted;
    // Each level doubles the quotes inside, so the innermost SEJA is wrapped in twelve CMDs and
    // its text survives every unwrapping.
    for (char c : deepCmd) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    deepCmd = "CMD \"" + quoted + "\"";
  }
  std::string deepExpression =
      "SEJA x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
  std::string manyMinus = "SEJA x = (" + std::string(100000, '-') + "1)";

  ExpectRun({deepSe}, {1, 1}, "one-line SE nested past the limit");
  ExpectRun({deepCmd, "ESCREVE x"}, {0, 3}, "CMD nested a dozen times");
  ExpectRun({deepExpression}, {1, 1}, "parentheses nested past the limit");
  ExpectRun({manyMinus}, {1, 1}, "signs nested past the limit");
  ExpectRun({"RETORNA"}, {1, 1}, "RETORNA with nothing pending");
  ExpectRun({"FIM REPETE"}, {1, 1}, "FIM REPETE without a head");
  ExpectRun({"FIM ENQUANTO"}, {1, 1}, "FIM ENQUANTO without a head");
  ExpectRun({"FIM"}, {1, 1}, "FIM alone");
  ExpectRun({"SE 1 = 1", "SENAO x"}, {1, 2}, "SENAO with an argument");
  ExpectRun({"DESVIA @nada"}, {1, 1}, "a label that does not exist");
  ExpectRun({"DESVIA @a b", "@a b"}, {1, 1}, "a label name with a space");
  ExpectRun({"SEJA $d = \"@e\"", "DESVIA $d", "@e"}, {1, 2}, "a held name with its @");
  ExpectRun({"CMD \"* nota\"", "CMD \"@r\"", "CMD \"\""}, {0, 4}, "CMD of nothing");
  ExpectRun({"SE 1 = 1 DESVIA @fim", "SEJA", "@fim"}, {0, 4}, "a jump from a one-line SE");
  // A counter at the largest integer ends the loop instead of wrapping round.
  ExpectRun({"REPETE i 2147483647", "SEJA i = 2147483647", "FIM REPETE", "ESCREVE i"}, {0, 5},
            "REPETE at the largest integer");
  // The run is repeated to read the screen. The value written after the loop is 2147483648, one
  // above the count given to REPETE.
  auto run = RunLines({"REPETE i 2147483647", "SEJA i = 2147483647", "FIM REPETE", "ESCREVE i"});
  EXPECT_EQ(run.rows[0], "2147483648");
}

// SOMA and REPETE keep the parse of their line after the first reading; the values of
// the variables they name are still read every time.
TEST(FamiliesTest, RememberedArgumentsReadValuesAfresh) {
  struct Case {
    std::vector<std::string> lines;
    Outcome outcome;
    const char* firstRow;
  };
  // In the first case $n is 1, 2 and 3 when added, so $s ends at 6. In the last, $t takes 5 twice
  // and $k ends at 3, written together as 103. The middle cases turn a value read by a remembered
  // line into a text, and the failure lands on the line that reads it next.
  const Case cases[] = {
      {{"SEJA $n = 1", "REPETE i 3", "SOMA $s $n", "SOMA $n 1", "FIM REPETE", "ESCREVE $s"},
       {0, 7},
       "6"},
      {{"SEJA $c = 2", "REPETE i $c", "SE i = 2 SEJA $c = \"x\"", "FIM REPETE"}, {1, 2}, ""},
      {{"SEJA $d = 1", "REPETE i 3", "SOMA $s $d", "SEJA $d = \"y\"", "FIM REPETE"}, {1, 3}, ""},
      {{"REPETE i 3", "SE i = 2 SEJA i = \"z\"", "FIM REPETE"}, {1, 1}, ""},
      {{"REPETE $k 2", "SOMA $t 5", "FIM REPETE", "ESCREVE $t $k"}, {0, 5}, "103"},
  };
  testing_support::ForEachCase(cases, &Case::lines, [&](const Case& c) {
    auto run = RunLines(c.lines);
    EXPECT_EQ(run.code, c.outcome.code) << c.lines[1];
    EXPECT_EQ(run.line, c.outcome.line) << c.lines[1];
    EXPECT_EQ(run.rows[0], c.firstRow) << c.lines[1];
  });
}

TEST(FamiliesTest, TerminaAndChamaBookkeeping) {
  auto run = RunLines({"CHAMA @s", "ESCREVE \"de volta\"", "TERMINA", "@s", "CHAMA @t", "RETORNA",
                       "@t", "RETORNA"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.line, 3);
  EXPECT_EQ(run.rows[0], "de volta");
  EXPECT_EQ(State().callDepth, 0);
  EXPECT_FALSE(State().quietEnd);
  // TERMINA with mudo is what sets quietEnd.
  RunLines({"TERMINA mudo"});
  EXPECT_TRUE(State().quietEnd);
}

TEST(FamiliesTest, RandomizaSeedsFromTheClock) {
  // The clock is fixed through the environment for this scope. The expected seed is the hour, 10,
  // times 360000, and any argument makes RANDOMIZA fail.
  testing_support::ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  auto run = RunLines({"RANDOMIZA"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(State().randomSeed, 10u * 360000u);
  EXPECT_EQ(RunLines({"RANDOMIZA x"}).code, 1);
}

TEST(FamiliesTest, ListMembershipStaysInStepAtScale) {
  // 5000 items are added and item 17 removed, then every counter value is tested. The run must
  // find 4999, must not find 0017, must find 0018 by value, and must finish within five seconds.
  std::vector<std::string> lines = {"LISTA [l] CRIA",
                                    "REPETE i 5000",
                                    "LISTA [l] ADICIONA i",
                                    "FIM REPETE",
                                    "LISTA [l] DELETA 17",
                                    "SEJA $n = 0",
                                    "REPETE i 5000",
                                    "SE i EM [l] SOMA $n 1",
                                    "FIM REPETE",
                                    "SE 0017 EM [l] ESCREVE \"17\"",
                                    "SE 0018 EM [l] ESCREVE \"18\"",
                                    "ESCREVE $n"};
  auto start = std::chrono::steady_clock::now();
  auto run = RunLines(lines);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "18");
  EXPECT_EQ(run.rows[1], "4999");

  // Matching ignores case. Of "a" and "A", one DELETA removes only one, so "a" is still found; a
  // second DELETA removes the other. A list deleted and created again starts empty.
  run = RunLines({"LISTA [l] CRIA", "LISTA [l] ADICIONA \"a\"", "LISTA [l] ADICIONA \"A\"",
                  "LISTA [l] DELETA \"a\"", "SE \"a\" EM [l] ESCREVE \"ainda\"",
                  "LISTA [l] DELETA \"a\"", "SE \"a\" EM [l] ESCREVE \"nunca\"", "LISTA [l] APAGA",
                  "LISTA [l] CRIA", "SE \"a\" EM [l] ESCREVE \"nunca\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "ainda");
  EXPECT_EQ(run.rows[1], "");
}

// The membership index is made by a list's first EM; what was added and removed before
// it, and what is added and removed after it, must both count.
TEST(FamiliesTest, ListMembershipBeforeAndAfterTheFirstTest) {
  // Traced: deleting SOL removes Sol, so sol misses while LUA and 007 hit. Then Sol comes back and
  // Lua goes, so sol hits, lua misses and NAO 7 is false, giving "lua 7 sol".
  auto run = RunLines({"LISTA [l] CRIA", "LISTA [l] ADICIONA \"Sol\"", "LISTA [l] ADICIONA \"lua\"",
                       "LISTA [l] ADICIONA 7", "LISTA [l] DELETA \"SOL\"", "SEJA $r = \"\"",
                       "SE \"sol\" EM [l] CONCATENA $r \"sol \"",
                       "SE \"LUA\" EM [l] CONCATENA $r \"lua \"",
                       "SE 007 EM [l] CONCATENA $r \"7 \"", "LISTA [l] ADICIONA \"Sol\"",
                       "LISTA [l] DELETA \"Lua\"", "SE \"sol\" EM [l] CONCATENA $r \"sol \"",
                       "SE \"lua\" EM [l] CONCATENA $r \"lua \"",
                       "SE NAO 7 EM [l] CONCATENA $r \"sem7 \"", "ESCREVE $r"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "lua 7 sol");

  // Numbers compare by value, whatever their leading zeros; zero and the empty text differ.
  struct Case {
    const char* item;
    const char* asked;
    bool in;
  };
  const Case cases[] = {{"0", "00", true},      {"0", "\"\"", false},       {"\"\"", "0", false},
                        {"\"\"", "\"\"", true}, {"10", "010", true},        {"10", "1", false},
                        {"100", "10", false},   {"\"a0\"", "\"A0\"", true}, {"\"a0\"", "0", false},
                        {"5", "\"5x\"", false}};
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.item, c.asked); },
      [&](const Case& c) {
        // Each case runs twice: once with the index made after the item is added, and once with it
        // made before, through an EM on the empty list.
        for (bool before : {true, false}) {
          std::vector<std::string> lines = {"LISTA [l] CRIA"};
          if (!before) lines.push_back("SE 1 EM [l] TERMINA");  // makes the index while empty
          lines.push_back(std::string("LISTA [l] ADICIONA ") + c.item);
          lines.push_back(std::string("SE ") + c.asked + " EM [l] ESCREVE \"sim\"");
          lines.push_back("ESCREVE \"fim\"");
          auto numbers = RunLines(lines);
          ASSERT_EQ(numbers.code, 0) << c.item << " " << c.asked;
          EXPECT_EQ(numbers.rows[0], c.in ? "sim" : "fim")
              << c.item << " EM " << c.asked << " " << before;
        }
      });
}

TEST(FamiliesTest, ListSubcommandsRefuseBadForms) {
  struct Case {
    const char* line;
    int code;
  };
  // The list [a] holds one item when each line runs, and [b] does not exist. ITEM counts from 0,
  // subcommand words ignore case, and text after TAMANHO $n does not make it fail.
  const Case cases[] = {
      {"LISTA [a] CRIA x", 1},     {"LISTA [a] APAGA x", 1},      {"LISTA [b] APAGA", 1},
      {"LISTA [b] TAMANHO $n", 1}, {"LISTA [a] TAMANHO", 1},      {"LISTA [a] ITEM x $v", 1},
      {"LISTA [a] ITEM -1 $v", 1}, {"LISTA [a] ITEM 0", 1},       {"LISTA [a] ADICIONA", 1},
      {"LISTA [a] LIMPA", 1},      {"LISTA a CRIA", 1},           {"LISTA [a] ITEM 0 $v", 0},
      {"LISTA [a] ItEm 0 $v", 0},  {"LISTA [a] TAMANHO $n x", 0},
  };
  testing_support::ForEachCase(cases, &Case::line, [&](const Case& c) {
    auto run = RunLines({"LISTA [a] CRIA", "LISTA [a] ADICIONA 1", c.line});
    EXPECT_EQ(run.code, c.code);
  });
}

TEST(FamiliesTest, FileBase64) {
  TempFolder folder;
  std::string data;
  for (int i = 0; i < 100; ++i) data += static_cast<char>(i * 7);
  std::string source = folder.Write("dados.bin", data);
  std::string encoded = (folder.path() / "dados.b64").string();
  std::string decoded = (folder.path() / "volta.bin").string();
  auto run = RunLines({"CODARQBASE64 " + Quoted(source) + " " + Quoted(encoded),
                       "DECODARQBASE64 " + Quoted(encoded) + " " + Quoted(decoded)});
  EXPECT_EQ(run.code, 0);
  std::string text = ReadFile(encoded);
  // 100 bytes are 33 groups of three plus one byte, so they give 34 groups of four characters (136
  // in all), ending in two pads. Lines of 64 followed by CR LF give 64, 64 and 8 characters, so
  // the text ends in == and CR LF.
  ASSERT_EQ(text.size(), 64u + 2 + 64 + 2 + 8 + 2);
  EXPECT_EQ(text.substr(64, 2), "\r\n");
  EXPECT_EQ(text.substr(130, 2), "\r\n");
  EXPECT_EQ(text.substr(138), "==\r\n");
  EXPECT_EQ(ReadFile(decoded), data);

  // A large file crosses the reading blocks and lines evenly.
  std::string large;
  // The bytes vary with i, so a misplaced block or line boundary would change the decoded file.
  for (int i = 0; i < 5000; ++i) large += static_cast<char>((i * 31) ^ (i >> 3));
  source = folder.Write("grande.bin", large);
  run = RunLines({"CODARQBASE64 " + Quoted(source) + " " + Quoted(encoded),
                  "DECODARQBASE64 " + Quoted(encoded) + " " + Quoted(decoded)});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadFile(decoded), large);

  // An empty source gives an empty destination.
  source = folder.Write("vazio.bin", "");
  run = RunLines({"CODARQBASE64 " + Quoted(source) + " " + Quoted(encoded)});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadFile(encoded), "");

  // Stray bytes, spaces and line breaks are skipped; the first "=" ends the text.
  std::string strays = folder.Write("sujo.b64", "YW J\r\njZ*G\x01V\xFFm=Zm9v");
  // Dropping the space, the CR LF, the asterisk and the bytes 0x01 and 0xFF leaves eight
  // characters before the =. Those decode to the six expected bytes, and the four characters after
  // the = are not read.
  run = RunLines({"DECODARQBASE64 " + Quoted(strays) + " " + Quoted(decoded)});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadFile(decoded), "abcdef");
}

TEST(FamiliesTest, FileBase64FailsCleanly) {
  TempFolder folder;
  std::string source = folder.Write("dados.bin", "abc");
  std::string missing = (folder.path() / "falta.bin").string();
  std::string noFolder = (folder.path() / "nao" / "existe.txt").string();
  // Each line must fail: a missing source; a destination in a missing folder, for both directions;
  // the same file as source and destination; a folder as the source; a missing destination; and a
  // device that refuses writes.
  const std::string cases[] = {
      "CODARQBASE64 " + Quoted(missing) + " " + Quoted(source),
      "CODARQBASE64 " + Quoted(source) + " " + Quoted(noFolder),
      "DECODARQBASE64 " + Quoted(source) + " " + Quoted(noFolder),
      "CODARQBASE64 " + Quoted(source) + " " + Quoted(source),
      "DECODARQBASE64 " + Quoted(folder.path().string()) + " " + Quoted(noFolder),
      "CODARQBASE64 " + Quoted(source),
      "CODARQBASE64 " + Quoted(source) + " " + Quoted("/dev/full"),
  };
  testing_support::ForEachCase(cases, std::identity(), [](const std::string& line) {
    auto run = RunLines({line});
    EXPECT_EQ(run.code, 1);
  });
  EXPECT_EQ(ReadFile(source), "abc");  // naming the source twice does not destroy it
}

TEST(FamiliesTest, InPlaceEncodingsNeedAVariable) {
  auto run = RunLines(
      {"SEJA a = \"ab\"", "CODBASE64 a resto ignorado", "ESCREVE a", "ANSIPARAUTF8 \"x\""});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.line, 4);
  EXPECT_EQ(run.rows[0], "YWI=");
}

// Name look-ups are cached by where the text lies; a text built later at the same place
// must still be read for what it says.
TEST(FamiliesTest, NameLookUpsFollowTheText) {
  testing_support::ResetAll();
  // The same string object holds each name in turn. A cache keyed only by where the text lies
  // would therefore hand beta the code of alfa. ALFA getting alfa's code shows that names ignore
  // case.
  std::string buffer = "alfa";
  int first = NamedVariableCode(buffer);
  buffer = "beta";
  int second = NamedVariableCode(buffer);
  EXPECT_NE(first, second);
  buffer = "ALFA";
  EXPECT_EQ(NamedVariableCode(buffer), first);
  buffer = "beta";
  EXPECT_EQ(NamedVariableCode(buffer), second);
}

}  // namespace
}  // namespace interpreter
