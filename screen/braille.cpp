// Six-key Braille input: F D S J K L as dots 1 to 6 and the space bar, resolved into a
// character when the last key of a chord is released.
#include "host/display/display.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

using host::display::Event;
using host::display::Key;

constexpr uint8_t kSpaceBit = 64;
constexpr uint8_t kNothing = 254;

// The character of each combination of dots, dot 1 the lowest bit.
constexpr uint8_t kDots[64] = {
    32,  97,  44,  98,  39,  107, 59, 108, 94,  99,  105, 102, 237, 109, 115, 112,
    126, 101, 58,  104, 42,  111, 33, 114, 172, 100, 106, 103, 227, 110, 116, 113,
    253, 226, 63,  234, 45,  117, 34, 118, 123, 238, 245, 224, 243, 120, 232, 231,
    36,  251, 255, 252, 125, 122, 61, 225, 95,  244, 119, 239, 35,  121, 250, 233,
};

// The bit of a key: the dot keys and the space bar; 0 for any other letter.
uint8_t BitOf(const Event& event) {
  if (event.key == Key::Space) return kSpaceBit;
  if (event.key != Key::Letter) return 0;
  switch (event.symbol) {
    case 'F':
      return 1;
    case 'D':
      return 2;
    case 'S':
      return 4;
    case 'J':
      return 8;
    case 'K':
      return 16;
    case 'L':
      return 32;
    default:
      return 0;
  }
}

void ResetSigns(ScreenState& state) {
  state.capitalNext = false;
  state.capitalLock = false;
  state.numberMode = false;
}

// Mode 2's signs: full stop, at sign, digits, capitals, and the signs that yield nothing.
uint8_t Contract(ScreenState& state, uint8_t c) {
  if (c == '\'')
    c = '.';
  else if (c == 0xFB)
    c = '@';
  if (state.numberMode) {
    if (c >= 'a' && c <= 'i')
      c = static_cast<uint8_t>('1' + (c - 'a'));
    else if (c == 'j')
      c = '0';
    else if (c == '~')
      state.numberMode = false;
  }
  if ((state.capitalNext || state.capitalLock) && c >= 'a' && c <= 'z')
    c = static_cast<uint8_t>(c - 32);
  if (c == '#') {
    state.numberMode = true;
    c = kNothing;
  }
  if (c == '{') {
    if (state.capitalNext) state.capitalLock = true;
    state.capitalNext = true;
    return kNothing;
  }
  state.capitalNext = false;
  return c;
}

void ResolveChord(ScreenState& state) {
  uint8_t c;
  if (state.chord >= kSpaceBit) {
    ResetSigns(state);
    c = state.chord == kSpaceBit ? ' ' : static_cast<uint8_t>(kDots[state.chord & 63] & 31);
  } else {
    c = kDots[state.chord];
    if (state.brailleMode == 2) c = Contract(state, c);
  }
  if (c != kNothing && state.keyCount <= kKeyQueueSize - 1) KeyQueuePush(c);
  state.chord = 0;
}

void Signal(int hz) {
  ToneStart(hz);
  PauseMs(200);
  ToneStop();
}

}  // namespace

bool BrailleKeyDown(const Event& event) {
  ScreenState& state = State();
  uint8_t bit = BitOf(event);
  if (bit == 0 || event.mods.ctrl) return false;
  state.chord |= bit;
  state.held |= bit;
  return true;
}

bool BrailleKeyUp(const Event& event) {
  ScreenState& state = State();
  bool letterOrSpace = event.key == Key::Letter || event.key == Key::Space;
  if (!letterOrSpace || event.mods.ctrl) {
    ResetSigns(state);
    return false;
  }
  state.held &= static_cast<uint8_t>(~BitOf(event));
  if (state.held == 0) ResolveChord(state);
  return true;
}

void BrailleKeyboardMode(int mode) {
  ScreenState& state = State();
  if (mode > 2) mode = 1;
  if (mode < 0) mode = 0;
  int previous = state.brailleMode;
  state.brailleMode = mode;
  if (mode == 0) {
    state.chord = 0;
    state.held = 0;
    ResetSigns(state);
    if (previous != 0) Signal(100);
    return;
  }
  Signal(800);
  Signal(mode == 1 ? 1600 : 400);
}

int BrailleMode() {
  return State().brailleMode;
}

}  // namespace screen
