// The screen review: exploring the text screen by character, word, line, field and
// screen without changing it.
#pragma once

#include <cstdint>

#include "host/display/display.h"

namespace console {

// Runs the review until Escape; the write cursor is back where it was afterwards.
void ScreenReview();

// The key that opens the review from the field editor and the menus: Ctrl+Alt+F9 (the
// special code of Ctrl+F9 with Alt held).
bool IsReviewKey(uint8_t specialCode, host::display::Modifiers mods);

// The review position between keys, for consistency checks in tests.
struct ReviewProbe {
  int row = 1;
  int column = 1;
};
ReviewProbe ScreenReviewProbe();

}  // namespace console
