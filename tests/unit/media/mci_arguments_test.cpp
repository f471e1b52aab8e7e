// The arguments of MCI commands parsed from their lists of kinds: fixed arguments first,
// then options in any order, and the error each step answers, in the steps' order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/media/mci_command.h"
#include "support/cases.h"

namespace host::media {
namespace {

using testing_support::ForEachCase;

// Each spec is a kind plus a keyword. Fixed values such as Position, Number and Handle carry an
// empty keyword.
constexpr MciArgSpec kPlay[] = {{MciArgKind::NumberOption, "FROM"},
                                {MciArgKind::Flag, "WAIT"},
                                {MciArgKind::Flag, "NOTIFY"},
                                {MciArgKind::Refused, "REPEAT"}};
// TO and the position are fixed arguments that must come first; the two flags may follow in any
// order.
constexpr MciArgSpec kSeek[] = {{MciArgKind::Keyword, "TO"},
                                {MciArgKind::Position, {}},
                                {MciArgKind::Flag, "WAIT"},
                                {MciArgKind::Flag, "NOTIFY"}};
constexpr MciArgSpec kVolume[] = {{MciArgKind::Keyword, "TO"}, {MciArgKind::Number, {}}};
constexpr MciArgSpec kOpen[] = {{MciArgKind::WordOption, "ALIAS"}, {MciArgKind::Flag, "WAIT"}};
constexpr MciArgSpec kHandle[] = {{MciArgKind::Handle, {}}};

// The words are wrapped in a full command so that ParseMciCommand does the splitting and strips
// quotes, as the alias case needs. The EXPECT flags any text that fails to parse.
std::vector<std::string> Words(const std::string& text) {
  MciWords words;
  EXPECT_EQ(ParseMciCommand("verb device " + text, words), MciError::None);
  return words.words;
}

// extraWords is the error returned for words left over when the spec list has no option to match
// them. "to 5 6" leaves "6" and so returns it. "to x 6" shows the leftover check runs before "x"
// is converted.
TEST(MciArguments, EachStepAnswersItsErrorInTurn) {
  struct Case {
    std::string label;
    std::span<const MciArgSpec> specs;
    std::string words;
    MciError extraWords;
    MciError error;
  };
  // "from x bogus" and "bogus from x" differ only in order: the words are checked left to right,
  // and the first fault found is the one returned.
  const Case cases[] = {
      {"options in any order", kPlay, "notify from 20 wait", MciError::None, MciError::None},
      {"an option's number is read where it stands", kPlay, "from x bogus", MciError::None,
       MciError::BadInteger},
      {"an unknown word before it", kPlay, "bogus from x", MciError::None,
       MciError::UnrecognizedKeyword},
      {"an option without its value", kPlay, "wait from", MciError::None,
       MciError::MissingParameter},
      {"a refused keyword", kPlay, "repeat", MciError::None, MciError::UnsupportedFunction},
      {"a number of ten digits", kPlay, "from 1234567890", MciError::None, MciError::BadInteger},
      {"fixed arguments missing", kSeek, "to", MciError::None, MciError::MissingParameter},
      {"another word for the keyword", kSeek, "at 5", MciError::None, MciError::MissingParameter},
      {"options are looked at before fixed values", kSeek, "to x bogus", MciError::None,
       MciError::UnrecognizedKeyword},
      {"then the fixed values", kSeek, "to x wait", MciError::None, MciError::BadInteger},
      {"a position by name", kSeek, "TO End notify", MciError::None, MciError::None},
      {"extra words without options", kVolume, "to 5 6", MciError::MissingParameter,
       MciError::MissingParameter},
      {"their error is the command's", kVolume, "to x 6", MciError::UnrecognizedKeyword,
       MciError::UnrecognizedKeyword},
      {"a word option takes any word", kOpen, "alias wait", MciError::None, MciError::None},
      {"a handle by name", kHandle, "default", MciError::MissingParameter, MciError::None},
      {"a handle that is no number", kHandle, "janela", MciError::MissingParameter,
       MciError::BadInteger},
  };
  ForEachCase(cases, &Case::label, [](const Case& c) {
    MciArguments arguments;
    // Each case gets a fresh MciArguments, so no value carries over between cases.
    EXPECT_EQ(ParseMciArguments(c.specs, Words(c.words), c.extraWords, arguments), c.error);
  });
}

// Results are indexed in spec order. "given" marks whether an option or flag appeared.
TEST(MciArguments, HandlersReceiveTypedValues) {
  MciArguments play;
  ASSERT_EQ(ParseMciArguments(kPlay, Words("from 20 wait from 1500"), MciError::None, play),
            MciError::None);
  EXPECT_TRUE(play[0].given);
  // A repeated option does not count as an error.
  EXPECT_EQ(play[0].number, 1500);  // the last one written
  EXPECT_TRUE(play[1].given);
  EXPECT_FALSE(play[2].given);
  EXPECT_FALSE(play[3].given);

  MciArguments seek;
  ASSERT_EQ(ParseMciArguments(kSeek, Words("to end"), MciError::None, seek), MciError::None);
  EXPECT_TRUE(seek[1].end);
  // The same MciArguments is reused here, and "start" clears the end flag that the previous parse
  // set.
  ASSERT_EQ(ParseMciArguments(kSeek, Words("to start"), MciError::None, seek), MciError::None);
  EXPECT_FALSE(seek[1].end);
  EXPECT_EQ(seek[1].number, 0);
  ASSERT_EQ(ParseMciArguments(kSeek, Words("to 250"), MciError::None, seek), MciError::None);
  EXPECT_EQ(seek[1].number, 250);

  MciArguments open;
  ASSERT_EQ(ParseMciArguments(kOpen, Words("alias \"Minha Faixa\""), MciError::None, open),
            MciError::None);
  // The quotes are removed, and the space inside the quoted value is kept.
  EXPECT_EQ(open[0].word, "Minha Faixa");

  MciArguments handle;
  // A handle written in digits is read as its number even with a leftover-word error supplied,
  // because no words are left over.
  ASSERT_EQ(ParseMciArguments(kHandle, Words("4194305"), MciError::MissingParameter, handle),
            MciError::None);
  EXPECT_EQ(handle[0].number, 4194305);
}

}  // namespace
}  // namespace host::media
