// Six-key Braille chords through the window procedure: plain mode, mode 2's signs, the
// mode keys and their tones, and a full queue.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "screen/screen.h"
#include "screen/screen_state.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// The key bytes that the key script gives in a Braille mode.
std::vector<int> BrailleBytes(int mode, const std::string& keys) {
  std::vector<int> bytes;
  // Reads until the keys run out and the window closes.
  testing_support::RunWithKeys(keys, [&] {
    ScreenOpen();
    State().brailleMode = mode;
    while (true) bytes.push_back(KeyRead());
  });
  return bytes;
}

TEST(BrailleTest, Chords) {
  struct Case {
    int mode;
    const char* keys;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {1, "{Chord f}{Chord fd}{Chord fj}", {'a', 'b', 'c'}},
      {1, "{Chord jl}{Chord jl}{Chord f}{Chord fd}", {'{', '{', 'a', 'b'}},
      {1, "{Chord fdsjkl}{Chord k}", {0xE9, '~'}},
      {1, "{Chord  }", {' '}},
      {1, "{Chord  fsj}", {13}},  // space with the dots of m
      {1, "{Chord  fj}", {3}},    // space with the dots of c
      {1, "{Chord q}", {' '}},    // a letter that is no dot resolves the empty chord
      {1, "ab{Enter}{F1}", {' ', ' ', 13, 0, 59}},
      {2, "{Chord jl}{Chord jl}{Chord f}{Chord fd}", {'A', 'B'}},
      {2, "{Chord jl}{Chord f}{Chord fd}", {'A', 'b'}},
      {2, "{Chord sjkl}{Chord f}{Chord fd}{Chord fdjk}{Chord fs}", {'1', '2', '7', 'k'}},
      {2, "{Chord sjkl}{Chord djk}{Chord k}{Chord djk}", {'0', '~', 'j'}},
      {2, "{Chord sjkl}{Chord f}{Chord  }{Chord f}", {'1', ' ', 'a'}},
      {2, "{Chord s}{Chord fkl}", {'.', '@'}},
      {2, "{Chord jl}{Chord jl}{Chord f}{Chord  }{Chord f}", {'A', ' ', 'a'}},
      {2, "{Chord  fsj}", {13}},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.mode, c.keys); },
      [&](const Case& c) { EXPECT_EQ(BrailleBytes(c.mode, c.keys), c.bytes); });
}

TEST(BrailleTest, ModeKeysSoundTheirTones) {
  TempFolder temp;
  std::string trace = (temp.path() / "trace").string();
  ScopedEnv traceEnv("ORVALO_TRACE", trace);
  ScopedEnv clock("ORVALO_CLOCK", "2024-01-01T00:00:00");
  std::vector<int> bytes = BrailleBytes(1,
                                        "{Ctrl+Alt+F11}{Chord jl}{Ctrl+Alt+F11}{Chord jl}"
                                        "{Ctrl+Alt+F12}f");
  EXPECT_EQ(bytes, (std::vector<int>{'{', 'f'}));
  EXPECT_EQ(BrailleMode(), 0);
  std::ifstream in(trace);
  std::stringstream lines;
  lines << in.rdbuf();
  // Mode 2 (800, 400), back to 1 since 3 counts as 1 (800, 1600), then off (100).
  EXPECT_EQ(lines.str(), "tone 800\ntone 400\ntone 800\ntone 1600\ntone 100\n");
}

TEST(BrailleTest, AFullQueueDropsTheChord) {
  testing_support::ResetAll();
  ScreenOpen();
  for (size_t i = 0; i < kKeyQueueSize; ++i) KeyQueuePush('x');
  State().brailleMode = 1;
  host::display::Event down;
  down.type = host::display::Event::Type::KeyDown;
  down.key = host::display::Key::Letter;
  down.symbol = 'F';
  ScreenHandleEvent(down);
  host::display::Event up = down;
  up.type = host::display::Event::Type::KeyUp;
  ScreenHandleEvent(up);
  int count = 0;
  while (KeyAvailable()) {
    EXPECT_EQ(KeyRead(), 'x');
    ++count;
  }
  EXPECT_EQ(count, 64);
}

}  // namespace
}  // namespace screen
