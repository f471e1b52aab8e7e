// Running programs: the command text, arguments kept literal, captured output, the
// process list, reaping, and the pause after coming back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation.h"
#include "automation/automation_state.h"
#include "host/clock/clock.h"
#include "host/process/spawn.h"
#include "interpreter/readers.h"
#include "screen/config.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace automation {
namespace {

using testing_support::RunLines;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

struct SplitCase {
  const char* text;
  const char* program;
  const char* parameters;
};

TEST(ProgramTextTest, ProgramAndParameters) {
  const SplitCase cases[] = {
      {"prog", "prog", ""},
      {"prog a b", "prog", "a b"},
      {"prog  a ", "prog", " a "},
      {"\"/opt/Meu Programa/x\"  -a  ", "/opt/Meu Programa/x", "-a"},
      {"\"sem fim de aspas", "sem fim de aspas", ""},
      {"\"\" resto", "", "resto"},
  };
  testing_support::ForEachCase(cases, &SplitCase::text, [&](const SplitCase& c) {
    std::string program, parameters;
    SplitProgram(c.text, program, parameters);
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(parameters, c.parameters);
  });
  std::string program, parameters;
  SplitProgram("p " + std::string(1200, 'x'), program, parameters);
  EXPECT_EQ(parameters.size(), 999u);
  SplitProgram("\"p\"" + std::string(1200, 'x'), program, parameters);
  EXPECT_EQ(parameters.size(), 999u);
}

struct ArgumentsCase {
  const char* text;
  std::vector<std::string> arguments;
};

TEST(ProgramTextTest, ArgumentsFollowWindowsQuoting) {
  const ArgumentsCase cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a b\t c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"a b\"y", {"xa by"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\\\\b", {"a\\\\b"}},
      {"\\\"a", {"\"a"}},
      {"\\\\\"a b\"", {"\\a b"}},
      {"\\\\\\\"a", {"\\\"a"}},
      {"c:\\pasta\\ \"d:\\a b\\\\\"", {"c:\\pasta\\", "d:\\a b\\"}},
      {"um ;ls $(touch x) `id` >y 2>&1 |cat",
       {"um", ";ls", "$(touch", "x)", "`id`", ">y", "2>&1", "|cat"}},
  };
  testing_support::ForEachCase(cases, &ArgumentsCase::text, [&](const ArgumentsCase& c) {
    EXPECT_EQ(SplitArguments(c.text), c.arguments);
  });
}

// Programs run for real in a folder of their own, which is the current folder.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(temp_.path());
    testing_support::ResetAll();
  }
  void TearDown() override {
    AutomationReset();
    std::filesystem::current_path(previous_);
  }

  // A shell script file that may be run by its name.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = temp_.Write(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // Waits (up to thirty seconds) until the child has ended and been reaped: only then is
  // its /proc entry gone. A name no longer found is not enough, since a process on its
  // way out stops counting before its parent can collect it.
  static bool AwaitReaped(pid_t pid) {
    return Eventually([pid] {
      host::process::ReapChildren();
      return !std::filesystem::exists("/proc/" + std::to_string(pid));
    });
  }

  static bool AwaitCapturedEnd() {
    return State().captured && AwaitReaped(State().captured->Pid());
  }

  // Polls the condition until it holds, at most thirty seconds: the ceiling is for a
  // machine under heavy load, the wait itself ends as soon as the event has happened.
  template <typename Condition>
  static bool Eventually(Condition condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  TempFolder temp_;
  std::filesystem::path previous_;
};

struct OutputCase {
  const char* body;
  const char* output;  // LE CONSOLE once the program has ended
};

TEST_F(ProgramTest, CapturedOutputIsJoinedWithLineEnds) {
  EXPECT_EQ(ProcessReadOutput(), "") << "before any program";
  const OutputCase cases[] = {
      {"printf abc; printf erro >&2", "abc\r\nerro\r\n"},
      {"printf abc", "abc\r\n\r\n"},
      {"printf erro >&2", "erro\r\n"},
      {"true", ""},
      {"printf 'a\\000b'", "a\r\n\r\n"},
      {"printf 'A\\303\\247\\303\\243o'", "A\xE7\xE3o\r\n\r\n"},
  };
  testing_support::ForEachCase(cases, &OutputCase::body, [&](const OutputCase& c) {
    Script("saida.sh", c.body);
    ASSERT_TRUE(ProcessStartCaptured("saida.sh", ""));
    ASSERT_TRUE(AwaitCapturedEnd());
    EXPECT_EQ(ProcessReadOutput(), c.output);
    EXPECT_EQ(ProcessReadOutput(), "") << c.body << ": read twice";
  });
}

TEST_F(ProgramTest, ACharacterCutByAReadWaitsForItsOtherHalf) {
  // The script writes the first byte, says so with a file, and writes the second only
  // once the test has read in between.
  std::string fifo = (temp_.path() / "continua").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string marker = (temp_.path() / "metade").string();
  Script("meio.sh",
         "printf '\\303'; touch '" + marker + "'; read x < '" + fifo + "'; printf '\\247'");
  ASSERT_TRUE(ProcessStartCaptured("meio.sh", ""));
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(marker); }));
  EXPECT_EQ(ProcessReadOutput(), "");
  {
    std::ofstream go(fifo);
    go << "\n";
  }
  ASSERT_TRUE(AwaitCapturedEnd());
  EXPECT_EQ(ProcessReadOutput(), "\xE7\r\n\r\n");
  // A lone byte that no second half follows is handed over as it is.
  Script("so.sh", "printf '\\303'");
  ASSERT_TRUE(ProcessStartCaptured("so.sh", ""));
  ASSERT_TRUE(AwaitCapturedEnd());
  EXPECT_EQ(ProcessReadOutput(), "");
  EXPECT_EQ(ProcessReadOutput(), "\xC3\r\n\r\n");
}

TEST_F(ProgramTest, ScriptTextNeverBecomesShellSyntax) {
  Script("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  auto run =
      RunLines({"EXECUTA \"args.sh um \"\"dois tres\"\" ;ls $(touch x) `id` >y 2>&1 |cat "
                "'q' \xE7\" &&&"});
  ASSERT_EQ(run.code, 0);
  ASSERT_TRUE(AwaitCapturedEnd());
  EXPECT_EQ(ProcessReadOutput(),
            "[um][dois tres][;ls][$(touch][x)][`id`][>y][2>&1][|cat]['q'][\xE7]\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "x"));
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "y"));
}

TEST_F(ProgramTest, AProgramThatCannotStartFailsEveryForm) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  for (const char* line :
       {"EXECUTA \"nao-existe-de-jeito-nenhum\"", "EXECUTA \"nao-existe-de-jeito-nenhum\" &",
        "EXECUTA \"nao-existe-de-jeito-nenhum\" &&",
        "EXECUTA \"nao-existe-de-jeito-nenhum a b\" &&&", "EXECUTA \"nao-existe.exe\" &&&&",
        "EXECUTA", "EXECUTA \"true\" x"}) {
    auto run = RunLines({line});
    EXPECT_EQ(run.code, 1) << line;
  }
  for (const char* line : {"EXECUTA \"true\" &&&", "EXECUTA \"true.exe\" &&", "EXECUTA \"true\""}) {
    auto run = RunLines({line});
    EXPECT_EQ(run.code, 0) << line;
  }
}

TEST_F(ProgramTest, ProcessesAreFoundByTheirExecutableInAnyCase) {
  // A name longer than the 15 characters the kernel keeps for a process.
  std::filesystem::copy_file("/bin/sleep", temp_.path() / "Dorminhoco-de-nome-comprido");
  ASSERT_TRUE(ProcessStartCaptured("Dorminhoco-de-nome-comprido", "30"));
  pid_t pid = State().captured->Pid();
  for (const char* name : {"Dorminhoco-de-nome-comprido", "DORMINHOCO-DE-NOME-COMPRIDO.EXE",
                           "dorminhoco-de-nome-comprido.exe"})
    EXPECT_TRUE(ProcessExists(name)) << name;
  for (const char* name :
       {"Dorminhoco", "Dorminhoco-de-nome-co", "", "dorminhoco-de-nome-comprido.ex"})
    EXPECT_FALSE(ProcessExists(name)) << name;
  auto run =
      RunLines({"EXISTEPROG \"dorminhoco-de-nome-comprido.exe\" e resto ignorado", "ESCREVE e"});
  EXPECT_EQ(run.rows[0], "1");
  kill(pid, SIGTERM);
  // Once it has ended it is reaped (no zombie is left behind) and no longer found.
  EXPECT_TRUE(AwaitReaped(pid));
  EXPECT_FALSE(ProcessExists("Dorminhoco-de-nome-comprido"));
}

TEST_F(ProgramTest, DetachedProgramsAreReapedWhenTheyEnd) {
  size_t before = host::process::ChildCount();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(host::process::SpawnDetached("true", {}, ""));
  EXPECT_TRUE(Eventually([before] {
    host::process::ReapChildren();
    return host::process::ChildCount() == before;
  }));
}

TEST_F(ProgramTest, UnreadOutputNeverHoldsTheProgram) {
  // Ten megabytes nobody reads: the writer waits on the full pipe, and ends once the
  // pipes close.
  ASSERT_TRUE(ProcessStartCaptured("sh", "-c \"head -c 10000000 /dev/zero | tr '\\0' a\""));
  std::string first;
  EXPECT_TRUE(Eventually([&] { return !(first = PipeReadAvailable(Pipe::Output)).empty(); }));
  EXPECT_LE(first.size(), 65535u);
  pid_t pid = State().captured->Pid();
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid)));
  ASSERT_TRUE(ProcessStartCaptured("true", ""));  // replaces and closes the old pipes
  EXPECT_TRUE(AwaitReaped(pid));
}

struct PauseCase {
  const char* setting;  // nullptr: no such key
  uint64_t pauseMs;
};

TEST_F(ProgramTest, ThePauseAfterComingBack) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  ScopedEnv config("XDG_CONFIG_HOME", temp_.path().string());
  const PauseCase cases[] = {{nullptr, 1000}, {"", 1000},   {"5000", 1000}, {"-3", 1000},
                             {"0", 0},        {"250", 250}, {"15x", 1000},  {"1000", 1000}};
  testing_support::ForEachCase(cases, &PauseCase::setting, [&](const PauseCase& c) {
    std::string ini = "[ORVALO]\n";
    if (c.setting != nullptr) ini += std::string("TEMPOESPERAPROGVOLTAR=") + c.setting + "\n";
    temp_.Write("Orvalo/Orvalo.ini", ini);
    testing_support::ResetAll();
    uint64_t start = host::clock::MonotonicMs();
    WaitForReturn();  // no window of its own here: only the pause
    EXPECT_EQ(host::clock::MonotonicMs() - start, c.pauseMs)
        << (c.setting != nullptr ? c.setting : "(missing)");
  });
}

}  // namespace
}  // namespace automation
