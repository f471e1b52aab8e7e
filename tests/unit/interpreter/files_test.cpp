// The file and folder commands, ESCREVE and LE on file channels, and BUSCA's matching.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/file_search.h"
#include "interpreter/state.h"
#include "support/cases.h"
#include "support/file_size_limit.h"
#include "support/fixture.h"

namespace interpreter {
namespace {

namespace stdfs = std::filesystem;
using testing_support::RunLines;

// Runs the test inside a temporary folder that is the current folder.
class FilesCommandTest : public ::testing::Test {
 protected:
  // The saved folder is restored in TearDown, so later tests do not keep running inside this
  // fixture's folder; scripts resolve their relative names against the current folder, which is
  // why the switch is needed.
  void SetUp() override {
    old_ = stdfs::current_path();
    stdfs::current_path(folder_.path());
  }
  void TearDown() override { stdfs::current_path(old_); }

  // "name" = content makes a file, "name/" a folder.
  void Make(const std::vector<std::pair<std::string, std::string>>& entries) {
    // A trailing slash picks a folder, made with any missing parents by create_directories; every
    // other entry goes to folder_.Write with its content, so {"sub/", ""} makes an empty folder
    // and {"a.txt", "x"} a one-byte file.
    for (const auto& [name, content] : entries) {
      if (name.back() == '/')
        stdfs::create_directories(folder_.path() / name);
      else
        folder_.Write(name, content);
    }
  }
  // Reads the whole file in binary, so CR LF pairs and every byte compare exactly; when the file
  // cannot be opened, the stream gives no characters and the result is an empty string.
  std::string Content(const std::string& name) const {
    std::ifstream in(folder_.path() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Looks under folder_ rather than the current folder, so it still finds the file after a script
  // has run DIR TROCA.
  bool Exists(const std::string& name) const { return stdfs::exists(folder_.path() / name); }

  testing_support::TempFolder folder_;
  stdfs::path old_;
};

// One scripted run: entries are laid out first, lines are run, and then the exit code and only the
// listed leading rows are compared, so later rows are free; an empty string in rows expects that
// row blank.
struct ScriptCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> lines;
  int code;                       // 0: ran to the end; 1: failed
  std::vector<std::string> rows;  // the first rows of the screen
};

// Case names given in other letters reach the same file: Lista.txt, lista.txt and LISTA.TXT are
// one file, and REMOVE "A.TXT" deletes a.txt. A trailing & on ABRE opens for appending. On ESCREVE
// it leaves the line open, so "do" and "is" join into "dois". After the first line is read, CHECA
// gives 0. Reading past the end leaves the variable empty and CHECA gives 1.
TEST_F(FilesCommandTest, Commands) {
  // The expected status numbers (2, 5, 32, 105, 183, 112) are what CHECA reads after the failing
  // command. With & the failure becomes that status and the script goes on, while without it the
  // run ends with code 1 and the message on the first row.
  const ScriptCase cases[] = {
      {"open a missing file",
       {},
       {"ABRE #1 \"falta.txt\""},
       1,
       {"Erro na abertura do arquivo falta.txt", ""}},
      {"open without a name", {}, {"ABRE #1"}, 1, {"Erro na abertura do arquivo"}},
      {"open a bad channel", {}, {"ABRE #12 \"a\""}, 1, {"Erro na abertura do arquivo"}},
      {"write, append and read back",
       {},
       {"ABRE #1 \"Lista.txt\" &", "ESCREVE #1 \"um\"", "ESCREVE #1 \"do\" &", "ESCREVE #1 \"is\"",
        "FECHA #1", "ABRE #1 \"lista.txt\" &", "ESCREVE #1 \"tr\xEAs\"", "FECHA #1",
        "ABRE #2 \"LISTA.TXT\"", "LE #2 a", "CHECA s", "LE #2 b", "LE #2 c", "LE #2 d", "CHECA t",
        "ESCREVE a \",\" b \",\" c \",[\" d \"],\" s \",\" t"},
       0,
       {"um,dois,tr\xEAs,[],0,1"}},
      {"read past the end stays at the end",
       {{"a.txt", "x\r\n"}},
       {"ABRE #1 \"a.txt\"", "LE #1 a", "LE #1 b", "LE #1 c", "CHECA s",
        "ESCREVE a \"[\" c \"]\" s"},
       0,
       {"x[]1"}},
      {"close a channel never opened", {}, {"FECHA #5", "ESCREVE \"ok\""}, 0, {"ok"}},
      {"close a bad channel", {}, {"FECHA #x"}, 1, {"Erro no fechamento do arquivo"}},
      {"reopening closes the old file first",
       {},
       {"ABRE #1 \"a.txt\" &", "ESCREVE #1 \"um\"", "ABRE #1 \"b.txt\" &", "ESCREVE #1 \"dois\"",
        "FECHA #1", "ABRE #1 \"a.txt\"", "LE #1 x", "ESCREVE x"},
       0,
       {"um"}},
      {"write to a closed channel",
       {},
       {"ESCREVE #3 \"x\""},
       1,
       {"Erro no processamento de arquivo"}},
      {"write to a channel open for reading",
       {{"a.txt", "x"}},
       {"ABRE #1 \"a.txt\"", "ESCREVE #1 \"y\"", "CHECA s", "ESCREVE s"},
       0,
       {"105"}},
      {"read a closed channel", {}, {"LE #4 x", "CHECA s", "ESCREVE \"[\" x \"]\" s"}, 0, {"[]1"}},
      {"read a channel open for appending",
       {},
       {"ABRE #1 \"a.txt\" &", "LE #1 x", "CHECA s", "ESCREVE \"[\" x \"]\" s"},
       0,
       {"[]1"}},
      {"read a channel without a variable",
       {{"a.txt", "x"}},
       {"ABRE #1 \"a.txt\"", "LE #1"},
       1,
       {"Erro no processamento de arquivo"}},
      {"checa takes only a variable", {}, {"CHECA s x"}, 1, {""}},
      {"remove", {{"a.txt", "x"}}, {"REMOVE \"A.TXT\"", "CHECA s", "ESCREVE s"}, 0, {"0"}},
      {"remove a missing file",
       {},
       {"REMOVE \"falta.txt\""},
       1,
       {"Erro no apagamento do arquivo falta.txt"}},
      {"remove a missing file with &",
       {},
       {"REMOVE \"falta.txt\" &", "CHECA s", "ESCREVE s"},
       0,
       {"2"}},
      {"remove without a name", {}, {"REMOVE \"\""}, 1, {""}},
      {"rename",
       {{"a.txt", "x"}},
       {"RENOMEIA \"a.txt\" \"b.txt\"", "TAMARQ \"B.TXT\" t", "ESCREVE t"},
       0,
       {"1"}},
      {"rename a missing file", {}, {"RENOMEIA \"a\" \"b\""}, 1, {""}},
      {"rename with & never fails", {}, {"RENOMEIA \"a\" \"b\" &", "ESCREVE \"ok\""}, 0, {"ok"}},
      {"rename never replaces",
       {{"a", "1"}, {"b", "22"}},
       {"RENOMEIA \"a\" \"b\" &", "CHECA s", "TAMARQ \"b\" t", "ESCREVE s \" \" t"},
       0,
       {"183 2"}},
      {"rename in another letter case",
       {{"musica.mp3", "1"}},
       {"RENOMEIA \"musica.mp3\" \"Musica.MP3\"", "BUSCA v \"*\"", "ESCREVE v"},
       0,
       {"Musica.MP3"}},
      {"rename a folder in another letter case",
       {{"pasta/", ""}},
       {"RENOMEIA \"pasta\" \"Pasta\"", "BUSCA v DIR \"p*\"", "ESCREVE v"},
       0,
       {"Pasta"}},
      {"rename with text left", {{"a", "1"}}, {"RENOMEIA \"a\" \"b\" \"c\""}, 1, {""}},
      {"copy a missing source", {}, {"REPLICA \"a\" \"b\""}, 1, {""}},
      {"copy a missing source with &",
       {},
       {"REPLICA \"a\" \"b\" &", "CHECA s", "ESCREVE s"},
       0,
       {"2"}},
      {"copy onto itself",
       {{"a", "abc"}},
       {"REPLICA \"a\" \"A\" &", "CHECA s", "TAMARQ \"a\" t", "ESCREVE s \" \" t"},
       0,
       {"32 3"}},
      {"folders",
       {},
       {"DIR CRIA \"Pasta\"", "DIR TROCA \"PASTA\"", "BUSCA v", "SEJA $n = TAMANHO v",
        "DIR TROCA \"..\"", "DIR REMOVE \"pasta\"", "BUSCA v DIR \"p*\"", "ESCREVE \"[\" v \"]\""},
       0,
       {"[]"}},
      {"change to a missing folder",
       {},
       {"DIR TROCA \"falta\""},
       1,
       {"Erro no processamento do diret\xF3rio falta"}},
      {"change to a missing folder with &",
       {{"sub/", ""}},
       {"DIR TROCA \"falta\" &", "CHECA s", "BUSCA v DIR \"s*\"", "ESCREVE s \" \" v"},
       0,
       {"2 sub"}},
      {"remove a folder that is not empty",
       {{"d/f", "1"}},
       {"DIR REMOVE \"d\""},
       1,
       {"Erro no processamento do diret\xF3rio d"}},
      {"unknown folder action", {}, {"DIR APAGA \"d\""}, 1, {""}},
      {"size",
       {{"a.bin", std::string(70001, 'x')}},
       {"TAMARQ \"A.BIN\" t", "ESCREVE t"},
       0,
       {"70001"}},
      {"size of a missing file", {}, {"TAMARQ \"falta\" t"}, 1, {""}},
      {"size without a variable", {{"a", "1"}}, {"TAMARQ \"a\""}, 1, {""}},
  };
  // Each case gets a wiped, newly made folder and is set back into it. A case that ran DIR TROCA
  // may have left the process in a subfolder, and the folder is removed and made again under it.
  testing_support::ForEachCase(cases, &ScriptCase::name, [&](const ScriptCase& c) {
    stdfs::remove_all(folder_.path());
    stdfs::create_directories(folder_.path());
    stdfs::current_path(folder_.path());
    Make(c.entries);
    auto run = RunLines(c.lines);
    EXPECT_EQ(run.code, c.code);
    // The index runs over the expected rows only, so a case with fewer expected rows leaves the
    // rest of the screen unchecked.
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(run.rows[i], c.rows[i]);
  });
}

// The destination already holds other text, and REPLICA overwrites it, unlike RENOMEIA in the
// table, which never replaces. Both names are given in other letter cases and still reach the
// existing files.
TEST_F(FilesCommandTest, CopiesInBlocksAndKeepsEveryByte) {
  std::string data;
  // 7 and 256 share no factor, so the first 256 steps give every byte value once. For example, i =
  // 37 gives 259 % 256 = 3, and the 100000 bytes span several copy blocks.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7 % 256);
  Make({{"origem.bin", data}, {"destino.bin", "old content that is longer than nothing"}});
  auto run = RunLines({"REPLICA \"ORIGEM.bin\" \"Destino.BIN\"", "CHECA s", "ESCREVE s"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "0");
  EXPECT_EQ(Content("destino.bin"), data);
  // The new file is read back under the exact spelling the script gave, so a copy that does not
  // exist yet keeps the letter case as written.
  run = RunLines({"REPLICA \"origem.bin\" \"Nova.bin\""});
  EXPECT_EQ(Content("Nova.bin"), data);
}

using testing_support::FileSizeLimit;

// While limit lives, file writes past 50000 bytes fail, as the expectations rely on. The
// 80000-byte copy cannot finish, and the half-written destination must be gone afterwards.
TEST_F(FilesCommandTest, AFullDiskNeverPassesForSuccess) {
  Make({{"grande.bin", std::string(80000, 'g')}});
  FileSizeLimit limit(50000);
  auto run = RunLines({"REPLICA \"grande.bin\" \"copia.bin\""});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.rows[0], "Erro na escrita de arquivo copia.bin");
  EXPECT_FALSE(Exists("copia.bin"));  // the part written is not left to pass for a copy

  // With & the same failure becomes status 112 and the script goes on, but the partial copy is
  // still removed.
  run = RunLines({"REPLICA \"grande.bin\" \"copia.bin\" &", "CHECA s", "ESCREVE s"});
  EXPECT_EQ(run.rows[0], "112");
  EXPECT_FALSE(Exists("copia.bin"));

  // The first 30000-byte line and its line end fit under the 50000-byte cap, but the second one
  // does not. So a is 0 and b is 112, and the write failure on a channel sets the status without
  // ending the run.
  std::string line(30000, 'l');
  run = RunLines({"SEJA $l = \"" + line + "\"", "ABRE #1 \"log.txt\" &", "ESCREVE #1 $l", "CHECA a",
                  "ESCREVE #1 $l", "CHECA b", "FECHA #1", "ESCREVE a \" \" b"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.rows[0], "0 112");
}

TEST_F(FilesCommandTest, NamesOfEveryEncodingOpen) {
  // Written by a UTF-8 program, one not in UTF-8 at all, and one Windows-1252 cannot show.
  Make({{"Can\xC3\xA7\xC3\xA3o.txt", "utf8\r\n"},
        {"\xC3\x28.txt", "raw\r\n"},
        {"\xE6\x97\xA5.txt", "cjk\r\n"}});
  // Before the final ABRE, the expected "utf8rawcjk" fixes the order in which BUSCA and its two
  // continuation forms return the three names. The last ABRE spells the first file's name in upper
  // case and in the script's single-byte form, and still opens it.
  auto run =
      RunLines({"BUSCA v \"*.txt\"", "ABRE #1 v", "LE #1 a", "FECHA #1", "BUSCA v PR\xD3XIMO",
                "ABRE #1 v", "LE #1 b", "FECHA #1", "BUSCA v PROXIMO", "ABRE #1 v", "LE #1 c",
                "FECHA #1", "ABRE #1 \"CAN\xC7\xC3O.TXT\"", "LE #1 d", "ESCREVE a b c d"});
  // The first row is printed on failure because it holds the script's error message.
  EXPECT_EQ(run.code, 0) << run.rows[0];
  EXPECT_EQ(run.rows[0], "utf8rawcjkutf8");

  // A script's Windows-1252 name is created in UTF-8.
  run = RunLines({"ABRE #1 \"a\xE7\xE3o \x80.txt\" &", "FECHA #1", "ABRE #1 \"\xFF\x81.txt\" &"});
  // Exists compares names byte for byte, so these two checks pin the exact bytes the conversion
  // must produce for each character above 0x7F.
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(Exists("a\xC3\xA7\xC3\xA3o \xE2\x82\xAC.txt"));
  EXPECT_TRUE(Exists("\xC3\xBF\xC2\x81.txt"));
}

// BUSCA with no pattern and BUSCA ... DIR both give the full current folder. After DIR TROCA "SUB"
// the path ends in "/sub", the folder's real case rather than the case typed.
TEST_F(FilesCommandTest, CurrentFolder) {
  Make({{"sub/", ""}});
  std::string expected = stdfs::current_path().string();
  auto run = RunLines({"BUSCA v", "BUSCA w DIR", "DIR TROCA \"SUB\"", "BUSCA x", "ESCREVE v",
                       "ESCREVE w", "ESCREVE x"});
  EXPECT_EQ(run.rows[0], expected);
  EXPECT_EQ(run.rows[1], expected);
  EXPECT_EQ(run.rows[2], expected + "/sub");
}

// Permissions do not bind the superuser, who runs these tests on the build machines: the
// check runs in a child process that has become an ordinary user.
enum class ChildResult { Passed, Failed, Unavailable };

// Forks and runs check in the child, switching to the fixed group and user id 65534 when running
// as root. setgid must come first because after setuid drops root, the group change would be
// refused. The child ends with _exit so it does not run the parent's exit handlers. Exit codes are
// 0 for passed, 1 for failed and 2 for a switch that failed. The parent maps a signal death or 1
// to Failed, 0 to Passed, and anything else, like a failed fork, to Unavailable. check returns a
// bool because gtest assertions made in the child never reach the parent.
template <typename Check>
ChildResult RunAsOrdinaryUser(Check check) {
  pid_t child = fork();
  if (child < 0) return ChildResult::Unavailable;
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) return ChildResult::Failed;
  return WEXITSTATUS(status) == 0 ? ChildResult::Passed : ChildResult::Unavailable;
}

// With no permissions on fechada, an ordinary user's BUSCA finds nothing with status 5, DIR TROCA
// & gives 5, and ABRE ends the run with its message on the third row.
TEST_F(FilesCommandTest, FoldersWithoutPermission) {
  Make({{"fechada/a.txt", "x"}});
  stdfs::permissions(folder_.path() / "fechada", stdfs::perms::none);
  ChildResult result = RunAsOrdinaryUser([] {
    auto run =
        RunLines({"BUSCA v \"fechada/*\"", "CHECA s", "ESCREVE \"[\" v \"]\" s",
                  "DIR TROCA \"fechada\" &", "CHECA s", "ESCREVE s", "ABRE #1 \"fechada/a.txt\""});
    return run.code == 1 && run.rows[0] == "[]5" && run.rows[1] == "5" &&
           run.rows[2] == "Erro na abertura do arquivo fechada/a.txt";
  });
  // Permissions are restored before a possible skip, which returns at once, so the temporary
  // folder can still be removed.
  stdfs::permissions(folder_.path() / "fechada", stdfs::perms::owner_all);
  if (result == ChildResult::Unavailable) GTEST_SKIP() << "no ordinary user to become";
  EXPECT_EQ(result, ChildResult::Passed);
}

// Running as an ordinary user, copying onto the read-only b fails with code 1 and a blank first
// row, while copying with & onto B gives status 5.
TEST_F(FilesCommandTest, ReadOnlyDestinations) {
  Make({{"a", "abc"}, {"b", "old"}});
  stdfs::permissions(folder_.path() / "b", stdfs::perms::owner_read | stdfs::perms::group_read |
                                               stdfs::perms::others_read);
  ChildResult result = RunAsOrdinaryUser([] {
    auto run = RunLines({"REPLICA \"a\" \"b\""});
    if (run.code != 1 || run.rows[0] != "") return false;
    run = RunLines({"REPLICA \"a\" \"B\" &", "CHECA s", "ESCREVE s"});
    return run.code == 0 && run.rows[0] == "5";
  });
  // Checked whether or not the child ran: no failed attempt may have altered the read-only file.
  EXPECT_EQ(Content("b"), "old");
  // Even the superuser cannot write here: the copy fails, reported or silent.
  auto run = RunLines({"REPLICA \"a\" \"/proc/version\""});
  // /proc/version takes no writes even from root, so the parent itself covers the failing copy in
  // both its fatal and quiet forms. Any nonzero status passes.
  EXPECT_EQ(run.code, 1);
  run = RunLines({"REPLICA \"a\" \"/proc/version\" &", "CHECA s", "ESCREVE s"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.rows[0], "0");
  // The skip comes after the parent's own checks so that they still count.
  if (result == ChildResult::Unavailable) GTEST_SKIP() << "no ordinary user to become";
  EXPECT_EQ(result, ChildResult::Passed);
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

// Matching ignores letter case, including bytes above 0x7F. "*.*" and "*." match a name with no
// dot, and "lista.*" also matches plain "LISTA". An empty pattern does not match "a", while "**"
// matches an empty name.
TEST(WildcardTest, Matches) {
  const MatchCase cases[] = {
      {"*.mp3", "a.mp3", true},
      {"*.mp3", "A.MP3", true},
      {"*.MP3", "\xE9.mp3", true},
      {"*.mp3", "a.mp3x", false},
      {"*.mp3", "mp3", false},
      {"*.*", "semponto", true},
      {"*.*", ".", true},
      {"*", "..", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"\xE7*", "\xC7\xE3o", true},
      {"*a*b*c", "xaybzc", true},
      {"*a*b*c", "xaybz", false},
      {"lista.*", "LISTA", true},
      {"lista.*", "lista.m3u", true},
      {"*.", "semponto", true},
      {"*.", "com.ponto", false},
      {"", "a", false},
      {"**", "", true},
      {"?", "", false},
  };
  // The second argument turns each case into a pattern and name pair that ForEachCase is given for
  // the case.
  testing_support::ForEachCase(
      cases, [](const MatchCase& c) { return std::pair(c.pattern, c.name); },
      [&](const MatchCase& c) { EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match); });
}

// The name has no 'b', so there is no match. The 1000 stars are there so that a matcher retrying
// every star at every position would take far too long to find that out.
TEST(WildcardTest, LongPatternsStayFast) {
  std::string pattern(1000, '*');
  pattern += "b";
  EXPECT_FALSE(WildcardMatch(pattern, std::string(5000, 'a')));
}

}  // namespace
}  // namespace interpreter
