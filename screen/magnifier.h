// The magnifier: the line being worked on, enlarged, in its own colours, over the top of
// the text window.
#pragma once

#include <string>
#include <string_view>

namespace screen {

// Reads [BAIXAVISAO] and turns the magnifier on or off; the speech front end calls it
// when it starts.
void LowVisionConfigure();
// Factor 0 switches the magnifier off; otherwise the enlarged line is drawn at the top of
// the given grid row (1-based), factor cells wide per character.
void MagnifierSetup(int row, int factor);
void MagnifierColours(int text, int back, int cursor);
// Draws text enlarged with the character before position (1-based) in the cursor
// colour; does nothing while the magnifier is off.
void MagnifierShowLine(std::string_view text, int position);
int MagnifierFactor();

// How MagnifierShowLine cuts the text: what is drawn before, at and after the cursor.
struct MagnifierPieces {
  std::string before;
  std::string cursor;
  std::string rest;
};
// Scrolls the view as the line demands and cuts the text; the view start is updated.
MagnifierPieces MagnifierCut(std::string_view text, int position, int factor, int& viewStart);

}  // namespace screen
