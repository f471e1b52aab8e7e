// The diphone table of an MBROLA voice's header: the br4 voice's table checked against
// the program itself, and files that are not voices.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engines/marela/marela.h"
#include "host/mbrola/mbrola.h"
#include "support/cases.h"
#include "support/fixture.h"
#include "support/mbrola_fakes.h"

namespace marela {
namespace {

// The mbrola wrapper is reset on both sides of each test. The engine is reset as well, because
// FilesThatAreNotVoices calls MarelaOpen.
class VoiceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { host::mbrola::Reset(); }
  void TearDown() override {
    MarelaReset();
    host::mbrola::Reset();
  }
};

// Reads until the wrapper says nothing more is coming.
void ReadAll() {
  // The read results are discarded. Reading until read_MBR returns 0 or less makes the program
  // work through the flushed phonemes before their warnings are taken.
  int16_t buffer[4096];
  while (host::mbrola::read_MBR(buffer, 4096) > 0) {
  }
}

// The test runs only when the real program and voice are installed; otherwise it is skipped rather
// than failed.
TEST_F(VoiceTableTest, TheDiphoneTableAgreesWithTheProgram) {
  if (!testing_support::RealMbrolaPresent())
    GTEST_SKIP() << "mbrola or the br4 voice is not installed (Debian: mbrola mbrola-br4)";
  DiphoneTable table;
  std::string error;
  ASSERT_TRUE(ReadDiphoneTable(testing_support::RealVoice(), table, error)) << error;
  EXPECT_EQ(table.sampleRate, 16000);
  EXPECT_EQ(table.diphones.size(), 1027u);
  // The set drops any pair listed twice.
  std::set<std::pair<std::string, std::string>> listed(table.diphones.begin(),
                                                       table.diphones.end());
  std::set<std::string> names;
  // Each pair's initializer list inserts both of its names, so this collects every name used on
  // either side.
  for (const auto& [left, right] : listed) names.insert({left, right});
  EXPECT_EQ(names.size(), 39u);

  // Every 17th pair of names, listed or not, through the program: it warns exactly for
  // the pairs the table lacks.
  ASSERT_EQ(host::mbrola::init_MBR(testing_support::RealVoice()), 0);
  host::mbrola::setNoError_MBR(1);
  int index = 0, present = 0, absent = 0;
  for (const std::string& left : names) {
    for (const std::string& right : names) {
      // Of the 39 × 39 = 1521 combinations, every 17th is tried, which gives 89 pairs.
      if (++index % 17 != 0) continue;
      // Resetting and draining the warnings first means only this pair's warnings are counted.
      host::mbrola::reset_MBR();
      host::mbrola::TakeWarnings();
      // Each phoneme is written as a name followed by a duration of 60.
      host::mbrola::write_MBR(left + " 60");
      host::mbrola::write_MBR(right + " 60");
      host::mbrola::flush_MBR();
      ReadAll();
      std::string unknown = "Warning: " + left + "-" + right + " unknown";
      bool warned = false;
      for (const std::string& w : host::mbrola::TakeWarnings())
        warned = warned || w.rfind(unknown, 0) == 0;
      bool inTable = listed.count({left, right}) > 0;
      EXPECT_EQ(warned, !inTable) << left << "-" << right;
      (inTable ? present : absent)++;
    }
  }
  // The lower bounds make sure the sampling actually reached both listed and unlisted pairs.
  EXPECT_GT(present, 20);
  EXPECT_GT(absent, 5);
}

TEST_F(VoiceTableTest, FilesThatAreNotVoices) {
  testing_support::TempFolder folder;
  struct Case {
    std::string label, path, error;
  };
  // Only the first case lacks the voice header. The two "cut short" files end before their
  // declared contents do, and both give the same error.
  const Case cases[] = {
      {"random bytes", folder.Write("aleatorio", std::string(5000, '\x7F')),
       "n\xE3o \xE9 uma voz MBROLA"},
      {"a header cut short",
       folder.Write("cabecalho", std::string("MBROLA2.069\x03\x04\x00\x00", 15)), "voz cortada"},
      {"a table cut short",
       folder.Write("tabela", std::string("MBROLA2.069\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                          "\x00\x00\x80\x3E\x46\x01_\0_\0\x10\x00\x01\x01a\0",
                                          37)),
       "voz cortada"},
      {"no file", folder.path().string() + "/nada",
       "voz ausente: " + folder.path().string() + "/nada"},
      {"a folder", folder.path().string(), "voz ausente: " + folder.path().string()},
  };
  testing_support::ForEachCase(cases, &Case::label, [&](const Case& c) {
    DiphoneTable table;
    std::string error;
    EXPECT_FALSE(ReadDiphoneTable(c.path, table, error));
    EXPECT_EQ(error, c.error);
    // The engine checks the file before the program sees it: no child is started.
    host::mbrola::SetProgram(
        testing_support::WriteFakeMbrola(folder, testing_support::FakeMbrola::Quiet));
    EXPECT_FALSE(MarelaOpen(c.path, "", "", "", "", ""));
    EXPECT_EQ(host::mbrola::ChildPid(), 0);
  });
}

// ParseDiphoneTable reads from a string in memory, so no file or program is needed. The version is
// the text that follows "MBROLA" at the head of the data.
TEST_F(VoiceTableTest, AVoiceHeaderAloneIsEnough) {
  std::string voice("MBROLA2.069", 11);
  voice += std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x22\x56\x46\x01", 16);
  voice += std::string("_\0_\0\x10\x00\x01\x01", 8);
  voice += std::string("_\0a\0\x10\x00\x01\x01", 8);
  DiphoneTable table;
  std::string error;
  ASSERT_TRUE(ParseDiphoneTable(voice, table, error)) << error;
  EXPECT_EQ(table.version, "2.069");
  EXPECT_EQ(table.sampleRate, 22050);
  std::vector<std::pair<std::string, std::string>> expected = {{"_", "_"}, {"_", "a"}};
  EXPECT_EQ(table.diphones, expected);
}

}  // namespace
}  // namespace marela
