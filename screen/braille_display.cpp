// The Braille display's window on the grid, and its keys.
#include "screen/braille_display.h"

#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "base/cp1252.h"
#include "host/braille/braille.h"
#include "screen/config.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

constexpr uint8_t kLeftCode = 75;
constexpr uint8_t kRightCode = 77;

ScreenState::BrailleDisplay& Display() {
  return State().braille;
}

// Moves the field editor's cursor to a column of its row with arrow keys, as the user
// would; nothing outside the field or when the queue has no room for the whole move.
void RouteTo(int column) {
  ScreenState& state = State();
  ScreenState::BrailleDisplay& display = state.braille;
  if (display.fieldRow == 0 || state.row + 1 != display.fieldRow) return;
  if (column < display.fieldFirst || column > display.fieldLast) return;
  int steps = column - (state.column + 1);
  size_t bytes = static_cast<size_t>(std::abs(steps)) * 2;
  if (steps == 0 || state.keyCount + bytes > kKeyQueueSize) return;
  for (int i = 0; i < std::abs(steps); ++i) {
    KeyQueuePush(0);
    KeyQueuePush(steps < 0 ? kLeftCode : kRightCode);
  }
}

}  // namespace

void BrailleDisplayStart() {
  BrailleDisplayStop();
  std::string value = ConfigReadRawOr("BRAILLE", "BRLTTY", "SIM");
  unsigned char first = value.empty() ? 'S' : base::UpperByte(static_cast<unsigned char>(value[0]));
  if (first == 'N' || first == '0') return;
  host::braille::BrailleOpen();
}

void BrailleDisplayPump() {
  if (!host::braille::BrailleIsOpen()) return;
  ScreenState& state = State();
  ScreenState::BrailleDisplay& display = state.braille;
  int width = host::braille::BrailleWidth();
  if (width <= 0) return;
  // The display follows the user to other programs, and comes back with them.
  if (state.focused != display.held) {
    display.held = state.focused;
    display.shown = false;
    host::braille::BrailleHold(display.held);
  }
  if (!display.held) return;
  int row = state.row;
  int column = std::min(state.column, kColumns - 1);
  // A cursor that moved takes the display with it again.
  if (row != display.cursorRow || column != display.cursorColumn) {
    display.cursorRow = row;
    display.cursorColumn = column;
    display.start = column / width * width;
  }
  host::braille::BrailleKey key;
  while (host::braille::BrailleNextKey(key)) {
    using Kind = host::braille::BrailleKey::Kind;
    if (key.kind == Kind::PanLeft) {
      display.start = std::max(0, display.start - width);
    } else if (key.kind == Kind::PanRight) {
      if (display.start + width < kColumns) display.start += width;
    } else if (key.cell >= 0 && key.cell < width && display.start + key.cell < kColumns) {
      RouteTo(display.start + key.cell + 1);
    }
  }
  int end = std::min(kColumns, display.start + width);
  std::string text;
  if (state.created)
    text.assign(reinterpret_cast<const char*>(&state.chars[row * kColumns + display.start]),
                static_cast<size_t>(end - display.start));
  int cursor = column >= display.start && column < end ? column - display.start : -1;
  if (display.shown && text == display.text && cursor == display.cursor) return;
  display.shown = true;
  display.text = text;
  display.cursor = cursor;
  host::braille::BrailleShow(base::Cp1252ToUtf8(text), cursor);
}

void BrailleDisplayStop() {
  host::braille::BrailleClose();
  State().braille = ScreenState::BrailleDisplay{};
}

void BrailleDisplayField(int row, int firstColumn, int lastColumn) {
  ScreenState::BrailleDisplay& display = Display();
  display.fieldRow = row;
  display.fieldFirst = firstColumn;
  display.fieldLast = lastColumn;
}

}  // namespace screen
