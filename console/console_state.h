// The console module's state, shared by its source files only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/field_editor.h"
#include "console/menu.h"
#include "console/review.h"

namespace console {

// One field being edited; positions are 1-based into text.
struct FieldState {
  std::string text;  // exactly maxLength characters while editing
  std::string startingText;
  int column = 1;
  int row = 1;
  int width = 0;
  int maxLength = 0;
  int cursor = 1;
  int viewStart = 1;
  int anchor = 0;
  int selectionEnd = 0;  // 0: no selection
  bool firstKey = true;
  bool operator==(const FieldState&) const = default;
};

struct MenuState {
  bool exists = false;
  std::vector<std::string> options;
  std::vector<uint8_t> marks;
  int left = 1;
  int top = 1;
  int right = 1;
  int bottom = 1;
  int firstRow = 1;  // the grid row of the box's first shown row
  int64_t visible = 1;
  int64_t selected = 0;
  int64_t first = 0;
  uint8_t savedAttribute = 0;
  bool operator==(const MenuState&) const = default;
};

struct ReviewState {
  int row = 1;
  int column = 1;
  // The last text searched for, kept for the whole run.
  std::string searchText;
  bool operator==(const ReviewState&) const = default;
};

struct ConsoleState {
  FieldState field;
  MenuState menu;
  ReviewState review;
  bool operator==(const ConsoleState&) const = default;
};

ConsoleState& State();

}  // namespace console
