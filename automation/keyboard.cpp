// Synthesised keys and mouse: characters to key presses of the current keyboard map.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "base/cp1252.h"
#include "host/clock/clock.h"

namespace automation {
namespace {

constexpr uint8_t kNumLock = 144;
constexpr uint8_t kShift = 16;
constexpr uint8_t kCtrl = 17;
constexpr uint8_t kAlt = 18;
constexpr uint8_t kBackspace = 8;

void PlainSleep(int ms) {
  if (ms > 0) host::clock::Sleep(static_cast<uint32_t>(ms));
}

void SendKey(uint8_t key, bool down) {
  Desktop().SendKey(key, down);
  AfterEvent();
}

}  // namespace

void KeyPress(uint8_t key, int count, Release release) {
  if (key == kNumLock) {
    host::desktop::Desktop& desktop = Desktop();
    desktop.SetNumLock(!desktop.NumLockOn());
    AfterEvent();
    return;
  }
  for (int i = 0; i < count; ++i) {
    SendKey(key, true);
    if (release == Release::EachTime) SendKey(key, false);
  }
}

void KeyRelease(uint8_t key) {
  SendKey(key, false);
}

void KeyPressWithState(uint16_t keyScan, int count, Release release) {
  const uint8_t modifiers[] = {kShift, kCtrl, kAlt};
  uint8_t state = static_cast<uint8_t>(keyScan >> 8);
  for (int bit = 0; bit < 3; ++bit)
    if (state & (1 << bit)) KeyPress(modifiers[bit], 1, Release::Never);
  KeyPress(static_cast<uint8_t>(keyScan), count, release);
  for (int bit = 0; bit < 3; ++bit)
    if (state & (1 << bit)) KeyRelease(modifiers[bit]);
}

int16_t VkKeyScan(uint8_t character) {
  return Desktop().KeyScan(base::Cp1252ToCodePoint(character));
}

void TypeChar(uint8_t character, int delayMs) {
  if (character < 32) {
    // Control characters are Ctrl with the letter of the same position: 1 is Ctrl+A.
    KeyCombo(static_cast<uint8_t>(character + 64), Modifiers{.ctrl = true}, delayMs);
  } else if (character == 127) {
    KeyCombo(kBackspace, Modifiers{.ctrl = true}, delayMs);
  } else {
    // The keyboard map decides which key and level give the character; one that no key
    // gives is typed through a key bound to it for the moment. Dead keys are not used:
    // how they combine depends on each receiving program's input method.
    Desktop().TypeCharacter(base::Cp1252ToCodePoint(character));
    AfterEvent();
  }
  PlainSleep(delayMs);
}

void TypeText(std::string_view text, int delayMs) {
  for (char c : text) TypeChar(static_cast<uint8_t>(c), delayMs);
}

void KeyTapPlain(uint8_t character) {
  if (character < 32 || character > 127) {
    TypeChar(character, 1);
    return;
  }
  int16_t scan = VkKeyScan(character);
  if (scan == -1) {
    // No key of the map gives it: typed by whatever it takes.
    TypeChar(character, 1);
    return;
  }
  uint8_t key = static_cast<uint8_t>(scan & 0xFF);
  KeyPress(key, 1, Release::Never);
  PlainSleep(1);
  KeyRelease(key);
  PlainSleep(1);
}

void KeyCombo(uint8_t key, Modifiers modifiers, int delayMs) {
  uint16_t scan = key;
  if (modifiers.shift) scan |= 0x100;
  if (modifiers.ctrl) scan |= 0x200;
  if (modifiers.alt) scan |= 0x400;
  KeyPressWithState(scan, 1, Release::EachTime);
  PlainSleep(delayMs);
}

void MouseMoveTo(int x, int y) {
  Desktop().MoveMouse(x, y);
  AfterEvent();
}

void MouseClick(int x, int y) {
  MouseMoveTo(x, y);
  Desktop().LeftButton(true);
  AfterEvent();
  Desktop().LeftButton(false);
  AfterEvent();
}

void MouseDoubleClick(int x, int y) {
  MouseClick(x, y);
  Desktop().LeftButton(true);
  AfterEvent();
  Desktop().LeftButton(false);
  AfterEvent();
}

void CursorPosition(int& x, int& y) {
  x = y = 0;
  Desktop().CursorPosition(x, y);
}

void ForegroundOrigin(int& x, int& y) {
  x = y = 0;
  host::desktop::Rect outer;
  int frame = 0;
  WindowId window = ForegroundWindow();
  if (window == 0 || !Desktop().Frame(window, outer, frame)) return;
  x = outer.x + frame;
  y = outer.y + 4;
}

}  // namespace automation
