// The grid's text on a refreshable Braille display: the row with the cursor (so also the
// screen review's position, which moves the cursor), panned along the row by the
// display's keys; a routing key moves the field editor's cursor to its cell.
#pragma once

namespace screen {

// Connects to brltty when [BRAILLE] BRLTTY allows it (SIM by default); quietly nothing
// when no brltty answers.
void BrailleDisplayStart();
// Run by every dispatch of messages: takes the display's keys and shows what changed.
void BrailleDisplayPump();
void BrailleDisplayStop();
// The field editor tells where its field lies while it waits for a key (1-based row and
// columns first to last); row 0 when it is done.
void BrailleDisplayField(int row, int firstColumn, int lastColumn);

}  // namespace screen
