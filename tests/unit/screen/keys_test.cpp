// Keys of the headless display, through the window procedure, into key bytes.
#include <gtest/gtest.h>

#include <vector>

#include "host/display/key_script.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

// Special keys arrive as a 0 byte followed by a code byte, as the table below shows.
std::vector<int> BytesOf(const std::string& keys) {
  std::vector<int> bytes;
  // Reads until the keys run out and the window closes.
  testing_support::RunWithKeys(keys, [&] {
    while (true) bytes.push_back(KeyRead());
  });
  return bytes;
}

// Alt with a letter yields nothing, while Alt+F4 and Ctrl+Alt+s end the keys. "{{}" gives a
// literal brace, and UTF-8 "ç" and "ã" become single bytes. Ctrl+Alt+b makes a chord give its
// Braille letter, and after Ctrl+Alt+n the chord's keys arrive as plain letters.
TEST(KeysTest, KeyBytes) {
  struct Case {
    const char* keys;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {"aZ1 ", {'a', 'Z', '1', ' '}},
      {"{Enter}{Esc}{Tab}{Bksp}{Space}", {13, 27, 9, 8, 32}},
      {"{Ctrl+Enter}{Ctrl+Bksp}", {10, 127}},
      {"{Ctrl+a}{Ctrl+Z}", {1, 26}},
      {"{F1}{F10}{F11}{F12}", {0, 59, 0, 68, 0, 69, 0, 70}},
      {"{Ctrl+F1}{Ctrl+F12}", {0, 94, 0, 105}},
      {"{Ins}{Shift+Ins}{Ctrl+Ins}", {0, 82, 0, 254, 0, 255}},
      {"{Del}{Ctrl+Del}", {0, 83, 0, 83}},
      {"{Home}{End}{Ctrl+Home}{Ctrl+End}", {0, 71, 0, 79, 0, 119, 0, 117}},
      {"{PgUp}{PgDn}{Ctrl+PgUp}{Ctrl+PgDn}", {0, 73, 0, 81, 0, 132, 0, 118}},
      {"{Up}{Down}{Left}{Right}", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"{Ctrl+Up}{Ctrl+Down}{Ctrl+Left}{Ctrl+Right}", {0, 113, 0, 114, 0, 115, 0, 116}},
      {"{Shift+Up}", {0, 72}},
      {"{Ctrl+Alt+a}{Alt+Ctrl+Z}{Ctrl+Alt+1}{Ctrl+Alt+9}{Ctrl+Alt+0}",
       {0, 30, 0, 44, 0, 120, 0, 128, 0, 129}},
      {"{Alt+Left}{Alt+Right}", {0, 75, 0, 77}},
      {"{Alt+x}a", {'a'}},
      {"a{Alt+F4}b", {'a'}},
      {"{LButton}{RButton}{MButton}{WheelUp}{WheelDown}", {13, 27, 0, 67, 0, 72, 0, 80}},
      {"{{}x", {'{', 'x'}},
      {"\xC3\xA7\xC3\xA3", {0xE7, 0xE3}},
      {"{Wait 100}q", {'q'}},
      // The second combinations of the screen's own keys.
      {"{Ctrl+Alt+r}{Ctrl+Alt+F9}{Alt+Ctrl+R}", {0, 102, 0, 102, 0, 102}},
      {"a{Ctrl+Alt+s}b", {'a'}},
      {"{Ctrl+Alt+b}{Chord fd}{Ctrl+Alt+n}{Chord fd}", {'b', 'f', 'd'}},
      {"{Ctrl+Alt+F11}{Chord fd}{Ctrl+Alt+F12}a", {'b', 'a'}},
  };
  testing_support::ForEachCase(cases, &Case::keys,
                               [&](const Case& c) { EXPECT_EQ(BytesOf(c.keys), c.bytes); });
}

// The file's keys follow the environment's "a". An empty line adds no key.
TEST(KeysTest, KeysFileFollowsTheKeysOfTheEnvironment) {
  testing_support::TempFolder folder;
  // The last line needs no line end; the file's end ends the keys.
  std::string path = folder.Write("teclas", "b{Enter}\n\n{Ctrl+Up}\nc");
  testing_support::ScopedEnv file("ORVALO_KEYS_FILE", path);
  EXPECT_EQ(BytesOf("a"), (std::vector<int>{'a', 'b', 13, 0, 113, 'c'}));
}

// Each key is a 0 then a code. Only the codes of Ctrl+Alt+R and Ctrl+Alt+F9 (both 102 in the table
// above) are review keys.
TEST(KeysTest, BothScreenReviewKeysAreOneCheck) {
  testing_support::ScopedEnv env("ORVALO_KEYS", "{Ctrl+Alt+R}{Ctrl+Alt+F9}{Ctrl+F9}");
  testing_support::ResetAll();
  for (bool review : {true, true, false}) {
    EXPECT_EQ(KeyRead(), 0);
    EXPECT_EQ(IsScreenReviewKey(KeyRead()), review);
  }
}

// The modifiers reported are those of the key just read, so shift is gone by the time "b" is read.
TEST(KeysTest, ModifiersAreHeldWhileTheKeyIsTaken) {
  testing_support::ScopedEnv env("ORVALO_KEYS", "{Shift+A}b");
  testing_support::ResetAll();
  EXPECT_EQ(KeyRead(), 'A');
  EXPECT_TRUE(KeyModifiers().shift);
  EXPECT_FALSE(KeyModifiers().ctrl);
  EXPECT_EQ(KeyRead(), 'b');
  EXPECT_FALSE(KeyModifiers().shift);
}

// KeyAvailable does not fetch pending input; the pause lets the "x" arrive.
TEST(KeysTest, TestingForAKeyDoesNotBringOne) {
  testing_support::ScopedEnv env("ORVALO_KEYS", "x");
  testing_support::ResetAll();
  EXPECT_FALSE(KeyAvailable());
  PauseMs(10);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(KeyRead(), 'x');
}

// With a fixed clock, {Wait 500} holds "x" back until pauses total at least 500 ms: 400 is not
// enough, 600 is.
TEST(KeysTest, WaitHoldsTheKeyBackDuringPauses) {
  testing_support::ScopedEnv clock("ORVALO_CLOCK", "2024-01-01T00:00:00");
  testing_support::ScopedEnv env("ORVALO_KEYS", "{Wait 500}x");
  testing_support::ResetAll();
  ScreenOpen();
  PauseMs(200);
  EXPECT_FALSE(KeyAvailable());
  PauseMs(200);
  EXPECT_FALSE(KeyAvailable());
  PauseMs(200);
  EXPECT_TRUE(KeyAvailable());
}

// The queue holds 64 bytes, so 6 of the 70 pushes are dropped.
TEST(KeysTest, QueueDropsKeysBeyondSixtyFour) {
  testing_support::ResetAll();
  ScreenOpen();
  for (int i = 0; i < 70; ++i) KeyQueuePush(static_cast<uint8_t>('a' + i % 26));
  int count = 0;
  while (KeyAvailable()) {
    KeyRead();
    ++count;
  }
  EXPECT_EQ(count, 64);
}

// The queue is filled to one below capacity. Each special would need two bytes and is dropped,
// while the one-byte "x" fits, so exactly kKeyQueueSize bytes come out with "x" last.
TEST(KeysTest, SpecialKeysNeedTwoFreeBytes) {
  // With one byte free, a character still enters but no special key or mouse code does.
  using host::display::Event;
  std::vector<Event> specials(4);
  specials[0].type = Event::Type::KeyDown;
  specials[0].key = host::display::Key::F1;
  specials[1].type = Event::Type::MouseDown;
  specials[1].button = host::display::MouseButton::Middle;
  specials[2].type = Event::Type::Wheel;
  specials[2].wheel = 120;
  specials[3].type = Event::Type::KeyDown;
  specials[3].key = host::display::Key::Letter;
  specials[3].symbol = 'A';
  specials[3].mods.ctrl = specials[3].mods.alt = true;
  Event x;
  x.type = Event::Type::Char;
  x.ch = 'x';
  for (size_t i = 0; i < specials.size(); ++i) {
    testing_support::ResetAll();
    ScreenOpen();
    for (size_t k = 0; k + 1 < kKeyQueueSize; ++k) KeyQueuePush('k');
    ScreenHandleEvent(specials[i]);
    ScreenHandleEvent(x);
    std::vector<int> bytes;
    while (KeyAvailable()) bytes.push_back(KeyRead());
    ASSERT_EQ(bytes.size(), kKeyQueueSize) << i;
    EXPECT_EQ(bytes.back(), 'x') << i;
  }
}

// The unknown name is named in the errors and yields no input, so only "a" remains.
TEST(KeysTest, UnknownNamesAreReported) {
  std::string errors;
  auto inputs = host::display::ParseKeyScript("{Nada}a", errors);
  EXPECT_EQ(inputs.size(), 1u);
  EXPECT_NE(errors.find("{Nada}"), std::string::npos);
}

}  // namespace
}  // namespace screen
