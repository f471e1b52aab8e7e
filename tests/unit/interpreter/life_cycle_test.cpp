// The walk's reset against a fresh start: after a run that leaves its marks on the
// modules, every module state compared here equals a value-initialised one once
// ResetModules has run, but for what the reset computes from the machine (the window's
// default title, the click's samples).
#include "interpreter/main/life_cycle.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/automation_state.h"
#include "console/console_state.h"
#include "host/fs/path.h"
#include "host/system/paths.h"
#include "net/net_state.h"
#include "screen/screen_state.h"
#include "speech/speech_state.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

// A menu left open, text and a title on the screen, a colour, and speech on the way.
const std::vector<std::string> kMarkingRun = {"TITULO \"marcas\"",
                                              "COR 14 1",
                                              "ESCREVE \"texto na tela\"",
                                              "MENU CRIA 1 10 20 15",
                                              "MENU ADICIONA \"um\"",
                                              "MENU ADICIONA \"dois\"",
                                              "SEJA i = 1",
                                              "MENU EXECUTA i k t"};

screen::ScreenState FreshScreen() {
  screen::ScreenState fresh{};
  // The reset's one value from the machine: the program file's path as the title.
  fresh.title = host::fs::FromHostPath(host::system::ExecutablePath()).substr(0, 79);
  return fresh;
}

TEST(LifeCycleTest, TheRunLeavesMarksThatTheResetClears) {
  auto run = testing_support::RunLines(kMarkingRun, "{Down}");
  ASSERT_EQ(run.rows[0].substr(0, 5), "texto") << run.rows[0];
  // The run did change what the comparison below looks at.
  EXPECT_FALSE(screen::State() == FreshScreen());
  EXPECT_FALSE(console::State() == console::ConsoleState{});

  ResetModules();
  EXPECT_TRUE(screen::State() == FreshScreen());
  EXPECT_TRUE(console::State() == console::ConsoleState{});
  EXPECT_TRUE(net::State() == net::NetState{});
  EXPECT_TRUE(automation::State() == automation::AutomationState{});
  speech::SpeechState freshSpeech{};
  // The reset's one computed value: the click's WAV image, the same every time.
  ASSERT_FALSE(speech::State().front.click.empty());
  freshSpeech.front.click = speech::State().front.click;
  EXPECT_TRUE(speech::State() == freshSpeech);
}

}  // namespace
}  // namespace interpreter
