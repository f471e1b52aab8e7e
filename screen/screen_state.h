// The screen module's state, shared by its source files only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/wave_out.h"
#include "host/clipboard/clipboard.h"
#include "host/display/display.h"
#include "screen/config.h"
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
  std::array<uint8_t, 16> colourTable{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  host::display::WindowSettings window;
  // Stretch of the current row changed since it was last painted.
  int changedFirst = kColumns;
  int changedEnd = 0;

  std::array<uint8_t, kKeyQueueSize> keys{};
  size_t keyCount = 0;
  bool waitingForKey = false;
  // Whether a wait for a key has already been used for work put off at start-up.
  bool spareTimeUsed = false;
  bool focused = true;
  bool swallowNextClick = false;
  bool breakChecking = true;
  // Six-key Braille input.
  int brailleMode = 0;
  uint8_t chord = 0;  // dots (and space) pressed since the chord began
  uint8_t held = 0;   // dot keys and space still down
  bool capitalNext = false;
  bool capitalLock = false;
  bool numberMode = false;
  // The letter of a Ctrl+Alt combination that switched the Braille mode: its release is
  // no chord key, whatever order the modifiers come up in.
  char swallowKeyUp = 0;
  host::display::Modifiers keyModifiers;

  std::string title;

  // The looping tone of ToneStart, played through an output of its own.
  std::vector<uint8_t> toneImage;
  std::unique_ptr<host::audio::WaveOut> toneOut;
  uint64_t toneTag = 0;
  bool toneQueued = false;

  // The picture overlay.
  bool hasPicture = false;
  host::display::Picture picture;

  // The magnifier: factor 0 is off.
  int magnifierFactor = 0;
  int magnifierRow = 1;
  int magnifierViewStart = 1;
  uint8_t magnifierText = 14;
  uint8_t magnifierBack = 6;
  uint8_t magnifierCursor = 3;

  std::unique_ptr<host::clipboard::Clipboard> clipboard;

  // Installed by the sound module when it opens its device.
  void (*pumpHandler)() = nullptr;
  // Work done between messages, and whether some is left (ScreenSetIdleWork).
  bool (*idlePending)() = nullptr;
  void (*idleStep)() = nullptr;
  bool ended = false;
  // The status the process ends with when the window closes or the program ends.
  int exitStatus = 0;

  // The desktop's media controls: the item they last saw, and how many items they have
  // seen (their track number).
  struct DesktopPlayer {
    std::string lastTarget;
    int64_t itemNumber = 0;
    bool operator==(const DesktopPlayer&) const = default;
  } desktop;

  // The Braille display: the part of the cursor's row it shows (from column start), what
  // it was last sent, and the field whose cursor its routing keys move.
  struct BrailleDisplay {
    int start = 0;
    int cursorRow = -1;
    int cursorColumn = -1;
    bool shown = false;
    std::string text;
    int cursor = -1;
    int fieldRow = 0;  // 1-based; 0 while no field editor waits
    int fieldFirst = 0;
    int fieldLast = 0;
    bool held = true;  // the display is the program's (its window has the focus)
    bool operator==(const BrailleDisplay&) const = default;
  } braille;

  // The configuration: which form of the support library, and whether an empty value
  // is looked up again in the installation's copy.
  struct ConfigState {
    bool legacyFallback = true;
    Variant variant = Variant::Full;
    std::string startFolder;  // the current folder when the reduced form was chosen
    bool operator==(const ConfigState&) const = default;
  } config;
  bool operator==(const ScreenState&) const = default;
};

ScreenState& State();

// Re-queues the looping tone when its buffer has finished; runs with every dispatch.
void TonePump();

// The Braille chord hooks of the window procedure: true when the key was handled.
bool BrailleKeyDown(const host::display::Event& event);
bool BrailleKeyUp(const host::display::Event& event);

}  // namespace screen
