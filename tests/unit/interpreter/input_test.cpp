// LE: key texts with and without modifier flags, quiet and hidden lines, forms not built.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::RunLines;

// keys is the typed input in brace notation, and line is the LE form under test. With TECLA, three
// flag digits come before the key text. "{Shift+A}" gives "100#65", "{Ctrl+Right}" gives
// "010#0#116", and "{Ctrl+Shift+F5}" gives "110#0#98", while a key like {Up} gives a two-code text
// "#0#72".
struct KeyCase {
  const char* keys;
  const char* line;
  const char* text;  // what the variable holds
};

TEST(LeTest, KeyTexts) {
  const KeyCase cases[] = {
      {"a", "LE MUDO x &", "a"},
      {"{Enter}", "LE MUDO x &", "#13"},
      {"{Esc}", "LE MUDO x &", "#27"},
      {"{Tab}", "le mudo x&", "#9"},
      {"{Up}", "LE MUDO x &", "#0#72"},
      {"{F5}", "L\xCA MUDO x &", "#0#63"},
      {"\xE7", "LE x &", "\xE7"},
      {"{Shift+A}", "LE TECLA x", "100#65"},
      {"a", "LE TECLA x", "000#97"},
      {"{Ctrl+Right}", "LE MUDO TECLA x &", "010#0#116"},
      {"{Ctrl+Shift+F5}", "LE tecla x", "110#0#98"},
      {"{Enter}", "LE TECLA x", "000#13"},
  };
  testing_support::ForEachCase(
      cases, [](const KeyCase& c) { return std::pair(c.line, c.keys); },
      [&](const KeyCase& c) {
        // "fim" must land on the first row, showing that none of these LE forms writes anything
        // there.
        auto run = RunLines({c.line, "ESCREVE \"fim\""}, c.keys);
        EXPECT_EQ(run.code, 0);
        // The variable is looked up by its upper-case letter, as the script's x is stored under
        // 'X'.
        EXPECT_EQ(Variable('X'), c.text);
        EXPECT_EQ(run.rows[0], "fim");
      });
}

// Three Enter-ended lines fill $nome, x and y. The fourth, read by plain LE, is shown but stored
// nowhere, so the last ESCREVE gives "Anabc".
TEST(LeTest, Lines) {
  auto run = RunLines({"LE MUDO $nome", "LE x", "LE EDITA y", "LE", "ESCREVE $nome x y"},
                      "Ana{Enter}b{Enter}c{Enter}zz{Enter}");
  EXPECT_EQ(run.code, 0);
  // The field editor leaves the cursor at the field's start, where LE's plain input
  // then writes.
  EXPECT_EQ(run.rows[2], "zz");
  EXPECT_EQ(run.rows[3], "Anabc");
}

// The typed characters are stored on the screen with attribute 0, so they are not visible, while
// the attribute set before LE is back in effect afterwards.
TEST(LeTest, PasswordsAreNotVisible) {
  testing_support::ScopedEnv keys("ORVALO_KEYS", "abc{Enter}");
  testing_support::ResetAll();
  screen::ScreenSetCurrentAttribute(0x1E);
  ASSERT_TRUE(ScriptExecuteLine("LE SENHA s", LineSource::Program));
  EXPECT_EQ(Variable('S'), "abc");
  EXPECT_EQ(screen::ScreenCharAt(1, 1), 'a');
  EXPECT_EQ(screen::ScreenAttrAt(1, 1), 0);
  EXPECT_EQ(screen::ScreenAttrAt(3, 1), 0);
  EXPECT_EQ(screen::ScreenCurrentAttribute(), 0x1E);
}

// Every one of these forms ends the run with code 1, even with a key line waiting.
TEST(LeTest, FormsThatFail) {
  const char* const lines[] = {"LE MOUSE x",   "LE RATO x y z", "LE MOUSE TELA", "LE CONSOLE",
                               "LE CONSOLE 1", "LE MUDO",       "LE #x a",       "LE 1"};
  testing_support::ForEachCase(lines, std::identity(), [](const char* line) {
    auto run = RunLines({line}, "a{Enter}");
    EXPECT_EQ(run.code, 1);
  });
}

TEST(LeTest, MouseAndConsole) {
  // The headless display has no pointer: both positions are 0, 0.
  auto run = RunLines({"SEJA x = 9", "SEJA y = 9", "LE MOUSE x y", "LE rato tela $a $b",
                       "SEJA c = \"velho\"", "LE CONSOLE c", "ESCREVE x y $a $b \"[\" c \"]\""});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "0000[]");
}

// "LE &" takes the single key 'a' and discards it, so the next read gets 'b'.
TEST(LeTest, AKeyAloneIsThrownAway) {
  auto run = RunLines({"LE &", "LE MUDO x &", "ESCREVE x"}, "ab");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "b");
}

}  // namespace
}  // namespace interpreter
