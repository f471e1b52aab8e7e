// The desktop commands on a machine without a display: every argument form and failure,
// title patterns, and the clipboard kept in the process.
#include <gtest/gtest.h>

#include <string>

#include "automation/automation.h"
#include "interpreter/readers.h"
#include "interpreter/state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace automation {
namespace {

using testing_support::RunLines;
using testing_support::ScopedEnv;

struct PatternCase {
  const char* title;
  const char* pattern;
  bool matches;
};

TEST(TitlePatternTest, BeginAndEndRules) {
  const PatternCase cases[] = {
      {"BLOCO DE NOTAS", "NOTAS", true},
      {"BLOCO DE NOTAS", "*NOTAS", false},
      {"NOTAS DO DIA", "*NOTAS", true},
      {"BLOCO DE NOTAS", "NOTAS*", true},
      {"NOTAS DO DIA", "NOTAS*", false},
      // Only the first occurrence counts, also for the end.
      {"NOTAS E NOTAS", "NOTAS*", false},
      {"NOTAS", "*NOTAS*", true},
      {"NOTAS X", "*NOTAS*", false},
      {"SEM T\xCDTULO - BLOCO DE NOTAS", "BLOCO", true},
      // An empty pattern matches nothing, so no window is taken by accident.
      {"QUALQUER", "", false},
      {"QUALQUER", "*", false},
      {"QUALQUER", "**", false},
  };
  testing_support::ForEachCase(
      cases, [](const PatternCase& c) { return std::pair(c.title, c.pattern); },
      [&](const PatternCase& c) {
        EXPECT_EQ(TitleMatches(c.title, ParseTitlePattern(c.pattern)), c.matches);
      });
}

struct LineCase {
  const char* line;
  int code;    // the run's result: 0 ended normally, 1 failed
  int status;  // ioStatus afterwards, -1 when not checked
};

// No display: no window is ever found and events go nowhere, but the commands read their
// arguments and succeed or fail as they always do.
TEST(DesktopCommandsTest, ArgumentsWithoutADisplay) {
  ScopedEnv display("DISPLAY", "");
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  const LineCase cases[] = {
      {"ACIONA \"a\"", 0, -1},
      {"ACIONA \"A\"", 0, -1},
      {"ACIONA \"#65\"", 0, -1},
      {"ACIONA \"#144\"", 0, -1},
      {"ACIONA \"ctrl+shift+esc\"", 0, -1},
      {"ACIONA \"Ctrl+Alt+Delete\"", 0, -1},
      {"ACIONA \"shift+F5\"", 0, -1},
      {"ACIONA \"alt+x\"", 0, -1},
      {"ACIONA \"SHIFT+CTRL+X\"", 1, -1},
      // One character is always a key of its own: "#" alone types "#".
      {"ACIONA \"#\"", 0, -1},
      {"ACIONA \"ctrl+#\"", 1, -1},
      {"ACIONA \"#A\"", 1, -1},
      {"ACIONA \"#1x\"", 1, -1},
      {"ACIONA \"ab\"", 1, -1},
      {"ACIONA \"\"", 1, -1},
      {"ACIONA \"ctrl+\"", 1, -1},
      {"ACIONA \"a\" x", 1, -1},
      {"ACIONA", 1, -1},
      {"DIGITA \"A\xE7\xE3o!\"", 0, -1},
      {"DIGITA \"abc\" &", 0, -1},
      {"DIGITA \"a\" b", 1, -1},
      {"DIGITA", 1, -1},
      {"CLICA TELA 100,200", 0, -1},
      {"CLICA 10 20", 0, -1},
      {"clica duplo tela 1 , 2", 0, -1},
      {"CLICA NULO 1,2", 0, -1},
      {"CLICA TELA 1 2 3", 1, -1},
      {"CLICA TELA x 2", 1, -1},
      {"CLICA 1", 1, -1},
      {"CLICA", 1, -1},
      {"ESPERA MS 500", 0, 0},
      {"ESPERA 2", 0, 0},
      {"ESPERA -5", 0, 0},
      {"ESPERA 1 \"bloco\"", 0, 1},
      {"ESPERA MS 1 \"bloco\"", 0, 1},
      {"ESPERA 0 \"bloco\"", 0, 1},
      {"ESPERA 1 (", 0, 0},
      {"ESPERA", 1, -1},
      {"ESPERA x", 1, -1},
      {"ESPERA \"cinco\"", 1, -1},
      {"JANELA FECHA \"notas\"", 0, 1},
      {"JANELA OUTRO \"notas\"", 0, 1},
      {"JANELA FECHA", 1, -1},
      {"JANELA", 1, -1},
      {"CAPTURA TITULO t", 0, -1},
      {"CAPTURA T\xCDTULO t", 0, -1},
      {"CAPTURA FOCO t resto", 0, -1},
      {"CAPTURA OUTRA t", 0, -1},
      {"CAPTURA TITULO", 1, -1},
      {"CAPTURA", 1, -1},
      {"TRANSFERE DE a", 0, -1},
      {"TRANSFERE PARA a", 0, -1},
      {"TRANSFERE a", 1, -1},
      {"TRANSFERE DE a b", 1, -1},
      {"TRANSFERE PARA", 1, -1},
      {"HANDLE h", 0, -1},
      {"HANDLE", 1, -1},
      {"EXISTEPROG \"nao-existe-xyz.exe\" e", 0, -1},
      {"EXISTEPROG \"x\"", 1, -1},
      {"EXISTEPROG", 1, -1},
  };
  testing_support::ForEachCase(cases, &LineCase::line, [&](const LineCase& c) {
    auto run = RunLines({"SEJA t = \"antes\"", c.line});
    EXPECT_EQ(run.code, c.code);
    if (c.status >= 0) EXPECT_EQ(interpreter::State().ioStatus, c.status);
  });
  auto run =
      RunLines({"SEJA t = \"antes\"", "CAPTURA TITULO t", "ESCREVE \"[\" t \"]\"", "HANDLE h",
                "ESCREVE h", "EXISTEPROG \"nao-existe-xyz.exe\" e", "ESCREVE e"});
  EXPECT_EQ(run.rows[0], "[]");
  EXPECT_EQ(run.rows[1], "0");
  EXPECT_EQ(run.rows[2], "0");
}

TEST(DesktopCommandsTest, ClipboardRoundTrip) {
  ScopedEnv display("DISPLAY", "");
  auto run = RunLines({"SEJA a = \"A\xE7\xE3o \xE9 \xFAtil\"", "TRANSFERE DE a", "TRANSFERE PARA b",
                       "ESCREVE b", "SEJA c = \"\"", "REPETE i 2000", "CONCATENA c \"x\"",
                       "FIM REPETE", "TRANSFERE DE c", "TRANSFERE PARA d"});
  EXPECT_EQ(run.rows[0], "A\xE7\xE3o \xE9 \xFAtil");
  EXPECT_EQ(interpreter::Variable('D').size(), 1023u);
}

}  // namespace
}  // namespace automation
