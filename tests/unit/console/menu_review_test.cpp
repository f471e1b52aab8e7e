// Selection menus and the screen review: moves, marks and colours, boxes beyond the grid,
// empty menus, the review's position and copy, and random keys in both.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/menu.h"
#include "console/review.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace console {
namespace {

using testing_support::RowText;
using testing_support::RunWithKeys;
using testing_support::ScopedEnv;

// Collects what MenuRun hands back. chosen starts at -99, a value no row of the move table
// expects, so a run that left it unwritten could not pass.
struct RunOutcome {
  bool result = false;
  int32_t chosen = -99;
  uint8_t key = 0;
  uint8_t special = 0;
};

// Draws a box over columns 1 to 20 and rows top to bottom, fills it with options "opcao 1" to
// "opcao N", and runs the menu from option start while the scripted keys are fed in; the default
// rows 1 to 10 show ten options at a time.
RunOutcome RunMenu(int options, const std::string& keys, int32_t start = 1, int top = 1,
                   int bottom = 10) {
  RunOutcome outcome;
  RunWithKeys(keys, [&] {
    MenuBegin(1, top, 20, bottom);
    for (int i = 1; i <= options; ++i) MenuAdd("opcao " + std::to_string(i));
    outcome.result = MenuRun(start, outcome.chosen, outcome.key, SpeakFirst::Yes, outcome.special);
  });
  return outcome;
}

TEST(MenuTest, Moves) {
  struct MoveCase {
    int options;
    const char* keys;
    int32_t start;
    bool result;
    int32_t chosen;
    uint8_t key;
    uint8_t special;
  };
  // Each row holds options, keys and start option, then the expected return value, chosen option,
  // key code and special code. Enter ends with key 13 and special 0; a function key ends with key
  // 0 and a special code (F5 gives 63). Leaving 1..count makes the run return false: three Downs
  // from option 1 of 3 give 4, a start of 9 stays 9, and Up from 1 or a start of -5 gives 0. With
  // 30 options, three PgDns and a PgUp are a net two pages of ten, so option 1 becomes 21.
  const MoveCase cases[] = {
      {3, "{Enter}", 1, true, 1, 13, 0},
      {3, "{Up}{Enter}", 1, false, 0, 13, 0},
      {3, "{Up}{Up}{Down}{Enter}", 1, true, 1, 13, 0},
      {3, "{Down}{Down}{Down}{Enter}", 1, false, 4, 13, 0},
      {3, "{End}{Esc}", 1, true, 3, 27, 0},
      {3, "{Ctrl+PgDn}{Ctrl+PgUp}x", 1, true, 1, 'x', 0},
      {30, "{PgDn}{PgDn}{PgDn}{PgUp}{Enter}", 1, true, 21, 13, 0},
      {3, "{Enter}", 3, true, 3, 13, 0},
      {3, "{Enter}", 9, false, 9, 13, 0},
      {3, "{Enter}", -5, false, 0, 13, 0},
      {3, "{F5}", 1, true, 1, 0, 63},
      {3, "{Down}{Left}", 1, true, 2, 0, 75},
      {3, "{Ctrl+F9}", 1, true, 1, 0, 102},
      {3, "{Ctrl+F12}", 1, true, 1, 0, 105},
      {3, "{Ins}{Del}{Ctrl+Home}{Enter}", 1, true, 1, 13, 0},
      {3, "{Down}{Alt+Ctrl+F9}{Right}{Esc}{Enter}", 1, true, 2, 13, 0},
      {0, "{Down}{Home}{End}{Enter}", 1, false, 0, 13, 0},
  };
  testing_support::ForEachCase(cases, &MoveCase::keys, [&](const MoveCase& c) {
    RunOutcome outcome = RunMenu(c.options, c.keys, c.start);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.chosen, c.chosen);
    EXPECT_EQ(outcome.key, c.key);
    EXPECT_EQ(outcome.special, c.special);
  });
}

TEST(MenuTest, PageDownScrollsTheBox) {
  RunMenu(30, "{PgDn}");  // the keys run out while option 11 is shown
  EXPECT_EQ(RowText(1), "opcao 2");
  EXPECT_EQ(RowText(10), "opcao 11");
  // The cursor stands on the selected option's row, the box's bottom row after one page down.
  EXPECT_EQ(screen::ScreenRow(), 10);
  // The probe counts from zero: selected 10 is option 11 and first 1 is option 2, the option on
  // the top row, so the ten rows show options 2 to 11.
  EXPECT_EQ(MenuRunProbe().selected, 10);
  EXPECT_EQ(MenuRunProbe().first, 1);
}

TEST(MenuTest, MarksAndColours) {
  uint8_t attribute = 0;
  // From option 1 the two Downs reach option 3; the expected marks fit '*' marking all four
  // options and '-' clearing option 3, after which Up leaves option 2 selected.
  RunWithKeys("{Down}{Down}*-{Up}", [&] {
    screen::ScreenSetCurrentAttribute(0x17);
    MenuBegin(1, 1, 20, 5);
    for (const char* text : {"um", "dois", "tres", "quatro"}) MenuAdd(text);
    int32_t chosen = 0;
    uint8_t key = 0, special = 0;
    MenuRun(1, chosen, key, SpeakFirst::Yes, special);
  });
  attribute = screen::ScreenCurrentAttribute();
  // Option 2 selected (yellow), 3 unmarked, the others marked (green), the empty row in
  // the saved colour.
  const uint8_t expected[] = {0x12, 0x1E, 0x17, 0x12, 0x17};
  // Each row's colour is read at column 1; rows 1 to 4 hold options and row 5 is the box's empty
  // last row.
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(screen::ScreenAttrAt(1, row), expected[row - 1]) << row;
  for (int n = 1; n <= 5; ++n) {
    std::string text;
    uint8_t mark = 9;
    // There is no option 5, so MenuItem overwrites the starting 9 with mark 0, as it does for the
    // unmarked option 3.
    MenuItem(n, text, mark);
    EXPECT_EQ(mark, n == 3 || n == 5 ? 0 : 1) << n;
  }
  (void)attribute;
}

// The selected option stays visible in every colour scheme: where its yellow is the
// text's or the background's colour, or colours are fixed, the row is in reverse video.
TEST(MenuTest, TheSelectedOptionShowsInEveryColourScheme) {
  struct Case {
    uint8_t attribute;
    const char* fixed;
    uint8_t selected;
    uint8_t other;
  };
  // With white on black the selection takes plain yellow, 0x0E. Where yellow is already the text
  // colour (0x0E) or the background (0xE1), the row is reversed to 0xE0 or 0x1E; with fixed
  // colours it is 0xF0. The unselected row 1 keeps the starting attribute in every case.
  const Case cases[] = {
      {0x0F, "N", 0x0E, 0x0F},  // white on black: yellow on black
      {0x0E, "N", 0xE0, 0x0E},  // yellow on black: black on yellow
      {0xE1, "N", 0x1E, 0xE1},  // blue on yellow: yellow on blue
      {0x0F, "S", 0xF0, 0x0F},  // colours fixed: black on white
  };
  testing_support::ForEachCase(cases, &Case::attribute, [&](const Case& c) {
    testing_support::TempFolder config;
    // Each case gets its own configuration folder holding the video setting, and XDG_CONFIG_HOME
    // points at it only while that case runs.
    config.Write("Orvalo/Orvalo.ini", std::string("[VIDEO]\nCORESFIXAS=") + c.fixed + "\n");
    ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    RunWithKeys("{Down}{Enter}", [&] {
      screen::ScreenSetCurrentAttribute(c.attribute);
      MenuBegin(1, 1, 20, 3);
      MenuAdd("a");
      MenuAdd("b");
      int32_t chosen = 0;
      uint8_t key = 0, special = 0;
      MenuRun(1, chosen, key, SpeakFirst::No, special);
    });
    EXPECT_EQ(screen::ScreenAttrAt(1, 2), c.selected) << int{c.attribute};
    EXPECT_EQ(screen::ScreenAttrAt(1, 1), c.other) << int{c.attribute};
  });
}

TEST(MenuTest, RunRestoresTheAttribute) {
  RunWithKeys("{Down}{Enter}", [&] {
    screen::ScreenSetCurrentAttribute(0x1F);
    MenuBegin(1, 1, 20, 5);
    MenuAdd("a");
    MenuAdd("b");
    int32_t chosen = 0;
    uint8_t key = 0, special = 0;
    MenuRun(1, chosen, key, SpeakFirst::No, special);
  });
  // Drawing the highlights changes the current attribute, so the run has to put 0x1F back before
  // it returns.
  EXPECT_EQ(screen::ScreenCurrentAttribute(), 0x1F);
}

TEST(MenuTest, BoxTallerThanTheGrid) {
  // The box shows the rows that fit on the grid and the list scrolls within them.
  RunMenu(100, "{Down}{Down}", 1, 1, 61);
  // A box from row 1 to 61 on the 25-row grid shows options 1 to 25, and two Downs put the cursor
  // on row 3.
  EXPECT_EQ(RowText(1), "opcao 1");
  EXPECT_EQ(RowText(24), "opcao 24");
  EXPECT_EQ(RowText(25), "opcao 25");
  EXPECT_EQ(screen::ScreenRow(), 3);
  std::string keys;
  for (int i = 0; i < 26; ++i) keys += "{Down}";
  // 26 Downs from option 1 reach option 27, and the PgDn takes it to 37; with 37 on the bottom of
  // 25 visible rows, the top row shows option 37 - 24 = 13, and the low half of its attribute is
  // yellow, 14.
  RunOutcome past = RunMenu(100, keys + "{PgDn}{Enter}", 1, 1, 61);
  EXPECT_EQ(past.chosen, 37);
  EXPECT_EQ(RowText(1), "opcao 13");
  EXPECT_EQ(RowText(25), "opcao 37");
  EXPECT_EQ(screen::ScreenRow(), 25);
  EXPECT_EQ(screen::ScreenAttrAt(1, 25) & 0x0F, 14);
  // A box reaching far beyond the grid on both sides is drawn and cleared at once.
  RunWithKeys("{Enter}", [&] {
    // The extents lie near the limits of int32; the run must still end on Enter with true, and the
    // clear must reach row 1.
    MenuBegin(1, -2000000000, 20, 2000000000);
    MenuAdd("a");
    int32_t chosen = 0;
    uint8_t key = 0, special = 0;
    EXPECT_TRUE(MenuRun(1, chosen, key, SpeakFirst::Yes, special));
    MenuClearBox();
  });
  EXPECT_EQ(RowText(1), "");
}

TEST(MenuTest, ItemOutOfRangeAndClearBox) {
  RunWithKeys("", [&] {
    // The box covers columns 3 to 8 and rows 2 to 4. Row 3 gets ten x's from column 1, so the
    // clear can be seen to blank only columns 3 to 8, which leaves "xx      xx".
    MenuBegin(3, 2, 8, 4);
    MenuAdd("abc");
    screen::ScreenCursorTo(1, 3);
    screen::ScreenWrite("xxxxxxxxxx");
    std::string text = "old";
    uint8_t mark = 7;
    // Index 0 and index 2, the latter past the single option, both overwrite the old values with
    // empty text and mark 0.
    MenuItem(0, text, mark);
    EXPECT_EQ(text, "");
    EXPECT_EQ(mark, 0);
    MenuItem(2, text, mark);
    EXPECT_EQ(text, "");
    MenuItem(1, text, mark);
    EXPECT_EQ(text, "abc");
    MenuClearBox();
    // After the clear, the cursor sits at the box's top left corner, column 3 of row 2.
    EXPECT_EQ(screen::ScreenColumn(), 3);
    EXPECT_EQ(screen::ScreenRow(), 2);
    MenuEnd();
    EXPECT_FALSE(MenuExists());
  });
  EXPECT_EQ(RowText(3), "xx      xx");
}

TEST(MenuTest, RandomKeysKeepItConsistent) {
  // The clock is fixed and the generator seeded, so the same 10000 keys run every time and any
  // failure repeats.
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  static const char* const kKeys[] = {"{Up}",  "{Down}",      "{PgUp}",      "{PgDn}", "{Home}",
                                      "{End}", "{Ctrl+PgUp}", "{Ctrl+PgDn}", " ",      "*",
                                      "/",     "+",           "-",           "{Ins}",  "{Del}"};
  std::mt19937 random(7);
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += kKeys[random() % std::size(kKeys)];
  for (int options : {0, 1, 25}) {
    RunMenu(options, keys, 1, 3, 7);
    // The probe counts from zero, so -1 and count stand for the options 0 and count + 1 that the
    // move table reaches past either end. The box spans rows 3 to 7, so a real selection must lie
    // from first to first + 4.
    MenuProbe probe = MenuRunProbe();
    EXPECT_GE(probe.selected, -1);
    EXPECT_LE(probe.selected, probe.count);
    EXPECT_GE(probe.first, 0);
    if (probe.selected >= 0) {
      EXPECT_LE(probe.first, probe.selected);
      EXPECT_LT(probe.selected, probe.first + 5);
    }
  }
}

TEST(ReviewTest, CopiesTheScreenAndComesBack) {
  RunWithKeys("{PgDn}{Ctrl+Right}{Ctrl+C}{Esc}", [&] {
    screen::ScreenWrite("primeira\r\n");
    // ScreenCursorTo takes the column first, then the row.
    screen::ScreenCursorTo(80, 2);
    screen::ScreenWrite("z");  // the cursor is now after the last column
    ScreenReview();
    // Leaving the review puts the cursor back where it was, even at column 81.
    EXPECT_EQ(screen::ScreenColumn(), 81);
    EXPECT_EQ(screen::ScreenRow(), 2);
  });
  std::string expected;
  // Ctrl+C copies the whole 80-by-25 grid whatever the review's position, each row padded with
  // spaces to 80 characters and ended by CR LF.
  for (int row = 1; row <= 25; ++row) {
    std::string line = row == 1 ? "primeira" : "";
    line.resize(80, ' ');
    if (row == 2) line[79] = 'z';
    expected += line + "\r\n";
  }
  EXPECT_EQ(screen::ClipboardGetText(), expected);
}

TEST(ReviewTest, PositionStaysInTheGrid) {
  struct PositionCase {
    const char* keys;
    int row;
    int column;
  };
  // The screen holds "ab: cd" on row 1, an empty row 2 and "xyz" on row 3, and the review starts
  // at row 3, column 4. F6 takes four digits, two for the row and two for the column: 0512 goes to
  // row 5, column 12, 9999 is held to 25 and 80, 0000 becomes 1 and 1, and the non-digit in 0a
  // leaves the position as it was. Right from column 79 stops at 80.
  const PositionCase cases[] = {
      {"{F6}0512", 5, 12},
      {"{F6}0a", 3, 4},
      {"{F6}9999", 25, 80},
      {"{F6}0000", 1, 1},
      {"{Up}{Up}{Up}{Up}", 1, 1},
      {"{PgDn}{Down}{Enter}", 25, 1},
      {"{Home}{Left}", 3, 1},
      {"{End}", 3, 4},
      {"{F6}0379{Right}{Right}{Right}", 3, 80},
      {"{Ctrl+PgDn}", 3, 3},
      {"{Ctrl+PgUp}", 1, 1},
      {"{PgUp}{Tab}", 1, 4},
      {"{Ctrl+Left}", 3, 1},
  };
  testing_support::ForEachCase(cases, &PositionCase::keys, [&](const PositionCase& c) {
    RunWithKeys(c.keys, [&] {
      screen::ScreenWrite("ab: cd\r\n\r\n");
      screen::ScreenWrite("xyz");
      screen::ScreenCursorTo(4, 3);
      ScreenReview();
    });
    ReviewProbe probe = ScreenReviewProbe();
    EXPECT_EQ(probe.row, c.row);
    EXPECT_EQ(probe.column, c.column);
  });
}

TEST(ReviewTest, RandomKeysKeepItInTheGrid) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  static const char* const kKeys[] = {" ",
                                      "{Enter}",
                                      "{Bksp}",
                                      "{Left}",
                                      "{Right}",
                                      "{Tab}",
                                      "{Ctrl+K}",
                                      "{F1}",
                                      "{Ctrl+F5}",
                                      "{Home}",
                                      "{End}",
                                      "{Up}",
                                      "{Down}",
                                      "{PgUp}",
                                      "{PgDn}",
                                      "{Ctrl+PgUp}",
                                      "{Ctrl+PgDn}",
                                      "{Ctrl+Left}",
                                      "{Ctrl+Right}",
                                      "{Ctrl+F1}",
                                      "t",
                                      "c",
                                      "i",
                                      "f",
                                      "l",
                                      "{F6}",
                                      "1",
                                      "9",
                                      "{F5}",
                                      "q",
                                      "{F2}",
                                      "#"};
  std::mt19937 random(11);
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += kKeys[random() % std::size(kKeys)];
  RunWithKeys(keys, [&] {
    // Each of the 25 rows mixes words, a number, a bar and a run of dashes, so the random keys
    // have varied text to move over.
    for (int row = 1; row <= 25; ++row) screen::ScreenWrite("Nome: Maria | 12 ---- xpto\r\n");
    ScreenReview();
  });
  ReviewProbe probe = ScreenReviewProbe();
  // Whatever the keys did, the row stays within 1 to 25 and the column within 1 to 81, the column
  // past the grid's edge that the copy test also shows.
  EXPECT_GE(probe.row, 1);
  EXPECT_LE(probe.row, 25);
  EXPECT_GE(probe.column, 1);
  EXPECT_LE(probe.column, 81);
}

}  // namespace
}  // namespace console
