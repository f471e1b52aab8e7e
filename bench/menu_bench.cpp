// Selection menus of 10 and of 50,000 options: the time to build one, to open it, and
// per move of the selection, side by side.  Headless display, null audio, fixed clock, so
// nothing waits on a device; each move still speaks its option through the front end
// (with no voice open), as in use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "interpreter/main/life_cycle.h"
#include "screen/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// Builds a menu of count options in a box of 10 rows starting on option start, runs it
// with the keys, and returns the microseconds the run took.
double TimeRun(int count, int32_t start, const std::string& keys, double* buildMicroseconds) {
  setenv("ORVALO_KEYS", keys.c_str(), 1);
  interpreter::ResetModules();
  screen::ScreenOpen();
  Clock::time_point built = Clock::now();
  console::MenuBegin(1, 1, 40, 10);
  // Texts of one length without digits, so each option costs the same to speak.
  for (int i = 1; i <= count; ++i)
    console::MenuAdd(std::string("opcao ") + static_cast<char>('a' + i % 26));
  Clock::time_point begin = Clock::now();
  if (buildMicroseconds != nullptr) *buildMicroseconds = Microseconds(built, begin);
  int32_t chosen = 0;
  uint8_t key = 0, special = 0;
  screen::ScreenRun(
      [&] { console::MenuRun(start, chosen, key, console::SpeakFirst::Yes, special); });
  return Microseconds(begin, Clock::now());
}

}  // namespace

int main() {
  setenv("ORVALO_DISPLAY", "headless", 1);
  setenv("ORVALO_AUDIO", "null", 1);
  setenv("ORVALO_CLOCK", "2024-03-01T10:00:00", 1);
  interpreter::StartModules();

  // Moves that never pass either end, so no beep is timed: down five, up five, and
  // page down and up in the long menu.
  constexpr int kRounds = 2000;
  std::string moves;
  for (int i = 0; i < kRounds; ++i) moves += "{Down}{Down}{Down}{Down}{Down}{Up}{Up}{Up}{Up}{Up}";
  moves += "{Enter}";
  const int moveCount = kRounds * 10;

  std::printf("%-10s %14s %14s %16s\n", "options", "build (ms)", "open (us)", "per move (us)");
  double perMove[2] = {};
  int index = 0;
  for (int count : {10, 50000}) {
    double build = 0;
    double open = 1e300;
    for (int repeat = 0; repeat < 5; ++repeat)
      open = std::min(open, TimeRun(count, 1, "{Enter}", repeat == 0 ? &build : nullptr));
    // Moves in the middle of the list for the long menu, so the view scrolls both ways.
    double run = TimeRun(count, count > 10 ? count / 2 : 1, moves, nullptr);
    perMove[index++] = (run - open) / moveCount;
    std::printf("%-10d %14.2f %14.1f %16.2f\n", count, build / 1000.0, open, perMove[index - 1]);
  }
  double pages = TimeRun(
      50000, 1,
      [] {
        std::string keys;
        for (int i = 0; i < 1000; ++i) keys += "{PgDn}";
        return keys + "{Enter}";
      }(),
      nullptr);
  std::printf("50000 options, 1000 x Page Down: %.2f us per move\n", pages / 1000.0);
  std::printf("per-move ratio 50000 / 10: %.2f\n", perMove[1] / perMove[0]);
  return 0;
}
