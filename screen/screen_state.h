// The screen module's state, shared by its source files only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/display/display.h"
#include "screen/screen.h"

namespace screen {

struct ScreenState {
  std::unique_ptr<host::display::Backend> backend;
  bool created = false;
  std::array<uint8_t, kColumns * kRows> chars{};
  std::array<uint8_t, kColumns * kRows> attrs{};
  int column = 0;  // 0-based; may equal kColumns after filling the last cell
  int row = 0;
  uint8_t attribute = 0x0F;
  bool coloursFixed = false;
  bool scrollByCopy = false;
  std::array<uint8_t, 16> colourTable{};
  // Stretch of the current row changed since it was last painted.
  int changedFirst = kColumns;
  int changedEnd = 0;

  std::array<uint8_t, kKeyQueueSize> keys{};
  size_t keyCount = 0;
  bool waitingForKey = false;
  bool focused = true;
  bool swallowNextClick = false;
  bool breakChecking = true;
  int brailleMode = 0;
  host::display::Modifiers keyModifiers;

  std::string title;
  HaltHook haltHook = nullptr;
  void (*pumpHandler)() = nullptr;
  bool ended = false;
};

ScreenState& State();

}  // namespace screen
