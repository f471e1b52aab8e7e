// The block searches answered from the program index against plain line-by-line scans,
// on generated programs.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "base/bytes.h"
#include "interpreter/control.h"
#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

// ---- Plain scans, written straight from the rules ----------------------------------

std::string Normalise(const std::string& line) {
  std::string trimmed = base::Trim(line);
  std::string out;
  for (char c : trimmed) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(base::UpperByte(static_cast<unsigned char>(c)));
  }
  return out;
}

const std::string& Line(int32_t n) {
  return State().programStore[static_cast<size_t>(n)];
}

bool ScanIsBlockSe(const std::string& normalised) {
  if (normalised.rfind("SE ", 0) != 0) return false;
  std::string_view rest = std::string_view(normalised).substr(3);
  bool truth;
  return EvalCondition(rest, truth) && rest.empty();
}

int32_t ScanSkipFalseBlock(int32_t s) {
  const int32_t count = State().lineCount;
  int depth = 1;
  for (int32_t n = s + 1; n <= count; ++n) {
    std::string text = Normalise(Line(n));
    if (ScanIsBlockSe(text)) {
      ++depth;
    } else if (text == "FIM SE") {
      --depth;
      return depth == 0 ? n : s;
    } else if (text == "SENAO" || text == "SEN\xC3O") {
      return depth == 1 ? n : s;
    }
  }
  return count + 1;
}

int32_t ScanSkipToEnd(int32_t s, const std::string& name) {
  for (int32_t n = s + 1; n <= State().lineCount; ++n)
    if (Normalise(Line(n)) == "FIM " + name) return n;
  return State().lineCount + 1;
}

int32_t ScanLoopHead(int32_t s, const std::string& word) {
  for (int32_t n = s - 1; n >= 1; --n) {
    std::string trimmed = base::Trim(Line(n));
    size_t space = trimmed.find(' ');
    if (space != std::string::npos && base::UpperLatin1(trimmed.substr(0, space)) == word) return n;
  }
  return 0;
}

// ---- Index answers ------------------------------------------------------------------

int32_t IndexSkipFalseBlock(int32_t s) {
  State().currentLine = s;
  SkipFalseBlock();
  return State().currentLine;
}

int32_t IndexSkipToEnd(int32_t s, BlockName name) {
  State().currentLine = s;
  SkipToEnd(name);
  return State().currentLine;
}

// Lines a generated program is made of: block ends in several spellings, block SEs,
// one-line SEs, SEs whose verdict depends on variables and lists, and look-alikes.
const char* const kPieces[] = {
    "SE $a = 1",
    "  se   $a   =  1  ",
    "SE $a = 1 ESCREVE \"x\"",
    "SE (x) = 1",
    "SE (x + 1)",
    "SE $a EM [lista]",
    "SE 1 = 1 SE",
    "SE",
    "SE  ",
    "SEJA $a = 1",
    "FIM SE",
    "fim   se",
    " FIM SE ",
    "FIM SE X",
    "FIMSE",
    "SENAO",
    "sen\xE3o",
    "SEN\xC3O x",
    "ENQUANTO $a < 3",
    "enquanto",
    "ENQUANTO\t1 = 1",
    "FIM ENQUANTO",
    "fim  enquanto",
    "REPETE i 3",
    " repete x 1",
    "REPETE",
    "FIM REPETE",
    "Fim Repete ",
    "* SE $a = 1",
    "@SE",
    "",
    "ESCREVE \"FIM SE\"",
    "SE NAO$a = 2",
};

void Generate(std::mt19937& random, int32_t lines) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  for (int32_t n = 1; n <= lines; ++n) ScriptAddLine(kPieces[pick(random)], n);
}

TEST(ControlIndexTest, AnswersMatchLineByLineScans) {
  std::mt19937 random(1234);
  for (int program = 0; program < 60; ++program) {
    testing_support::ResetAll();
    const int32_t lines = 5 + program * 3;
    Generate(random, lines);
    ScriptEnsureIndex();
    // Several rounds with different states: the verdicts of SE lines that read variable
    // values or lists change between rounds, the others are kept by the index.
    for (int round = 0; round < 3; ++round) {
      Variable('X') = round == 1 ? "0" : "abc";
      if (round == 2) {
        std::string_view create = "[lista] CRIA";
        ScriptDispatch("LISTA", create);
      }
      for (int32_t s = 0; s <= lines + 1; ++s) {
        SCOPED_TRACE("program " + std::to_string(program) + " round " + std::to_string(round) +
                     " line " + std::to_string(s));
        EXPECT_EQ(IndexSkipFalseBlock(s), ScanSkipFalseBlock(s));
        EXPECT_EQ(IndexSkipToEnd(s, BlockName::Se), ScanSkipToEnd(s, "SE"));
        EXPECT_EQ(IndexSkipToEnd(s, BlockName::Enquanto), ScanSkipToEnd(s, "ENQUANTO"));
        EXPECT_EQ(IndexSkipToEnd(s, BlockName::Repete), ScanSkipToEnd(s, "REPETE"));
        EXPECT_EQ(LoopHeadAbove(BlockName::Enquanto, s), ScanLoopHead(s, "ENQUANTO"));
        EXPECT_EQ(LoopHeadAbove(BlockName::Repete, s), ScanLoopHead(s, "REPETE"));
      }
    }
  }
}

// The skip enters the names its conditions mention, as the line-by-line scan does.
TEST(ControlIndexTest, SkipEntersNamesLikeTheScan) {
  testing_support::ResetAll();
  const char* lines[] = {"SE $a = 1", "SE $novo = 2 ESCREVE \"x\"", "FIM SE", "SE 1 = 2",
                         "SE 1 = 1",  "SE $outro = 1 ESCREVE 1",    "FIM SE"};
  int32_t n = 0;
  for (const char* line : lines) ScriptAddLine(line, ++n);
  ScriptEnsureIndex();
  EXPECT_EQ(IndexSkipFalseBlock(1), 3);
  ASSERT_EQ(State().variableNames.size(), 1u);
  EXPECT_EQ(State().variableNames[0], "NOVO");
  // After a block SE the verdicts no longer matter, but the lines are still read.
  EXPECT_EQ(IndexSkipFalseBlock(4), 4);
  ASSERT_EQ(State().variableNames.size(), 2u);
  EXPECT_EQ(State().variableNames[1], "OUTRO");
}

// A long program costs the same per search wherever the search starts.
TEST(ControlIndexTest, SearchesInLongProgramsAreImmediate) {
  testing_support::ResetAll();
  const int32_t lines = kMaxLines;
  for (int32_t n = 1; n <= lines; ++n) ScriptAddLine(n % 2 ? "SE $a = 1 SEJA b = 1" : "* x", n);
  ScriptAddLine("FIM SE", lines);
  ScriptEnsureIndex();
  EXPECT_EQ(IndexSkipFalseBlock(1), lines);  // the first skip reads every one-line SE once
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(IndexSkipFalseBlock(1), lines);
    ASSERT_EQ(IndexSkipToEnd(1, BlockName::Se), lines);
    ASSERT_EQ(LoopHeadAbove(BlockName::Repete, lines), 0);
  }
  // A scan of the 500000 lines per search would take minutes here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A false SE above a deep nest of block SEs: once their verdicts are known, the skip
// does not read them again.
TEST(ControlIndexTest, DeepNestsAreSkippedAtOnce) {
  testing_support::ResetAll();
  const int32_t lines = 300000;
  ScriptAddLine("SE 1 = 2", 1);
  for (int32_t n = 2; n < lines; ++n) ScriptAddLine(n % 3 ? "SE 1 = 1" : "SE $a = 1 ESCREVE 1", n);
  ScriptAddLine("FIM SE", lines);
  ScriptEnsureIndex();
  EXPECT_EQ(IndexSkipFalseBlock(1), 1);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(IndexSkipFalseBlock(1), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace interpreter
