// The speaking one-line field editor that every typed line goes through.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// The longest text a field holds.
constexpr int kFieldMaxLength = 2048;

// Edits text in a field of width cells at (column, row), 1-based, holding at most
// maxLength characters, until an ending key; returns the ending byte or special code.
// The text comes back without trailing spaces.
uint8_t EditField(std::string& text, int column, int row, int width, int maxLength);
// EditField with the field reaching to the end of the line (width 79 - column).
uint8_t EditFieldToEol(std::string& text, int column, int row, int maxLength);
// Edits an empty field at the cursor (at most 255 characters); Escape wipes what was
// typed and gives an empty text.  A line end follows.
void ReadLineSpoken(std::string& text);

// The editor's working state between keys, for consistency checks in tests.
struct FieldProbe {
  int maxLength = 0;
  int width = 0;
  int cursor = 1;
  int viewStart = 1;
  int anchor = 0;
  int selectionEnd = 0;
  size_t textLength = 0;
};
FieldProbe FieldEditorProbe();

}  // namespace console
