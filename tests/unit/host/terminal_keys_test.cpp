// Terminal input decoded into window events, then into key bytes by the window procedure.
#include "host/display/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace {

using host::display::Event;
using host::display::TerminalKeyDecoder;

// The key bytes that the bytes give; final flushes what is left, as a pause does.
std::vector<int> BytesOf(const std::string& input, bool final = true) {
  testing_support::ResetAll();
  screen::ScreenOpen();
  TerminalKeyDecoder decoder;
  std::vector<Event> events;
  decoder.Feed(input, events);
  if (final) decoder.Flush(events);
  for (const Event& e : events) screen::ScreenHandleEvent(e);
  std::vector<int> bytes;
  while (screen::KeyAvailable()) bytes.push_back(screen::KeyRead());
  return bytes;
}

TEST(TerminalKeysTest, Sequences) {
  struct Case {
    const char* input;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {"aZ5 ", {'a', 'Z', '5', ' '}},
      {"\r\n\t\x7f\x08", {13, 10, 9, 8, 127}},
      {"\x01\x1a", {1, 26}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {0, 59, 0, 63, 0, 64, 0, 68, 0, 69, 0, 70}},
      {"\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"\x1b[1;5P\x1b[15;5~\x1b[24;5~\x1bO5P", {0, 94, 0, 98, 0, 105, 0, 94}},
      {"\x1b[2~\x1b[2;2~\x1b[2;5~\x1b[3~\x1b[3;5~", {0, 82, 0, 254, 0, 255, 0, 83, 0, 83}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79, 0, 71, 0, 79}},
      {"\x1b[1;5H\x1b[1;5F", {0, 119, 0, 117}},
      {"\x1b[5~\x1b[6~\x1b[5;5~\x1b[6;5~", {0, 73, 0, 81, 0, 132, 0, 118}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD", {0, 72, 0, 80, 0, 77, 0, 75, 0, 72, 0, 75}},
      {"\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C", {0, 113, 0, 114, 0, 115, 0, 116}},
      {"\x1b[1;2A\x1b[1;6A", {0, 72, 0, 113}},
      {"\x1b\x01\x1b\x1a", {0, 30, 0, 44}},
      {"\x1b[1;3D\x1b[1;3C", {0, 75, 0, 77}},
      {"\x1bx\x1b[1;3A", {}},
      {"\x1b[27;5;13~\x1b[13;5u\x1b[27;5;97~", {10, 10, 1}},
      {"\x1b[Z", {9}},
      {"\xc3\xa7\xc3\x81\xe2\x82\xac", {0xE7, 0xC1, 0x80}},
      {"\xe7", {0xE7}},  // a byte that is not UTF-8 stands for itself
      {"\x1b", {27}},    // a lone Escape once the input pauses
      {"\x1b\x1b", {27, 27}},
      // Ctrl+Alt+R, the screen review: ESC before the control byte, and xterm's eight-bit
      // input as a C1 character in UTF-8 or as a lone byte.
      {"\x1b\x12\xc2\x92\x92", {0, 102, 0, 102, 0, 102}},
      {"\x1b[20;7~", {0, 102}},
      {"\x1b[99~\x1b[9z", {}},  // unknown sequences are dropped
      {"\x1b[", {}},            // a cut sequence types nothing
  };
  testing_support::ForEachCase(cases, &Case::input,
                               [&](const Case& c) { EXPECT_EQ(BytesOf(c.input), c.bytes); });
}

TEST(TerminalKeysTest, UnfinishedSequencesWaitForTheirRest) {
  testing_support::ResetAll();
  TerminalKeyDecoder decoder;
  std::vector<Event> events;
  decoder.Feed("\x1b[1;", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.HasPending());
  decoder.Feed("5A\xc3", events);
  EXPECT_FALSE(events.empty());
  EXPECT_TRUE(decoder.HasPending());
  events.clear();
  decoder.Feed("\xa3", events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].ch, 0xE3);
}

TEST(TerminalKeysTest, LongGarbageNeverHangs) {
  std::string junk = "\x1b[";
  junk += std::string(5000, '9');
  junk += "~\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;~q";
  std::vector<int> bytes = BytesOf(junk);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 'q');
}

}  // namespace
