// The field editor: its keys as a table, the last-row width, scrolling, selection
// colours, the clipboard, and random keys that must leave it consistent.
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace console {
namespace {

using testing_support::RowText;
using testing_support::RunWithKeys;
using testing_support::ScopedEnv;

// Holds a starting value, a key script, the text the field holds afterwards and the code
// EditFieldToEol returns. maxLength defaults to 40, so only the cases that test the limit set it.
struct EditCase {
  const char* value;
  const char* keys;
  const char* text;  // what the field gives back
  uint8_t result;
  int maxLength = 40;
};

TEST(FieldEditorTest, Keys) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  // Typing as the first key replaces the value ("Maria" then "Ana" gives "Ana"), while moving
  // first makes typing insert ("Rio" gives "Rxio"). Worked example: five Rights take the cursor
  // from 1 to 6 in "abc", and typing there pads positions 4 and 5 with spaces, giving "abc  x".
  // With a limit of 3, "abcdef" comes back as "abc" and a typed "d" after "abc" is dropped.
  const EditCase cases[] = {
      {"Maria", "Ana{Enter}", "Ana", 13},
      {"Rio", "{Right}x{Enter}", "Rxio", 13},
      {"abc", "{End}{Bksp}{Bksp}{Bksp}{Bksp}{Enter}", "", 13},
      {"um dois tres", "{Right}{Right}{Right}{Ctrl+D}{Enter}", "um", 13},
      {"um dois tres", "{Ctrl+Right}{Ctrl+S}{Enter}", "dois tres", 13},
      {"um dois", "{Ctrl+Y}{Enter}", "", 13},
      {"um dois tres", "{Ctrl+Right}{Ctrl+Bksp}{Enter}", "um tres", 13},
      {"um dois tres", "{End}{Ctrl+Left}{Ctrl+Left}x{Enter}", "um xdois tres", 13},
      {"a, b", "{End}{Ctrl+Left}{Ctrl+Left}x{Enter}", "ax, b", 13},
      {"a, b", "{End}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}x{Enter}", "xa, b", 13},
      {"12345 abc", "{Ctrl+Right}{Del}{Enter}", "12345 bc", 13},
      {"abc", "{Del}{Enter}", "bc", 13},
      {"abc", "{End}{Left}{Left}{Ctrl+U}{Enter}", "abc", 13},
      {"abc", "{End}d{Enter}", "abc", 13, 3},
      {"abcdef", "{Enter}", "abc", 13, 3},
      {"abc", "x{Tab}", "x", 9},
      {"abc", "{Esc}", "abc", 27},
      {"abc", "{Up}", "abc", 72},
      {"abc", "{Ctrl+F9}", "abc", 102},
      {"abc", "{F2}", "abc", 60},
      {"", "{Ctrl+B}", "", 2},
      {"", "{Ctrl+Enter}", "", 10},
      {"ab", "{Ctrl+Alt+1}{Home}{Enter}", "ab", 13},
      // A layout that types a character with Ctrl+Alt+Q gives the character.
      {"", "{Ctrl+Alt+Q}z{Enter}", "z", 13},
      {"  ", "x{Enter}", "x", 13},
      {"abc", "{Right}{Right}{Right}{Right}{Right}x{Enter}", "abc  x", 13},
      {"abc", "{Shift+End}{Del}{Enter}", "", 13},
      {"abcdef", "{End}{Shift+Home}{Ctrl+C}{End}{Ctrl+V}{Enter}", "abcdefabcdef", 13},
  };
  // Each case is named by its value and keys together, since several cases share a value.
  testing_support::ForEachCase(
      cases, [](const EditCase& c) { return std::pair(c.value, c.keys); },
      [&](const EditCase& c) {
        std::string text = c.value;
        uint8_t result = 0;
        // RunWithKeys reports true when the script runs out while the call is still editing. Every
        // case here ends on a key that ends editing, so none halts.
        bool halted =
            RunWithKeys(c.keys, [&] { result = EditFieldToEol(text, 1, 1, c.maxLength); });
        EXPECT_FALSE(halted);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(result, c.result);
      });
}

TEST(FieldEditorTest, LastRowLeavesTheLastCell) {
  std::string text(100, 'x');
  // On row 25 a field 80 wide shows only 79 cells and leaves the row's last cell untouched. The
  // probe's width reports that reduced 79.
  RunWithKeys("{Enter}", [&] { EditField(text, 1, 25, 80, 100); });
  EXPECT_EQ(RowText(25), std::string(79, 'x'));
  EXPECT_EQ(FieldEditorProbe().width, 79);
  // Elsewhere the whole width shows.
  RunWithKeys("{Enter}", [&] { EditField(text, 1, 24, 80, 100); });
  EXPECT_EQ(RowText(24), std::string(80, 'x'));
}

TEST(FieldEditorTest, ScrollsToShowTheCursor) {
  std::string text = "0123456789abcdefghijklmnopqrst";
  // The field is at column 5 and 10 wide, and the text is 30 long. End puts the cursor at position
  // 31, so the view shows characters 21 to 30 ("klmnopqrst") and the screen cursor sits at 5 + 10,
  // just past the field. Home scrolls back to the start.
  RunWithKeys("{End}", [&] { EditField(text, 5, 3, 10, 100); });
  // The cursor after the last character: the view ends just before it.
  EXPECT_EQ(RowText(3), "    klmnopqrst");
  EXPECT_EQ(screen::ScreenColumn(), 5 + 10);
  RunWithKeys("{End}{Home}", [&] { EditField(text, 5, 3, 10, 100); });
  EXPECT_EQ(RowText(3), "    0123456789");
}

TEST(FieldEditorTest, SelectionShowsOnBackgroundEight) {
  std::string text = "abcdef";
  // No key ends editing, so the script runs out and the state is read mid-edit. Right moves the
  // cursor to 2, then two Shift+Rights select positions 2 and 3.
  bool halted = RunWithKeys("{Right}{Shift+Right}{Shift+Right}", [&] {
    screen::ScreenSetCurrentAttribute(0x07);
    EditFieldToEol(text, 1, 1, 40);
  });
  ASSERT_TRUE(halted);
  // The selected cells are drawn as 0x87, which is the base 0x07 on background 8. The rest keep
  // 0x07, and the selection spans anchor 2 up to end 4, not including 4.
  const uint8_t expected[] = {0x07, 0x87, 0x87, 0x07, 0x07};
  for (int column = 1; column <= 5; ++column)
    EXPECT_EQ(screen::ScreenAttrAt(column, 1), expected[column - 1]) << column;
  FieldProbe probe = FieldEditorProbe();
  EXPECT_EQ(probe.anchor, 2);
  EXPECT_EQ(probe.selectionEnd, 4);
  // After drawing, the current attribute is back to what was set before editing.
  EXPECT_EQ(screen::ScreenCurrentAttribute(), 0x07);
}

TEST(FieldEditorTest, PasteTakesOneLineUpToTheFieldLength) {
  struct PasteCase {
    std::string clipboard;
    std::string text;
  };
  // A paste takes the clipboard up to its first line end and no more than the field length, so the
  // 1 MiB line gives 1024 "a". As the first key it replaces "antigo", even when it brings nothing.
  const PasteCase cases[] = {
      {std::string(1 << 20, 'a') + "\r\nb", std::string(1024, 'a')},
      {"um\r\ndois", "um"},
      {"\nlinha", ""},
      {"", ""},
  };
  testing_support::ForEachCase(cases, &PasteCase::clipboard, [&](const PasteCase& c) {
    std::string text = "antigo";
    RunWithKeys("{Shift+Ins}{Enter}", [&] {
      screen::ClipboardPutText(c.clipboard);
      EditFieldToEol(text, 1, 1, 1024);
    });
    EXPECT_EQ(text, c.text) << c.clipboard.substr(0, 20);
  });
}

TEST(FieldEditorTest, CopyWithoutSelectionEndsTheLine) {
  // With nothing selected, Ctrl+Ins copies the value without its trailing blanks and with CR LF
  // appended: "ab  " gives "ab\r\n".
  std::string text = "ab  ";
  RunWithKeys("{Ctrl+Ins}{Enter}", [&] { EditFieldToEol(text, 1, 1, 40); });
  EXPECT_EQ(screen::ClipboardGetText(), "ab\r\n");
}

TEST(FieldEditorTest, LengthsAreBounded) {
  std::string text(5000, 'y');
  // A 5000-byte value under a limit of 100000 ends at kFieldMaxLength. A negative limit leaves no
  // room, so the typed "x" is lost and the text ends empty.
  RunWithKeys("{End}{Enter}", [&] { EditFieldToEol(text, 1, 1, 100000); });
  EXPECT_EQ(text.size(), static_cast<size_t>(kFieldMaxLength));
  text = "abc";
  RunWithKeys("x{Enter}", [&] { EditFieldToEol(text, 1, 1, -5); });
  EXPECT_EQ(text, "");
  // A field that starts past the last column still reads.
  text = "";
  RunWithKeys("q{Enter}", [&] { EditFieldToEol(text, 81, 1, 10); });
  EXPECT_EQ(text, "q");
}

TEST(FieldEditorTest, SpokenLineEscapeWipesWhatWasTyped) {
  std::string text;
  // Esc on a spoken line returns empty text and wipes the typed "abc" from the screen. Row 1 keeps
  // only the prompt, and later output goes to row 2.
  RunWithKeys("abc{Esc}", [&] {
    screen::ScreenWrite("Nome: ");
    ReadLineSpoken(text);
    screen::ScreenWrite("fim");
  });
  EXPECT_EQ(text, "");
  EXPECT_EQ(RowText(1), "Nome:");
  EXPECT_EQ(RowText(2), "fim");
}

// Random keys that do not end editing, in any order: the editor must stay consistent.
TEST(FieldEditorTest, RandomKeysKeepItConsistent) {
  ScopedEnv clock("ORVALO_CLOCK", "2024-03-01T10:00:00");
  // No key in this list ends editing, so the 10000-key script always runs out with the editor
  // still open.
  static const char* const kKeys[] = {"a",
                                      "Z",
                                      "\xE7",
                                      " ",
                                      "7",
                                      "-",
                                      "{Left}",
                                      "{Right}",
                                      "{Shift+Left}",
                                      "{Shift+Right}",
                                      "{Home}",
                                      "{End}",
                                      "{Shift+Home}",
                                      "{Shift+End}",
                                      "{Del}",
                                      "{Shift+Del}",
                                      "{Bksp}",
                                      "{Ctrl+Left}",
                                      "{Ctrl+Right}",
                                      "{Ctrl+Bksp}",
                                      "{Ctrl+D}",
                                      "{Ctrl+S}",
                                      "{Ctrl+U}",
                                      "{Ctrl+Y}",
                                      "{Ctrl+C}",
                                      "{Ctrl+V}",
                                      "{Shift+Ins}",
                                      "{Ctrl+Ins}",
                                      "{F1}",
                                      "{F4}",
                                      "{Ctrl+K}",
                                      "{Ctrl+F1}",
                                      "{Ctrl+Alt+Q}",
                                      "{Ctrl+Alt+5}",
                                      "{Alt+Right}"};
  // The fixed seed gives the same script on every run, so a failure repeats.
  std::mt19937 random(13);
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += kKeys[random() % std::size(kKeys)];
  // The field starts at column 70 on the last row and is 30 wide, more than the row has left. It
  // is run for three limits, one of which holds a single character.
  for (int maxLength : {1, 12, 200}) {
    std::string text = "valor inicial";
    bool halted = RunWithKeys(keys, [&] { EditField(text, 70, 25, 30, maxLength); });
    ASSERT_TRUE(halted);
    FieldProbe probe = FieldEditorProbe();
    // Whatever the keys did, the held text is exactly maxLength long. The cursor stays in 1 to
    // maxLength + 1 and at most one width past the view start, and the anchor and the selection
    // end stay in 0 to maxLength + 1.
    EXPECT_EQ(probe.textLength, static_cast<size_t>(maxLength));
    EXPECT_GE(probe.cursor, 1);
    EXPECT_LE(probe.cursor, maxLength + 1);
    EXPECT_GE(probe.viewStart, 1);
    EXPECT_LE(probe.cursor - probe.viewStart, probe.width);
    EXPECT_GE(probe.anchor, 0);
    EXPECT_LE(probe.anchor, maxLength + 1);
    EXPECT_GE(probe.selectionEnd, 0);
    EXPECT_LE(probe.selectionEnd, maxLength + 1);
    // Nothing was written past the field's row.
    EXPECT_EQ(RowText(24), "");
  }
}

}  // namespace
}  // namespace console
