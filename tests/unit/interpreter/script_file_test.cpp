// Loading script files: Windows-1252, UTF-8 and UTF-8 with a byte-order mark give the same
// program; folders, missing files and unreadable files are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/cp1252.h"
#include "interpreter/interpreter.h"
#include "interpreter/main/run_program.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

using testing_support::RunLines;
using testing_support::TempFolder;

struct EncodingCase {
  const char* name;
  std::string utf8;      // the script as a Linux editor saves it
  std::string firstRow;  // what it shows first, in Windows-1252
};

// Each script, written in Windows-1252, in UTF-8 and in UTF-8 with a byte-order mark,
// loads to the same lines and shows the same screen.
TEST(ScriptFileTest, EveryEncodingOfAScriptRunsAlike) {
  const EncodingCase cases[] = {
      {"accents", "ESCREVE \"Ol\xC3\xA1, a\xC3\xA7\xC3\xA3o e cora\xC3\xA7\xC3\xA3o\"\n",
       "Ol\xE1, a\xE7\xE3o e cora\xE7\xE3o"},
      {"command word with accent",
       "SE 1 = 2\nESCREVE \"n\xC3\xA3o\"\nSEN\xC3\x83O\nESCREVE \"sim\"\n"
       "FIM SE\n",
       "sim"},
      {"crlf and the euro sign", "SEJA $preco \"5 \xE2\x82\xAC\"\r\nESCREVE $preco\r\n", "5 \x80"},
      {"ascii only", "ESCREVE \"abc\"\nESCREVE 12\n", "abc"},
      {"label with accent",
       "DESVIA @ma\xC3\xA7\xC3\xA3\nESCREVE \"nunca\"\n@ma\xC3\xA7\xC3\xA3\nESCREVE "
       "\"\xC3\xBAltima\"\n",
       "\xFAltima"},
  };
  TempFolder folder;
  testing_support::ForEachCase(cases, &EncodingCase::name, [&](const EncodingCase& c) {
    std::string cp1252 = base::Utf8ToCp1252(c.utf8);
    const std::string forms[] = {cp1252, c.utf8, "\xEF\xBB\xBF" + c.utf8};
    std::vector<std::string> expected = SplitScriptLines(cp1252);
    std::vector<std::string> firstRows;
    for (const std::string& form : forms) {
      std::vector<std::string> lines;
      ASSERT_EQ(LoadScriptFile(folder.Write("s.rot", form), lines), LoadResult::Ok);
      EXPECT_EQ(lines, expected);
      auto run = RunLines(lines);
      EXPECT_EQ(run.code, 0);
      ASSERT_FALSE(run.rows.empty());
      EXPECT_EQ(run.rows[0], c.firstRow);
      if (firstRows.empty()) firstRows = run.rows;
      EXPECT_EQ(run.rows, firstRows);
    }
  });
}

TEST(ScriptFileTest, TextConversionRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"windows-1252 stays", "ESCREVE \"Ol\xE1\"", "ESCREVE \"Ol\xE1\""},
      {"utf-8 converts", "Ol\xC3\xA1", "Ol\xE1"},
      {"characters 1252 cannot show", "\xE2\x9C\x93 \xE4\xB8\xAD", "? ?"},
      {"a lone mark leaves nothing", "\xEF\xBB\xBF", ""},
      {"a mark before plain text",
       "\xEF\xBB\xBF"
       "ESCREVE",
       "ESCREVE"},
      {"a mark only counts at the start", "a\xEF\xBB\xBF", "a?"},
      {"invalid utf-8 is 1252", "\xC3\xA1\xE1", "\xC3\xA1\xE1"},
  };
  testing_support::ForEachCase(
      cases, &Case::name, [](const Case& c) { EXPECT_EQ(ScriptTextToCp1252(c.bytes), c.text); });
}

TEST(ScriptFileTest, WhatCannotBeReadIsRefused) {
  TempFolder folder;
  std::vector<std::string> lines;
  EXPECT_EQ(LoadScriptFile(folder.path().string(), lines), LoadResult::Folder);
  EXPECT_EQ(LoadScriptFile(folder.path().string() + "/nada.rot", lines), LoadResult::NotFound);
  std::string secret = folder.Write("secreto.rot", "ESCREVE 1\n");
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  // root reads anything, so this case only holds for other users.
  if (geteuid() != 0) EXPECT_EQ(LoadScriptFile(secret, lines), LoadResult::AccessDenied);
  EXPECT_EQ(LoadScriptFile(folder.Write("vazio.rot", ""), lines), LoadResult::Ok);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace interpreter
