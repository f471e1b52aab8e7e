// Turning window events into key bytes, as the window procedure of the text screen does.
#include <cstdint>

#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

using host::display::Event;
using host::display::Key;

// PC scan codes of the letters A..Z.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct SpecialKey {
  Key key;
  uint8_t plain;
  uint8_t withCtrl;
};

// The codes queued after a 0 byte: the plain column, or the Ctrl column when Ctrl is held.
constexpr SpecialKey kSpecialKeys[] = {
    {Key::F1, 59, 94},      {Key::F2, 60, 95},        {Key::F3, 61, 96},    {Key::F4, 62, 97},
    {Key::F5, 63, 98},      {Key::F6, 64, 99},        {Key::F7, 65, 100},   {Key::F8, 66, 101},
    {Key::F9, 67, 102},     {Key::F10, 68, 103},      {Key::F11, 69, 104},  {Key::F12, 70, 105},
    {Key::Insert, 82, 255}, {Key::Delete, 83, 83},    {Key::Home, 71, 119}, {Key::End, 79, 117},
    {Key::PageUp, 73, 132}, {Key::PageDown, 81, 118}, {Key::Up, 72, 113},   {Key::Down, 80, 114},
    {Key::Left, 75, 115},   {Key::Right, 77, 116},
};

size_t FreeBytes() {
  return kKeyQueueSize - State().keyCount;
}

// A special key is a 0 byte followed by its code; callers check for two free bytes first, so the
// pair is never split.
void PushSpecial(uint8_t code) {
  KeyQueuePush(0);
  KeyQueuePush(code);
}

// Queues the code of a key of the special-key table; false when it is not in the table.
bool QueueSpecialKey(const Event& event) {
  for (const SpecialKey& special : kSpecialKeys) {
    if (special.key != event.key) continue;
    // A full queue drops the key but still reports it handled, so no other path queues it.
    if (FreeBytes() < 2) return true;
    uint8_t code = special.plain;
    // Ctrl takes the Ctrl column; only without Ctrl does Shift+Insert give 254.
    if (event.mods.ctrl)
      code = special.withCtrl;
    else if (event.mods.shift && event.key == Key::Insert)
      code = 254;
    PushSpecial(code);
    return true;
  }
  return false;
}

// Six-key Braille chords need key releases; a display without them (a terminal) types
// as usual whatever the mode.
bool ChordsActive() {
  ScreenState& state = State();
  return state.brailleMode != 0 && state.backend && state.backend->ReportsKeyReleases();
}

void HandleKeyDown(const Event& event) {
  ScreenState& state = State();
  // Ctrl+Break halts only while break checking is on.
  if (event.key == Key::Break && event.mods.ctrl && state.breakChecking) ScreenCloseAndHalt();
  switch (ScreenKeyActionOf(event)) {
    case ScreenKeyAction::Quit:
      ScreenCloseAndHalt();
    case ScreenKeyAction::BrailleOff:
      // The letter is remembered so that its key-up is swallowed in ScreenHandleEvent instead of
      // reaching the chord code.
      if (event.key == Key::Letter) state.swallowKeyUp = event.symbol;
      BrailleKeyboardMode(0);
      return;
    case ScreenKeyAction::BrailleNext:
      if (event.key == Key::Letter) state.swallowKeyUp = event.symbol;
      BrailleKeyboardMode(state.brailleMode + 1);
      return;
    case ScreenKeyAction::ScreenReview:
      if (FreeBytes() >= 2) PushSpecial(kScreenReviewCode);
      return;
    case ScreenKeyAction::None:
      break;
  }
  if (event.mods.alt) {
    // Alt+letter queues 0 and then the letter's entry in kLetterScanCodes.
    if (event.key == Key::Letter && event.symbol >= 'A' && event.symbol <= 'Z') {
      if (FreeBytes() >= 2) PushSpecial(kLetterScanCodes[event.symbol - 'A']);
      return;
    }
    if (event.key == Key::Digit && event.symbol >= '0' && event.symbol <= '9') {
      // Alt+1 to Alt+9 give 120 to 128 and Alt+0 gives 129; for example '3' gives 119+3 = 122.
      if (FreeBytes() >= 2) PushSpecial(event.symbol == '0' ? 129 : 119 + (event.symbol - '0'));
      return;
    }
  }
  // Holding Ctrl bypasses the chords; keys the chord code does not take fall through to the
  // special-key table.
  if (!event.mods.ctrl && ChordsActive() && BrailleKeyDown(event)) return;
  QueueSpecialKey(event);
}

void HandleChar(const Event& event) {
  uint8_t c = event.ch;
  // While chords are active, space and letters come only from the chord hooks, so their characters
  // are dropped here.
  if (ChordsActive() && (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return;
  if (FreeBytes() < 1) return;
  // Ctrl+Backspace is queued as 127 and Ctrl+Enter as 10; other characters pass unchanged.
  if (c == 8)
    c = event.mods.ctrl ? 127 : 8;
  else if (c == 13)
    c = event.mods.ctrl ? 10 : 13;
  KeyQueuePush(c);
}

}  // namespace

ScreenKeyAction ScreenKeyActionOf(const Event& event) {
  // Only KeyDown events qualify, so a SystemKeyDown passed on from ScreenHandleEvent, which keeps
  // its type, never yields an action.
  if (event.type != Event::Type::KeyDown || !event.mods.ctrl || !event.mods.alt)
    return ScreenKeyAction::None;
  switch (event.key) {
    case Key::F9:
      return ScreenKeyAction::ScreenReview;
    case Key::F11:
      return ScreenKeyAction::BrailleNext;
    case Key::F12:
      return ScreenKeyAction::BrailleOff;
    case Key::Letter:
      break;
    default:
      return ScreenKeyAction::None;
  }
  // Letters are matched by symbol against the configured letters; F9, F11 and F12 stand in for
  // review, next mode and off.
  switch (event.symbol) {
    case kQuitLetter:
      return ScreenKeyAction::Quit;
    case kScreenReviewLetter:
      return ScreenKeyAction::ScreenReview;
    case kBrailleNextLetter:
      return ScreenKeyAction::BrailleNext;
    case kBrailleOffLetter:
      return ScreenKeyAction::BrailleOff;
    default:
      return ScreenKeyAction::None;
  }
}

bool IsScreenReviewKey(uint8_t specialCode) {
  // The special code alone is not enough: Alt must still be held when the code is read.
  return specialCode == kScreenReviewCode && KeyModifiers().alt;
}

void ScreenHandleEvent(const Event& event) {
  ScreenState& state = State();
  switch (event.type) {
    case Event::Type::KeyDown:
      HandleKeyDown(event);
      break;
    case Event::Type::SystemKeyDown:
      // With break checking on, only Alt+Left and Alt+Right count as keys, so that the
      // system's own Alt shortcuts keep working.
      if (!state.breakChecking || event.key == Key::Left || event.key == Key::Right) {
        Event plain = event;
        // Alt is cleared so that Alt+Left and Alt+Right queue the plain arrow codes 75 and 77;
        // with break checking off, every system key keeps its Alt.
        if (state.breakChecking) plain.mods.alt = false;
        HandleKeyDown(plain);
      } else if (event.key == Key::F4) {
        ScreenCloseAndHalt();  // the system's default handling of Alt+F4 closes the window
      }
      break;
    case Event::Type::KeyUp:
      if (state.swallowKeyUp != 0 && event.key == Key::Letter &&
          event.symbol == state.swallowKeyUp) {
        state.swallowKeyUp = 0;
        break;
      }
      if (ChordsActive()) BrailleKeyUp(event);
      break;
    case Event::Type::Char:
      HandleChar(event);
      break;
    case Event::Type::MouseDown:
      if (state.swallowNextClick) {
        state.swallowNextClick = false;
        break;
      }
      switch (event.button) {
        case host::display::MouseButton::Left:
          // A left click queues Enter (13) and a right click Escape (27), one byte each.
          KeyQueuePush(13);
          break;
        case host::display::MouseButton::Right:
          KeyQueuePush(27);
          break;
        // A middle click queues the same pair as plain F9 in kSpecialKeys.
        case host::display::MouseButton::Middle:
          // A special key needs two free bytes, or a lone 0 would be left in the queue.
          if (FreeBytes() >= 2) PushSpecial(67);
          break;
      }
      break;
    case Event::Type::Wheel:
      // A wheel turn also uses up a pending swallow, so the flag never outlives the next mouse
      // event.
      if (state.swallowNextClick) {
        state.swallowNextClick = false;
        break;
      }
      if (FreeBytes() < 2) break;
      // Wheel down (negative) queues the Down pair 0, 80 and wheel up the Up pair 0, 72; a zero
      // delta queues nothing.
      if (event.wheel < 0)
        PushSpecial(80);
      else if (event.wheel > 0)
        PushSpecial(72);
      break;
    case Event::Type::FocusGained:
      state.focused = true;
      // A button held as the focus arrives belongs to the click that activated the window; the
      // next MouseDown or wheel event is dropped.
      if (event.anyButtonDown) state.swallowNextClick = true;
      // The caret is shown only while the program waits for a key.
      if (state.waitingForKey) state.backend->SetCaret(true, state.column, state.row);
      break;
    case Event::Type::FocusLost:
      if (state.waitingForKey) state.backend->SetCaret(false, state.column, state.row);
      state.focused = false;
      // Cleared so that a swallow still pending from the last focus cannot eat a click after the
      // focus returns.
      state.swallowNextClick = false;
      break;
    case Event::Type::Close:
      ScreenCloseAndHalt();
    // Wake only makes a message wait return; it carries no input.
    case Event::Type::Wake:
      break;
  }
}

}  // namespace screen
