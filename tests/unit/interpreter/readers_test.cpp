// The argument readers, expressions and conditions, as tables of cases.
#include "interpreter/readers.h"

#include <gtest/gtest.h>

#include "interpreter/script_list.h"
#include "interpreter/state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

// Every test in this fixture starts from a full ResetAll, so variables, names and lists set by one
// test are gone before the next test runs.
class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetAll(); }
};

// A row of the ReadOperand table gives the input, whether the read succeeds, the value it yields
// and the unread tail left in rest.
struct OperandCase {
  const char* text;
  bool ok;
  const char* value;
  const char* rest;
};

// The cases show several rules. Leading blanks are skipped, and a number stops at its first
// non-digit, so "12ab" gives 12 and leaves "ab". A doubled quote inside quotes yields one quote,
// and an unclosed quote runs to the end. A $name is looked up ignoring case, and an unknown name
// gives an empty value. A bare letter reads only one character as a variable, so "ab" gives A's
// value and leaves "b".
TEST_F(ReadersTest, ReadOperand) {
  Variable('A') = "alfa";
  Variable(NamedVariableCode("NOME")) = "Ana";
  Variable('N') = "7";
  // Parentheses evaluate a 32-bit expression with precedence and truncating division. 2147483647+1
  // wraps to -2147483648, and the minimum divided by -1 stays the minimum instead of failing. A
  // division outside the parentheses is left in rest. A lone operator before ")" is tolerated, but
  // two operators in a row fail.
  const OperandCase cases[] = {
      {"  12ab", true, "12", "ab"},
      {"-", true, "-", ""},
      {"-5 x", true, "-5", "x"},
      {"\"a\"\"b\" c", true, "a\"b", "c"},
      {"\"sem fim", true, "sem fim", ""},
      {"\"$y\"", true, "$y", ""},
      {"$nome resto", true, "Ana", "resto"},
      {"$NoMe", true, "Ana", ""},
      {"$novo", true, "", ""},
      {"$", false, "", ""},
      {"ab", true, "alfa", "b"},
      {"(2+3)*4", true, "5", "*4"},
      {"(2+3*4)", true, "14", ""},
      {"(2+3", false, "", ""},
      {"(n*2)", true, "14", ""},
      {"( 7 / 2 )", true, "3", ""},
      {"(-7/2)", true, "-3", ""},
      {"(1/0)", false, "", ""},
      {"(2147483647+1)", true, "-2147483648", ""},
      {"(-2147483647-1)/-1", true, "-2147483648", "/-1"},
      {"((-2147483647-1)/-1)", true, "-2147483648", ""},
      {"(5 + )", true, "5", ""},
      {"(5 + + 1)", false, "", ""},
      {"(5 * * 2)", false, "", ""},
      {"(5 * )", true, "5", ""},
      {"()", false, "", ""},
      {"", false, "", ""},
      {"   ", false, "", ""},
      {"#1", false, "", ""},
      {"\xE9", false, "", ""},
  };
  // Each row reads from its own copy of the text. Value and rest are compared only when both the
  // call and the row report success, so failing rows check just the flag.
  testing_support::ForEachCase(cases, &OperandCase::text, [&](const OperandCase& c) {
    std::string_view rest = c.text;
    std::string value;
    bool ok = ReadOperand(rest, value);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(rest, c.rest);
    }
  });
}

// In expressions an underscore ends a $name. A non-numeric variable fails as the first term, but
// after an operator it only ends the expression: "1+b" yields 1 and leaves "b". A space after a
// term also ends it, so "2 3" leaves "3".
TEST_F(ReadersTest, ExpressionVariables) {
  Variable(NamedVariableCode("A")) = "10";
  Variable('B') = "x";
  // HEX holds "$1F", which reads as hexadecimal 31, so "$hex*2" evaluates to 62.
  Variable(NamedVariableCode("HEX")) = "$1F";
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
    const char* rest;
  };
  // 4294967297 is 2^32 + 1, so a literal accumulated in 32 bits wraps to 1.
  const Case cases[] = {
      {"$a+1", true, 11, ""},
      {"$a_b", true, 10, "_b"},  // an underscore ends the name in expressions
      {"b+1", false, 0, ""},     // a variable that is not a number is an invalid token
      {"1+b", true, 1, "b"},
      {"$hex*2", true, 62, ""},
      {"2 3", true, 2, "3"},
      {"-(3)", true, -3, ""},
      {"--3", true, 3, ""},
      {"4294967297", true, 1, ""},  // literals accumulate in 32 bits
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    std::string_view rest = c.text;
    int32_t value = 0;
    bool ok = EvalExpression(rest, value);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(rest, c.rest);
    }
  });
}

// A letter target must not be followed by a letter or digit, so "ab" and "a1" fail while "a."
// succeeds. Its code is the uppercase letter's character code. A $name target takes a code from
// the name table starting at 91. Blanks after the target are skipped before rest is returned.
TEST_F(ReadersTest, ReadTarget) {
  struct Case {
    const char* text;
    bool ok;
    int code;
    const char* rest;
  };
  const Case cases[] = {
      {" a = 1", true, 'A', "= 1"}, {"Z", true, 'Z', ""},   {"ab", false, 0, ""},
      {"a1", false, 0, ""},         {"a.", true, 'A', "."}, {"$x_1 resto", true, 91, "resto"},
      {"$X_1", true, 91, ""},       {"$", false, 0, ""},    {"$ x", false, 0, ""},
      {"1", false, 0, ""},          {"", false, 0, ""},
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    // Each case starts with an empty name table, so the first name read in that case always takes
    // code 91.
    testing_support::ResetAll();
    std::string_view rest = c.text;
    int code = 0;
    bool ok = ReadTarget(rest, code);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(rest, c.rest);
    }
  });
}

// Names get codes in order of first use: V0 through V100 map to 91 through 191, and lookups ignore
// case. With the table full, a new name gives -1, and ReadTarget fails and writes the limit
// message on row 1.
TEST_F(ReadersTest, NameTableHoldsOneHundredAndOneNames) {
  for (int i = 0; i < 101; ++i) EXPECT_EQ(NamedVariableCode("V" + std::to_string(i)), 91 + i);
  EXPECT_EQ(NamedVariableCode("v0"), 91);
  EXPECT_EQ(NamedVariableCode("OUTRA"), -1);
  std::string_view rest = "$outra";
  int code;
  EXPECT_FALSE(ReadTarget(rest, code));
  EXPECT_EQ(testing_support::RowText(1), "Muitas vari\xE1veis no programa (m\xE1ximo 101)");
}

// A channel is "#" followed by exactly one digit, and blanks after it are skipped. A list name
// sits in brackets, and its first character is taken literally even when it is "]". Empty or
// unclosed brackets fail. Unlike a channel read, rest keeps the blank that follows the list name.
TEST_F(ReadersTest, ReadChannelAndListName) {
  struct ChannelCase {
    const char* text;
    bool ok;
    int channel;
    const char* rest;
  };
  const ChannelCase channels[] = {
      {" #3  x", true, 3, "x"}, {"#3", true, 3, ""}, {"#12", false, 0, ""},
      {"#a", false, 0, ""},     {"3", false, 0, ""}, {"#", false, 0, ""},
  };
  testing_support::ForEachCase(channels, &ChannelCase::text, [&](const ChannelCase& c) {
    std::string_view rest = c.text;
    int channel = -1;
    bool ok = ReadChannel(rest, channel);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(channel, c.channel);
      EXPECT_EQ(rest, c.rest);
    }
  });
  struct ListCase {
    const char* text;
    bool ok;
    const char* name;
    const char* rest;
  };
  const ListCase lists[] = {
      {"[minha lista] CRIA", true, "minha lista", " CRIA"},
      {"[]] x", true, "]", " x"},
      {"[]", false, "", ""},
      {"[abc", false, "", ""},
      {"[", false, "", ""},
      {"abc]", false, "", ""},
  };
  testing_support::ForEachCase(lists, &ListCase::text, [&](const ListCase& c) {
    std::string_view rest = c.text;
    std::string name;
    bool ok = ReadListName(rest, name);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(rest, c.rest);
    }
  });
}

// The whole string must be a number. Leading blanks are allowed, but a trailing blank or a stray
// character fails. A sign and leading zeros are accepted, and "$", "x" or "0x" mark hexadecimal.
// Unlike expression literals, values outside the 32-bit range are refused rather than wrapped.
TEST_F(ReadersTest, ToInteger) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"42", true, 42},
      {"  -7", true, -7},
      {"+5", true, 5},
      {"$1F", true, 31},
      {"x10", true, 16},
      {"0x10", true, 16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"12 ", false, 0},
      {"1a", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"99999999999999999999", false, 0},
      {"999999999", true, 999999999},
      {"-999999999", true, -999999999},
      {"1234567890", true, 1234567890},
      {"-0", true, 0},
      {"007", true, 7},
      {"-1-", false, 0},
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    int32_t value = 0;
    EXPECT_EQ(ToInteger(c.text, value), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
  });
}

// Twenty zeros are put before a digit string, and at most the last 21 characters are kept: ""
// gives 20 zeros, "7" gives 21 characters, and a 26-digit string loses its 5 leading ones. Letters
// are uppercased, and "-3" is left as it stands.
TEST_F(ReadersTest, CompareKey) {
  EXPECT_EQ(CompareKey(""), std::string(20, '0'));
  EXPECT_EQ(CompareKey("7"), std::string(20, '0') + "7");
  EXPECT_EQ(CompareKey("abc\xE7"), "ABC\xC7");
  EXPECT_EQ(CompareKey("-3"), "-3");
  EXPECT_EQ(CompareKey(std::string(25, '1') + "2"), std::string(20, '1') + "2");
}

// Numbers compare by value, so 007 equals 7. "=" ignores case while "==" does not. Mixed operands
// compare as keys: "9A" against the zero-padded "10" loses at the first character, so "9a" < 10 is
// false. The negation word may touch the operand and inverts the result. The *=*, =* and *= tests
// all succeed on "abab" with "ab" or "ba" and all fail on an empty pattern. EM matches list items
// the same way "=" does. An unknown list fails.
TEST_F(ReadersTest, Conditions) {
  Variable(NamedVariableCode("X")) = "1";
  Variable('A') = "abab";
  // Lists are set straight into State slots, and EM finds them by the name field, not by slot
  // number.
  State().lists[0] = std::make_unique<ScriptList>();
  State().lists[0]->name = "cores";
  State().lists[0]->AddItem("Azul");
  State().lists[0]->AddItem("007");
  State().lists[1] = std::make_unique<ScriptList>();
  State().lists[1]->name = "vazia";
  struct Case {
    const char* text;
    bool ok;
    bool truth;
    const char* rest;
  };
  const Case cases[] = {
      {"\"\" = 0", true, false, ""},
      {"007 = 7", true, true, ""},
      {"\"abc\" = \"ABC\"", true, true, ""},
      {"\"abc\" == \"ABC\"", true, false, ""},
      {"10 > 9", true, true, ""},
      {"-3 < -5", true, true, ""},
      {"\"9a\" < 10", true, false, ""},
      {"1 <= 1 DESVIA x", true, true, "DESVIA x"},
      {"2 >= 3", true, false, ""},
      {"2 <> 3", true, true, ""},
      {"n\xE3o 1 = 1", true, false, ""},
      {"N\xC3O 1 = 2", true, true, ""},
      {"nao$x = 1", true, false, ""},
      {"NAO", false, false, ""},
      {"a *=* \"ba\"", true, true, ""},
      {"a *=* \"\"", true, false, ""},
      {"a =* \"ab\"", true, true, ""},
      {"a =* \"\"", true, false, ""},
      {"a *= \"ab\"", true, true, ""},
      {"a *= \"\"", true, false, ""},
      {"\"azul\" EM [cores]", true, true, ""},
      {"7 em [cores]", true, true, ""},
      {"\"verde\" EM [cores]", true, false, ""},
      {"1 EM [vazia]", true, false, ""},
      {"NAO 1 EM [vazia]", true, true, ""},
      {"1 EM [nenhuma]", false, false, ""},
      {"1 ! 2", false, false, ""},
      {"1 =", false, false, ""},
      {"1", false, false, ""},
      {"", false, false, ""},
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    std::string_view rest = c.text;
    bool truth = false;
    bool ok = EvalCondition(rest, truth);
    EXPECT_EQ(ok, c.ok);
    if (ok && c.ok) {
      EXPECT_EQ(truth, c.truth);
      EXPECT_EQ(rest, c.rest);
    }
  });
}

}  // namespace
}  // namespace interpreter
