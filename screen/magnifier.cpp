// The magnifier: configuration, the scrolling view over a long line, and its drawing.
#include "screen/magnifier.h"

#include <algorithm>

#include "screen/config.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

// A colour key: a number from 0 to 15, else the default.
int ColourKey(const char* key, int fallback) {
  // A value that is not wholly a number, such as "7x", or one outside 0 to 15 gives the fallback.
  ConfigNumber number = ConfigParseInt(ConfigRead("BAIXAVISAO", key));
  return number.whole && number.value >= 0 && number.value <= 15 ? number.value : fallback;
}

// The first count characters of text from the 1-based start, or fewer at its end.
std::string_view Piece(std::string_view text, int start, int count) {
  // A start past the end gives an empty piece; substr shortens a count that runs past it.
  if (start < 1 || count <= 0 || static_cast<size_t>(start - 1) >= text.size()) return {};
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

}  // namespace

void LowVisionConfigure() {
  // The reduced form has no magnifier and reads no [BAIXAVISAO] settings.
  if (ConfigVariant() == Variant::Reduced) {
    MagnifierSetup(1, 0);
    return;
  }
  MagnifierColours(ColourKey("CORLETRA", 14), ColourKey("CORFUNDO", 6), ColourKey("CORCURSOR", 3));
  std::string value = ConfigRead("BAIXAVISAO", "AMPLIACAO");
  // With no AMPLIACAO the magnifier stays off; a value that is not a number from 0 to 10, such as
  // "12", gives 3.
  int factor = 0;
  if (!value.empty()) {
    ConfigNumber number = ConfigParseInt(value);
    factor = number.whole && number.value >= 0 && number.value <= 10 ? number.value : 3;
  }
  if (factor != 0) {
    ScreenOpen();
    MagnifierSetup(1, factor);
  } else {
    MagnifierSetup(1, 0);
  }
}

void MagnifierSetup(int row, int factor) {
  ScreenState& state = State();
  // Turning off keeps the row and view start; a later setup resets the view start to 1.
  if (factor <= 0) {
    state.magnifierFactor = 0;
    return;
  }
  state.magnifierRow = row;
  state.magnifierFactor = std::min(factor, 10);
  state.magnifierViewStart = 1;
}

void MagnifierColours(int text, int back, int cursor) {
  ScreenState& state = State();
  state.magnifierText = static_cast<uint8_t>(text & 15);
  state.magnifierBack = static_cast<uint8_t>(back & 15);
  state.magnifierCursor = static_cast<uint8_t>(cursor & 15);
}

int MagnifierFactor() {
  return State().magnifierFactor;
}

// The window holds fit = kColumns / factor characters and moves only as far as needed to keep
// position inside it; with fit 10, viewStart 1 and position 15, viewStart becomes 5 and n is 11,
// so the cursor piece is the tenth character of the window.
MagnifierPieces MagnifierCut(std::string_view text, int position, int factor, int& viewStart) {
  position = std::max(position, 1);
  int fit = kColumns / factor;
  if (position - 1 < viewStart) viewStart = position - 1;
  if (viewStart < 1) viewStart = 1;
  if (viewStart + fit < position) viewStart = position - fit;
  std::string piece(Piece(text, viewStart, std::min(fit, kColumns)));
  int n = position - viewStart + 1;
  MagnifierPieces pieces;
  if (n > 2) pieces.before = Piece(piece, 1, n - 2);
  if (n > 1) pieces.cursor = Piece(piece, n - 1, 1);
  pieces.rest = Piece(piece, n == 0 ? 1 : n, fit);
  // The rest is padded with spaces to fit characters so that a shorter line overwrites what was
  // drawn before.
  pieces.rest.resize(static_cast<size_t>(fit), ' ');
  return pieces;
}

void MagnifierShowLine(std::string_view text, int position) {
  ScreenState& state = State();
  if (state.magnifierFactor == 0) return;
  ScreenOpen();
  MagnifierPieces pieces =
      MagnifierCut(text, position, state.magnifierFactor, state.magnifierViewStart);
  host::display::MagnifiedLine line;
  line.factor = state.magnifierFactor;
  // The row is 1-based and clamped to the grid, then made 0-based for the backend.
  line.row = std::clamp(state.magnifierRow, 1, kRows) - 1;
  line.before = std::move(pieces.before);
  line.cursor = std::move(pieces.cursor);
  line.rest = std::move(pieces.rest);
  line.textColour = state.magnifierText;
  line.backColour = state.magnifierBack;
  line.cursorColour = state.magnifierCursor;
  state.backend->ShowMagnifiedLine(line);
}

}  // namespace screen
