// screen_probe KEYFILE [lupa]: a small program on the text screen for the display tests.
// It writes a line in every colour and then one decimal line per key byte into KEYFILE,
// until it reads "q" (a q that is not the code of a special key).  A special code that
// asks for the screen review gets " review" on its line.  With "lupa" it also
// shows a magnified line (factor 2, default colours) over the top row.
#include <cstdio>
#include <string>

#include "interpreter/main/life_cycle.h"
#include "screen/magnifier.h"
#include "screen/screen.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_probe KEYFILE [lupa]\n");
    return 2;
  }
  std::FILE* keys = std::fopen(argv[1], "w");
  if (keys == nullptr) return 1;
  interpreter::StartModules();
  screen::ScreenRun([&] {
    screen::ScreenSetTitle("probe");
    screen::ScreenClear();
    for (int colour = 0; colour < 16; ++colour) {
      screen::ScreenSetBackColour(static_cast<uint8_t>(colour));
      screen::ScreenSetTextColour(static_cast<uint8_t>(15 - colour));
      screen::ScreenWrite("cor " + std::to_string(colour) + "\r\n");
    }
    screen::ScreenSetBackColour(0);
    screen::ScreenSetTextColour(15);
    screen::ScreenWrite("Ol\xE1, pronto\r\n");
    screen::ScreenFlush();
    if (argc > 2 && std::string(argv[2]) == "lupa") {
      screen::MagnifierSetup(1, 2);
      screen::MagnifierShowLine("Ol\xE1 lupa", 3);
    }
    uint8_t previous = 1;
    while (true) {
      uint8_t b = screen::KeyRead();
      bool review = previous == 0 && screen::IsScreenReviewKey(b);
      std::fprintf(keys, "%d%s\n", b, review ? " review" : "");
      std::fflush(keys);
      if (b == 'q' && previous != 0) break;
      previous = b;
    }
    screen::ScreenCloseAndHalt();
  });
  std::fclose(keys);
  interpreter::StopModules();
  return screen::ScreenExitStatus();
}
