// A refreshable Braille display, through the screen reader brltty that drives it.
//
// Nothing happens without a brltty that answers: BrailleOpen is then false and says
// nothing.  Texts at this border are UTF-8; brltty's text table makes them dots.
#pragma once

#include <string>

namespace host::braille {

struct BrailleKey {
  enum class Kind : uint8_t { PanLeft, PanRight, Route } kind = Kind::PanLeft;
  int cell = 0;  // with Route: the routing key's cell, from 0
};

// Connects to brltty and takes the display for the program's text.  False when no brltty
// answers or the display has no cells.
bool BrailleOpen();
bool BrailleIsOpen();
// The number of cells of the display's line.
int BrailleWidth();
// Shows text (padded or cut to the width) with the cursor under cell cursor (from 0), or
// no cursor when cursor is negative.
void BrailleShow(const std::string& text, int cursor);
// Takes the next key pressed on the display without waiting; false when none is there.
bool BrailleNextKey(BrailleKey& key);
// Gives the display back to the screen reader while the program's window is not the one
// the user works in (false), and takes it again (true).
void BrailleHold(bool held);
void BrailleClose();

}  // namespace host::braille
