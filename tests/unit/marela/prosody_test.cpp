// Marela's prosody: the ".pro" and ".dfn" files, classes, pitch patterns, durations,
// pitch points and the bridges over missing diphones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/marela/marela.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace marela {
namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> messages;
void Remember(std::string_view text) {
  messages.emplace_back(text);
}

const char kProsody[] =
    "; teste\r\n[DURA\xC7\xC3O]\r\na = 80\r\nk=100\r\nz = 100\r\ns=100\r\n_,=200\r\n*x\r\n"
    "[CHAVES]\r\num = aa\r\ncomprido = CCC\r\n"
    "[PROS\xD3"
    "DIA]\r\nhertz=230\r\nTABHERTZ=0,10,20,30,40,100,60,70,80,90\r\n"
    "|AA|=777\r\n|xx|..=641\r\n|XX|=?42\r\n";

class MarelaProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetAll();
    messages.clear();
    MarelaSink sink;
    sink.message = Remember;
    MarelaSetSink(sink);
  }
};

TEST_F(MarelaProsodyTest, ClassesOfWordsAndSigns) {
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  EXPECT_EQ(MarelaClassify("casa, um   comprido... Fim? ok!"),
            (Lines{"[--]", "[XX]casa", "[,,],", "[AA]um", "[CC]comprido", "[.-].", "[--]",
                   "[XX]Fim", "[?\?]?", "[--]", "[XX]ok", "[!!]!", "[--]"}));
  EXPECT_EQ(MarelaClassify("a.b-c"),
            (Lines{"[--]", "[XX]a", "[..].", "[--]", "[XX]b", "[--]-", "[XX]c"}));
  EXPECT_EQ(MarelaClassify(""), (Lines{"[--]"}));
}

TEST_F(MarelaProsodyTest, PatternsByNeighbourClasses) {
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  // "?42" takes the last digit of the previous item's pattern.
  EXPECT_EQ(MarelaAssignPatterns(MarelaClassify("um dois"), true),
            (Lines{"555|", "777|um", "742|dois"}));
  // The first item's "?" is 5; the class before a full stop wins over the general one.
  EXPECT_EQ(MarelaAssignPatterns({"[XX]a", "[XX]b", "[..]."}, true),
            (Lines{"542|a", "641|b", "555|."}));
  EXPECT_EQ(MarelaAssignPatterns(MarelaClassify("um dois"), false),
            (Lines{"555|", "555|um", "555|dois"}));
  // A record with every field empty matches every item.
  testing_support::ResetAll();
  ASSERT_TRUE(
      MarelaParseProsody("[DURA\xC7\xC3O]\r\n[CHAVES]\r\n[PROS\xD3"
                         "DIA]\r\n||=575\r\n|XX|=111\r\n"));
  EXPECT_EQ(MarelaAssignPatterns(MarelaClassify("a, b"), true),
            (Lines{"575|", "575|a", "575|,", "575|b"}));
}

TEST_F(MarelaProsodyTest, DurationsAndPitchPoints) {
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  MarelaParseDiphoneList("_ a\r\na _\r\n");
  EXPECT_EQ(MarelaTimeAndPitch({";555|a", "a", ""}, 1.0, 0.6), (Lines{";a", "a 48 50 230", ""}));
  // Pitch 11 doubles the points; a table entry of 0 gives no point.
  EXPECT_EQ(MarelaTimeAndPitch({";055|a", "a", ""}, 2.0, 1.0), (Lines{";a", "a 80", ""}));
  EXPECT_EQ(MarelaTimeAndPitch({";555|a", "a", ""}, 2.0, 1.0), (Lines{";a", "a 80 50 460", ""}));
  // Settings beyond what the synthesizer takes: no duration below 0, no pitch below 1.
  EXPECT_EQ(MarelaTimeAndPitch({";555|a", "a", ""}, -1.0, -1.0), (Lines{";a", "a 0", ""}));
  EXPECT_EQ(MarelaTimeAndPitch({";555|a", "a", ""}, 0.0, 1.0), (Lines{";a", "a 80", ""}));
}

TEST_F(MarelaProsodyTest, StressLengthensUntilADiaeresis) {
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  MarelaParseDiphoneList("_ k\r\nk a\r\na z\r\nz a\r\na _\r\nz _\r\nk z\r\n");
  // First phoneme: first digit at 50%; stressed: second digit at 80%; the last of the
  // word after the stress: third digit.
  EXPECT_EQ(MarelaTimeAndPitch({";567|casa", "k", ">a", "z", "a", "", "__"}, 1.0, 1.0),
            (Lines{";casa", "k 100 50 230", "a 116 80 138", "z 145", "a 116 50 161", "",
                   "_ 100 50 161"}));
  EXPECT_EQ(MarelaTimeAndPitch({";567|casa", "k", ">a", "\xA8z", "a", ""}, 1.0, 1.0),
            (Lines{";casa", "k 100 50 230", "a 116 80 138", "z 100", "a 80 50 161", ""}));
  // A word stressed on its last phoneme ends its melody there with the third digit.
  EXPECT_EQ(MarelaTimeAndPitch({";567|caza", "k", "a", "z", ">a", ""}, 1.0, 1.0),
            (Lines{";caza", "k 100 50 230", "a 80", "z 100", "a 116 80 138 100 161", ""}));
  // A long word shortens its unstressed phonemes before the stress.
  EXPECT_EQ(MarelaTimeAndPitch({";555|inconstitucional", "k", ">a", ""}, 1.0, 1.0),
            (Lines{";inconstitucional", "k 80 50 230", "a 116 80 230 100 230", ""}));
  EXPECT_EQ(MarelaTimeAndPitch({";555|comprimento", "k", ">a", ""}, 1.0, 1.0),
            (Lines{";comprimento", "k 90 50 230", "a 116 80 230 100 230", ""}));
  EXPECT_EQ(MarelaTimeAndPitch({";555|cumprido", "k", ">a", ""}, 1.0, 1.0),
            (Lines{";cumprido", "k 100 50 230", "a 116 80 230 100 230", ""}));
}

TEST_F(MarelaProsodyTest, PausesAndMissingDiphones) {
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  MarelaParseDiphoneList("_ s\r\n_ k\r\ns _\r\n_ _\r\nk _\r\n");
  EXPECT_EQ(MarelaTimeAndPitch({";555|,", "_,", "_", "_ 30", "__"}, 1.0, 0.5),
            (Lines{";,", "_ 100 50 230", "_ 50", "_ 15", "_ 50"}));
  // s-k is missing: a short pause bridges it.
  EXPECT_EQ(MarelaTimeAndPitch({";555|sk", "s", "k", ""}, 1.0, 1.0),
            (Lines{";sk", "s 100 50 230", "_ 50", "k 100", ""}));
  EXPECT_EQ(MarelaTakeInsertions(), 1);
  // With s-y in the voice the bridge is a short y.
  testing_support::ResetAll();
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  MarelaParseDiphoneList("_ s\r\ns y\r\nY K\r\n");
  EXPECT_EQ(MarelaTimeAndPitch({";555|sk", "s", "k", ""}, 1.0, 1.0),
            (Lines{";sk", "s 100 50 230", "y 50", "k 100", ""}));
  // After r2 a pause is preferred when r2-_ exists.
  testing_support::ResetAll();
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  MarelaParseDiphoneList("_ r2\r\nr2 y\r\nr2 _\r\n");
  EXPECT_EQ(MarelaTimeAndPitch({";555|rk", "r2", "k", ""}, 1.0, 1.0),
            (Lines{";rk", "r2 100 50 230", "_ 50", "k 100", ""}));
}

TEST_F(MarelaProsodyTest, DiphoneListFile) {
  MarelaParseDiphoneList("; c\r\n! x\r\n* y\r\n\r\n  a   b  \r\nr2-s2\r\n@\t_\r\nlh=E\r\n");
  ASSERT_TRUE(MarelaParseProsody(kProsody));
  // Every listed pair is found, in any letter case; the first phoneme after the start
  // ("_-a" and the like, not listed here) and a pair not listed are bridged.
  MarelaTakeInsertions();
  MarelaTimeAndPitch({";555|x", "a", "b", ""}, 1.0, 1.0);
  MarelaTimeAndPitch({";555|x", "r2", "s2", ""}, 1.0, 1.0);
  MarelaTimeAndPitch({";555|x", "lh", "e", ""}, 1.0, 1.0);
  MarelaTimeAndPitch({";555|x", "@", "_", ""}, 1.0, 1.0);
  EXPECT_EQ(MarelaTakeInsertions(), 4);
  MarelaTimeAndPitch({";555|x", "a", "a", ""}, 1.0, 1.0);
  EXPECT_EQ(MarelaTakeInsertions(), 2);
  testing_support::TempFolder folder;
  EXPECT_FALSE(MarelaLoadDiphoneList(folder.path().string() + "/nada.dfn"));
}

TEST_F(MarelaProsodyTest, FileMessages) {
  struct Case {
    const char* content;
    bool loads;
    const char* message;
  };
  const Case cases[] = {
      {"[CHAVES]\r\n[PROS\xD3"
       "DIA]\r\n",
       false, "Dura\xE7\xE3o dos difones errada ou ausente"},
      {"[DURA\xC7\xC3O]\r\n[PROS\xD3"
       "DIA]\r\n",
       false,
       "Pros\xF3"
       "dia: palavras chaves ausentes"},
      {"[DURA\xC7\xC3O]\r\n[CHAVES]\r\n", false,
       "Pros\xF3"
       "dia: especifica\xE7\xF5"
       "es ausentes"},
      {"[DURA\xC7\xC3O]\r\na 80\r\n[CHAVES]\r\n[PROS\xD3"
       "DIA]\r\n",
       false,
       "Configura\xE7\xE3o da pros\xF3"
       "dia: fonema errado: a 80"},
      {"[DURA\xC7\xC3O]\r\na = oito\r\n[CHAVES]\r\n[PROS\xD3"
       "DIA]\r\n",
       true,
       "Configura\xE7\xE3o da pros\xF3"
       "dia: fonema errado: a = oito"},
      {"[DURA\xC7\xC3O]\r\n[CHAVES]\r\nsem igual\r\n[PROS\xD3"
       "DIA]\r\n",
       false,
       "Configura\xE7\xE3o da pros\xF3"
       "dia: chave errada: sem igual"},
      {"[DURA\xC7\xC3O]\r\n[CHAVES]\r\n[PROS\xD3"
       "DIA]\r\n|XX| 555\r\n",
       false,
       "Configura\xE7\xE3o da pros\xF3"
       "dia: chave errada: |XX| 555"},
      {"  [DURA\xC7\xC3O]  \r\n[CHAVES]\r\n[PROS\xD3"
       "DIA]\r\nHERTZ=x\r\nTABHERTZ=1\r\n",
       true, ""},
  };
  testing_support::TempFolder folder;
  testing_support::ForEachCase(cases, &Case::content, [&](const Case& c) {
    SetUp();
    EXPECT_EQ(MarelaLoadProsody(folder.Write("t.pro", c.content)), c.loads);
    EXPECT_EQ(messages, c.message[0] ? Lines{c.message} : Lines{});
  });
  SetUp();
  EXPECT_FALSE(MarelaLoadProsody(folder.path().string() + "/nada.pro"));
  EXPECT_EQ(messages, Lines{"Configura\xE7\xE3o da pros\xF3"
                            "dia n\xE3o foi achada"});
}

TEST_F(MarelaProsodyTest, BadNumbersKeepTheirDefaults) {
  ASSERT_TRUE(
      MarelaParseProsody("[DURA\xC7\xC3O]\r\na=80\r\n[CHAVES]\r\n[PROS\xD3"
                         "DIA]\r\nHERTZ=abc\r\n"
                         "TABHERTZ=0,0,0,0,0,50\r\n||=5\r\n"));
  MarelaParseDiphoneList("_ a\r\n");
  // HERTZ stays 230, TABHERTZ takes the values given; a short pattern is completed with 5s.
  EXPECT_EQ(MarelaAssignPatterns({"[XX]a"}, true), Lines{"555|a"});
  EXPECT_EQ(MarelaTimeAndPitch({";555|a", "a", ""}, 1.0, 1.0)[1], "a 80 50 115");
}

}  // namespace
}  // namespace marela
