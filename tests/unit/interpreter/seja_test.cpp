// SEJA: assignment forms, built-in values and functions.
#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

// The clock variable is set before the reset, so DATA, HORA and DIA read one fixed moment in every
// test.
class SejaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<testing_support::ScopedEnv>("ORVALO_CLOCK", "2024-03-06T09:05:03");
    testing_support::ResetAll();
  }
  // The ScopedEnv is kept as a member so the clock setting lasts for the whole test.
  std::unique_ptr<testing_support::ScopedEnv> env_;
};

struct Case {
  const char* line;
  bool ok;
  const char* value;  // of $r afterwards
};

// "=" is optional, and quoted text is not expanded. A line with anything left after the value
// fails, though $r has already been stored. POS is counted from 1 and gives 0 for an empty or
// missing needle. PALAVRA splits on blanks: a leading blank makes word 1 empty, a word past the
// end is empty, and 0 fails. RAND gives 0 for limits of 1 or less.
TEST_F(SejaTest, Forms) {
  const Case cases[] = {
      {"SEJA $r = 5", true, "5"},
      {"SEJA $r 5", true, "5"},
      {"SEJA $R = \"x\" ", true, "x"},
      {"SEJA $r =", false, ""},
      {"SEJA $r", false, ""},
      {"SEJA $r = 1 2", false, "1"},  // assigned before the rest is checked
      {"SEJA $r = \"a$yb\"", true, "a$yb"},
      {"SEJA $r = (2+3)*4", false, "5"},
      {"SEJA $r = CRLF", true, "\r\n"},
      {"SEJA $r = data", true, "06/03/2024"},
      {"SEJA $r = HORA", true, "09:05:03"},
      {"SEJA $r = DIA", true, "Quarta"},
      {"SEJA $r = PARAMS", true, "0"},
      {"SEJA $r = TAMANHO \"abc\"", true, "3"},
      {"SEJA $r = TAMANHO", false, ""},
      {"SEJA $r = MAIUSC \"a\xE7\xE3o\"", true, "A\xC7\xC3O"},
      {"SEJA $r = TRIM \"  a b  \"", true, "a b"},
      {"SEJA $r = POS \"b\" \"abc\"", true, "2"},
      {"SEJA $r = POS \"\" \"abc\"", true, "0"},
      {"SEJA $r = POS \"z\" \"abc\"", true, "0"},
      {"SEJA $r = POS \"z\"", false, ""},
      {"SEJA $r = PALAVRA 2 \"um  dois tr\xEAs\"", true, "dois"},
      {"SEJA $r = PALAVRA 4 \"um  dois tr\xEAs\"", true, ""},
      {"SEJA $r = PALAVRA 1 \" um\"", true, ""},
      {"SEJA $r = PALAVRA 0 \"um\"", false, ""},
      {"SEJA $r = CHR \"#65\"", true, "A"},
      {"SEJA $r = CHR \"100#65\"", true, "A"},
      {"SEJA $r = CHR \"#321\"", true, "A"},
      {"SEJA $r = CHR \"#0#72\"", true, ""},
      {"SEJA $r = CHR \"201#65\"", true, ""},
      {"SEJA $r = CHR \"#x\"", true, ""},
      {"SEJA $r = ASC \"A\"", true, "#65"},
      {"SEJA $r = ASC \"AB\"", true, ""},
      {"SEJA $r = RAND 0", true, "0"},
      {"SEJA $r = RAND -4", true, "0"},
      {"SEJA $r = RAND \"x\"", false, ""},
      {"SEJA $r = RAND 1", true, "0"},
      {"SEJA $r = TAMANHO \"a\" \"b\"", false, ""},
  };
  testing_support::ForEachCase(cases, &Case::line, [&](const Case& c) {
    // Each row resets so $r starts unset. A failing row then shows whether it assigned before
    // failing.
    testing_support::ResetAll();
    EXPECT_EQ(ScriptExecuteLine(c.line, LineSource::Program), c.ok);
    EXPECT_EQ(Variable(NamedVariableCode("R")), c.value);
  });
}

// Single-letter variables are written and read without "$" and ignore case.
TEST_F(SejaTest, LetterVariablesIgnoreCase) {
  EXPECT_TRUE(ScriptExecuteLine("SEJA n = 3", LineSource::Program));
  EXPECT_TRUE(ScriptExecuteLine("SEJA $x = N", LineSource::Program));
  EXPECT_EQ(Variable(NamedVariableCode("x")), "3");
}

// RAND values stay in 0 to 5, and after ResetAll the same 50 values come back in the same order.
TEST_F(SejaTest, RandStaysInRangeAndRepeats) {
  std::vector<std::string> first;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(ScriptExecuteLine("SEJA $r = RAND 6", LineSource::Program));
    const std::string& value = Variable(NamedVariableCode("R"));
    int32_t n;
    ASSERT_TRUE(ToInteger(value, n));
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 6);
    first.push_back(value);
  }
  testing_support::ResetAll();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(ScriptExecuteLine("SEJA $r = RAND 6", LineSource::Program));
    EXPECT_EQ(Variable(NamedVariableCode("R")), first[static_cast<size_t>(i)]);
  }
}

// With the clock fixed, a 1000 ms pause raises TEMPO by exactly 100, so it counts in steps of 10
// ms.
TEST_F(SejaTest, TempoGrowsWithPauses) {
  ASSERT_TRUE(ScriptExecuteLine("SEJA $t = TEMPO", LineSource::Program));
  int32_t before;
  ASSERT_TRUE(ToInteger(Variable(NamedVariableCode("T")), before));
  EXPECT_GE(before, 0);
  EXPECT_LT(before, 10);
  screen::PauseMs(1000);
  ASSERT_TRUE(ScriptExecuteLine("SEJA $t = TEMPO", LineSource::Program));
  int32_t after;
  ASSERT_TRUE(ToInteger(Variable(NamedVariableCode("T")), after));
  EXPECT_EQ(after - before, 100);
}

// PARAMS gives the count followed by the parameters joined with spaces. Since "b c" holds a space,
// the count no longer matches the number of words.
TEST_F(SejaTest, Params) {
  ScriptSetParams({"a.mp3", "b c"});
  ASSERT_TRUE(ScriptExecuteLine("SEJA $p = PARAMS", LineSource::Program));
  EXPECT_EQ(Variable(NamedVariableCode("P")), "2 a.mp3 b c");
}

}  // namespace
}  // namespace interpreter
