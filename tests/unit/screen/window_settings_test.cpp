// The window's own [VIDEO] and [BRAILLE] keys: colour table, fixed colours, the initial
// attribute and the Braille mode.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// The array starts all zero. Because an empty text still yields the identity, ParseColourTable
// must set every entry the text does not give to its own index.
std::array<uint8_t, 16> TableOf(const char* text) {
  std::array<uint8_t, 16> table{};
  ParseColourTable(text, table);
  return table;
}

// Entries are taken left to right and spaces around numbers are allowed. A field with no digits
// gives 0. A field with trailing junk keeps its leading number ("5x" gives 5), and nothing after
// it is applied. Fields past the sixteenth are ignored, and values above 15 such as 20 are kept as
// written.
TEST(ColourTableTest, Rule) {
  using T = std::array<uint8_t, 16>;
  const T identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  struct Case {
    const char* text;
    T table;
  };
  const Case cases[] = {
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", identity},
      {"4,1,2", {4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"0,1,x", {0, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {" 7 , 8 ,9", {7, 8, 9, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"5x,9", {5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"15,15,15,15,15,15,15,15,15,15,15,15,15,15,15,15,3",
       {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}},
      {"20,1", {20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  testing_support::ForEachCase(cases, &Case::text,
                               [&](const Case& c) { EXPECT_EQ(TableOf(c.text), c.table); });
}

// The index is looked up in the table before it becomes a colour. Entry 0 holds 4, so index 0 is
// drawn as red, and entry 15 holds 20, which is out of range and gives black.
TEST(ColourTableTest, PhysicalColours) {
  const uint8_t table[16] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20};
  EXPECT_EQ(host::display::ColourOf(table, 0), 0xFF0000u);  // index 0 drawn red
  EXPECT_EQ(host::display::ColourOf(table, 3), 0x00FFFFu);
  EXPECT_EQ(host::display::ColourOf(table, 6), 0x442222u);
  EXPECT_EQ(host::display::ColourOf(table, 15), 0x000000u);  // above 15: black
}

class WindowSettingsTest : public ::testing::Test {
 protected:
  // The settings are read when the screen opens, so the file must be written and the state reset
  // before ScreenOpen.
  void Open(const std::string& ini) {
    temp_.Write("Orvalo/Orvalo.ini", ini);
    testing_support::ResetAll();
    ScreenOpen();
  }
  TempFolder temp_;
  // Must be declared after temp_, because its initializer uses temp_.path() and members are built
  // in declaration order.
  ScopedEnv xdg_{"XDG_CONFIG_HOME", temp_.path().string()};
};

TEST_F(WindowSettingsTest, InitialAttribute) {
  struct Case {
    const char* ini;
    uint8_t attribute;
  };
  // The attribute is the back colour in the high four bits and the text colour in the low four.
  // With no keys it is 0x0F. Empty values give 0x07. Trailing junk keeps the number, so 2 and 15
  // give 0x2F. A back colour of 17 ends up as 1 in the byte, giving 0x10.
  const Case cases[] = {
      {"[VIDEO]\n", 0x0F},
      {"[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n", 0x1E},
      {"[VIDEO]\nCORFUNDO=\nCORLETRA=\n", 0x07},
      {"[VIDEO]\nCORFUNDO=2x\nCORLETRA=15x\n", 0x2F},
      {"[VIDEO]\nCORFUNDO=17\nCORLETRA=0\n", 0x10},
  };
  testing_support::ForEachCase(cases, &Case::ini, [&](const Case& c) {
    Open(c.ini);
    EXPECT_EQ(ScreenCurrentAttribute(), c.attribute);
  });
}

// With CORESFIXAS=sim, colour changes leave the attribute at its 0x0F default, yet the TABCORES
// entries still apply. Reopening with N makes changes take effect again.
TEST_F(WindowSettingsTest, FixedColoursIgnoreChanges) {
  Open("[VIDEO]\nCORESFIXAS=sim\nTABCORES=4,1,2\n");
  EXPECT_TRUE(ScreenColoursFixed());
  ScreenSetTextColour(2);
  ScreenSetBackColour(3);
  EXPECT_EQ(ScreenCurrentAttribute(), 0x0F);
  EXPECT_EQ(ScreenColourTableEntry(0), 4);
  EXPECT_EQ(ScreenColourTableEntry(3), 3);
  Open("[VIDEO]\nCORESFIXAS=N\n");
  ScreenSetTextColour(2);
  EXPECT_EQ(ScreenCurrentAttribute(), 0x02);
}

TEST_F(WindowSettingsTest, BrailleModeFromTheLowBitsOfTheFirstCharacter) {
  struct Case {
    const char* value;
    int mode;
  };
  // Only the first character counts: "3" and "5" both give mode 1, and an empty value gives 0.
  const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 1}, {"", 0}, {"5", 1}};
  testing_support::ForEachCase(cases, &Case::value, [&](const Case& c) {
    Open(std::string("[BRAILLE]\nMODO=") + c.value + "\n");
    EXPECT_EQ(BrailleMode(), c.mode);
  });
}

}  // namespace
}  // namespace screen
