// The file of what the player keeps between runs: what it takes, and what it refuses.
#include "interpreter/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"

namespace interpreter {
namespace {

TEST(MemoryFileTest, WrittenContentsReadBack) {
  MemoryState memory;
  memory.bindings = {{"volume", 91}, {"passo", 77}, {"som1", 92}};
  memory.positions = {{"/m/livro um.mp3", 661500, 720000}, {"http://r/x", 900000, 3600000}};
  // A value with a line break cannot be kept and is left out.
  std::string text = MemoryFileText(memory, {"940", "6000", "a\nb"});
  MemoryState read;
  ASSERT_TRUE(MemoryParse(text, read)) << text;
  EXPECT_EQ(read.values.size(), 2u);
  EXPECT_EQ(read.values["volume"], "940");
  EXPECT_EQ(read.values["passo"], "6000");
  ASSERT_EQ(read.positions.size(), 2u);
  EXPECT_EQ(read.positions[0].item, "/m/livro um.mp3");
  EXPECT_EQ(read.positions[0].ms, 661500);
  EXPECT_EQ(read.positions[1].lengthMs, 3600000);
}

TEST(MemoryFileTest, DamagedFilesAreRefusedWhole) {
  struct Case {
    const char* text;
  };
  const Case cases[] = {
      {""},
      {"tocalume-estado 2\n"},
      {"tocalume-estado 1"},                // cut before its line end
      {"tocalume-estado 1\nv volume=9"},    // cut inside a line
      {"tocalume-estado 1\nv =9\n"},        // no name
      {"tocalume-estado 1\nv volume\n"},    // no value
      {"tocalume-estado 1\np 10 x\n"},      // no length
      {"tocalume-estado 1\np 10 20\n"},     // no item
      {"tocalume-estado 1\np -1 20 /a\n"},  // not a number
      {"tocalume-estado 1\np 30 20 /a\n"},  // beyond the length
      {"tocalume-estado 1\np 99999999999999999 1 /a\n"},
      {"tocalume-estado 1\n\x01\x02\n"},
  };
  testing_support::ForEachCase(cases, &Case::text, [](const Case& c) {
    MemoryState memory;
    memory.values["kept"] = "1";
    EXPECT_FALSE(MemoryParse(c.text, memory));
    EXPECT_EQ(memory.values.size(), 1u);  // nothing of it taken
  });
}

TEST(MemoryFileTest, OnlyTheNewestPositionsAreKept) {
  std::string text = "tocalume-estado 1\n";
  for (size_t i = 0; i < kMemoryItems + 20; ++i)
    text += "p 5000 700000 /m/" + std::to_string(i) + "\n";
  MemoryState memory;
  ASSERT_TRUE(MemoryParse(text, memory));
  ASSERT_EQ(memory.positions.size(), kMemoryItems);
  EXPECT_EQ(memory.positions.front().item, "/m/20");
  EXPECT_EQ(memory.positions.back().item, "/m/" + std::to_string(kMemoryItems + 19));
}

}  // namespace
}  // namespace interpreter
