// Writing into the grid: control bytes, wrapping, scrolling, the cursor and colours.
#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

using testing_support::RowText;

// Every test starts from reset state on a cleared grid.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    ScreenClear();
  }
};

// Wrapping is deferred: column 81 is held until the next character, which lands in row 2, column 1
// and leaves the cursor at column 2.
TEST_F(GridTest, EightyCharactersLeaveTheCursorPastTheEdge) {
  ScreenWrite(std::string(80, 'x'));
  EXPECT_EQ(ScreenColumn(), 81);
  EXPECT_EQ(ScreenRow(), 1);
  ScreenWrite("y");
  EXPECT_EQ(ScreenColumn(), 2);
  EXPECT_EQ(ScreenRow(), 2);
  EXPECT_EQ(RowText(2), "y");
}

TEST_F(GridTest, ControlBytes) {
  struct Case {
    const char* text;
    const char* row1;
    int column;
  };
  // Tab, \x01, ESC, form feed and bell write nothing. Backspace steps back and erases but stops at
  // column 1. "\r" returns to column 1, so "X" overwrites the "a".
  const Case cases[] = {
      {"ab\tc", "abc", 4}, {"ab\x01\x1b\x0c", "ab", 3}, {"abc\b", "ab", 3},
      {"\bx", "x", 2},     {"abc\rX", "Xbc", 2},        {"\a", "", 1},
  };
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    ScreenClear();
    ScreenWrite(c.text);
    EXPECT_EQ(RowText(1), c.row1);
    EXPECT_EQ(ScreenColumn(), c.column);
  });
}

// The row that scrolls in is blank and takes the current attribute. The 81st "z" on the last row
// wraps and scrolls again.
TEST_F(GridTest, LineFeedOnTheLastRowScrolls) {
  ScreenSetBackColour(1);
  for (int row = 1; row <= 25; ++row) {
    ScreenCursorTo(1, row);
    ScreenWrite("linha " + std::to_string(row));
  }
  ScreenWrite("\n");
  EXPECT_EQ(RowText(1), "linha 2");
  EXPECT_EQ(RowText(24), "linha 25");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(ScreenRow(), 25);
  EXPECT_EQ(ScreenColumn(), 1);
  EXPECT_EQ(ScreenAttrAt(1, 25), ScreenCurrentAttribute());
  ScreenCursorTo(1, 25);
  ScreenWrite(std::string(81, 'z'));
  EXPECT_EQ(RowText(24), std::string(80, 'z'));
  EXPECT_EQ(RowText(25), "z");
}

TEST_F(GridTest, CursorIsClamped) {
  ScreenCursorTo(0, 0);
  EXPECT_EQ(ScreenColumn(), 1);
  EXPECT_EQ(ScreenRow(), 1);
  ScreenCursorTo(200, 99);
  EXPECT_EQ(ScreenColumn(), 80);
  EXPECT_EQ(ScreenRow(), 25);
}

// The text colour sets the low nibble and the back colour sets the high one, using only 0x12's low
// 2: 0x0F, then 4 gives 0x04, then 0x24. Checked reads outside the grid give a blank or 0.
TEST_F(GridTest, ColoursAndCheckedReads) {
  ScreenSetCurrentAttribute(0x0F);
  ScreenSetTextColour(4);
  ScreenSetBackColour(0x12);
  EXPECT_EQ(ScreenCurrentAttribute(), 0x24);
  ScreenWrite("a");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x24);
  EXPECT_EQ(ScreenCharAtChecked(1, 1), 'a');
  EXPECT_EQ(ScreenCharAtChecked(0, 1), ' ');
  EXPECT_EQ(ScreenCharAtChecked(1, 81), ' ');
  EXPECT_EQ(ScreenAttrAtChecked(26, 1), 0);
}

// Clearing starts at the cursor cell, so column 3 onward ("cdef") goes.
TEST_F(GridTest, ClearToEndOfLine) {
  ScreenWrite("abcdef");
  ScreenCursorTo(3, 1);
  ScreenClearToEol();
  EXPECT_EQ(RowText(1), "ab");
}

// Backspace removes "c" from both the text and the echo, Tab is ignored, and Enter ends the line
// and moves to row 2.
TEST_F(GridTest, ReadLineEchoesAndHandlesBackspace) {
  testing_support::ScopedEnv keys("ORVALO_KEYS", "abc{Bksp}d{Tab}{Enter}");
  testing_support::ResetAll();
  ScreenClear();
  EXPECT_EQ(ScreenReadLineText(), "abd");
  EXPECT_EQ(RowText(1), "abd");
  EXPECT_EQ(ScreenRow(), 2);
}

// Of 130 keys typed, only the first 126 are stored.
TEST_F(GridTest, ReadLineStopsStoringAtTheCapacity) {
  testing_support::ScopedEnv keys("ORVALO_KEYS", std::string(130, 'k') + "{Enter}");
  testing_support::ResetAll();
  EXPECT_EQ(ScreenReadLineText(), std::string(126, 'k'));
}

}  // namespace
}  // namespace screen
