// Selection menus: a list of options in a box of the screen, walked with the arrows,
// read aloud one option at a time, with marks for multiple selection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Creates an empty menu (replacing any other) in the box of 1-based columns and rows.
void MenuBegin(int left, int top, int right, int bottom);
// Appends an unmarked option.
void MenuAdd(std::string_view text);
// Shows the menu with option start (1-based) selected and lets the user move until a
// leaving key.  chosen is the selected option's number (0 before the first, count + 1
// after the last); key is the ordinary byte that ended the run, or 0 when a special key
// did, whose code is then in special.  True when chosen names an option.
enum class SpeakFirst : uint8_t { No, Yes };
bool MenuRun(int32_t start, int32_t& chosen, uint8_t& key, SpeakFirst speakFirst, uint8_t& special);
// The text and mark of option n (1-based); an empty text and 0 out of range.
void MenuItem(int32_t n, std::string& text, uint8_t& mark);
// Fills the box with spaces and puts the cursor at its top left.
void MenuClearBox();
// Frees the menu.
void MenuEnd();

bool MenuExists();
int32_t MenuCount();

// The run's position between keys, for consistency checks in tests.
struct MenuProbe {
  int64_t selected = 0;
  int64_t first = 0;
  int64_t count = 0;
};
MenuProbe MenuRunProbe();

}  // namespace console
