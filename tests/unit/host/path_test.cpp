// Script texts to host paths and back: conversion, separators, case-blind lookup.
#include "host/fs/path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fs/files.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace host::fs {
namespace {

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<testing_support::ScopedEnv>("ORVALO_HOME", folder_.path().string());
  }
  // Host files relative to the home folder ("/" ends a folder).
  void Make(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      if (entry.back() == '/')
        std::filesystem::create_directories(folder_.path() / entry);
      else
        folder_.Write(entry, "x");
    }
  }
  std::string Home(const std::string& relative) const {
    return relative.empty() ? folder_.path().string() : folder_.path().string() + "/" + relative;
  }
  testing_support::TempFolder folder_;
  std::unique_ptr<testing_support::ScopedEnv> home_;
};

struct LookupCase {
  std::vector<std::string> hostEntries;
  const char* text;      // the script's text
  const char* expected;  // the host path below the home folder
};

TEST_F(PathTest, LooksUpNamesWithoutRegardToCase) {
  const LookupCase cases[] = {
      {{"a.txt"}, "~/a.txt", "a.txt"},
      {{"a.txt"}, "~/A.TXT", "a.txt"},
      {{"pasta/M\xC3\xBAsica.mp3"}, "~\\Pasta\\M\xDAsica.mp3", "pasta/M\xC3\xBAsica.mp3"},
      {{"pasta/M\xC3\xBAsica.mp3"}, "~/PASTA/m\xFAsica.Mp3", "pasta/M\xC3\xBAsica.mp3"},
      // A play list written in UTF-8, in the wrong case.
      {{"pasta/M\xC3\xBAsica.mp3"}, "~/PASTA/M\xC3\x9ASICA.MP3", "pasta/M\xC3\xBAsica.mp3"},
      // Missing names keep the form written; folders above them are still found.
      {{"pasta/"}, "~/Pasta/Nova.txt", "pasta/Nova.txt"},
      {{"pasta/"}, "~/Falta/Nova.txt", "Falta/Nova.txt"},
      {{}, "~/a\xE7\xE3o.txt", "a\xC3\xA7\xC3\xA3o.txt"},
      // The same name in the case written wins; among others the smallest host name.
      {{"ab", "AB"}, "~/ab", "ab"},
      {{"ab", "AB"}, "~/aB", "AB"},
      // A Latin-1 name that is not UTF-8, as FromHostPath hands it out.
      {{"caf\xE9"}, "~/CAF\xC9", "caf\xE9"},
      // A backslash that belongs to a Linux name.
      {{"a\\b"}, "~/a\\b", "a\\b"},
      {{"a/b"}, "~/a\\b", "a/b"},
      {{"x/./y"}, "~/X/./Y", "x/./y"},
      {{}, "~", ""},
  };
  testing_support::ForEachCase(cases, &LookupCase::text, [&](const LookupCase& c) {
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directories(folder_.path());
    Make(c.hostEntries);
    EXPECT_EQ(ToHostPath(c.text), Home(c.expected));
  });
}

// Folders looked through are kept listed while they stay unchanged: each change to a
// folder, also one made within the same second as a listing, is seen by the next look.
TEST_F(PathTest, LookupsFollowChangesToAFolder) {
  Make({"pasta/nome.txt"});
  const std::filesystem::path pasta = folder_.path() / "pasta";
  auto settle = [&](int hoursAgo) {
    std::filesystem::last_write_time(
        pasta, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  };
  settle(2);
  EXPECT_EQ(ToHostPath("~/PASTA/NOME.TXT"), Home("pasta/nome.txt"));
  EXPECT_EQ(ToHostPath("~/pasta/Outro.txt"), Home("pasta/Outro.txt"));
  // Changed just now: listed afresh.
  std::filesystem::rename(pasta / "nome.txt", pasta / "Nome.Txt");
  folder_.Write("pasta/outro.txt", "x");
  EXPECT_EQ(ToHostPath("~/PASTA/NOME.TXT"), Home("pasta/Nome.Txt"));
  EXPECT_EQ(ToHostPath("~/pasta/Outro.txt"), Home("pasta/outro.txt"));
  // Changed long ago, but not at the time of the kept listing.
  settle(3);
  EXPECT_EQ(ToHostPath("~/PASTA/NOME.TXT"), Home("pasta/Nome.Txt"));
  std::filesystem::remove(pasta / "Nome.Txt");
  folder_.Write("pasta/NOME.txt", "x");
  settle(4);
  EXPECT_EQ(ToHostPath("~/pasta/nome.TXT"), Home("pasta/NOME.txt"));
}

TEST_F(PathTest, AsWrittenConvertsWithoutLooking) {
  Make({"a.txt"});
  EXPECT_EQ(ToHostPathAsWritten("~/A.TXT"), Home("A.TXT"));
  EXPECT_EQ(ToHostPathAsWritten("dir\\sub\\f\xEA.txt"), "dir/sub/f\xC3\xAA.txt");
  EXPECT_EQ(ToHostPathAsWritten("\\abs"), "/abs");
  EXPECT_EQ(ToHostPathAsWritten("~x"), "~x");
}

struct NameCase {
  const char* host;
  const char* script;
};

TEST_F(PathTest, HostNamesBecomeScriptTextAndOpenAgain) {
  const NameCase cases[] = {
      {"plain.mp3", "plain.mp3"},
      {"M\xC3\xBAsica \xE2\x82\xAC.mp3", "M\xFAsica \x80.mp3"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "\xE6\x97\xA5\xE6\x9C\xAC.mp3"},  // kept: no Windows-1252
      {"caf\xE9.mp3", "caf\xE9.mp3"},                                    // not UTF-8: kept
      {"\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},  // converted, it would read back as UTF-8
      {"\xFF\xFE", "\xFF\xFE"},
  };
  testing_support::ForEachCase(cases, &NameCase::host, [&](const NameCase& c) {
    EXPECT_EQ(FromHostPath(c.host), c.script);
    folder_.Write(c.host, "x");
    std::string back = ToHostPath(std::string("~/") + FromHostPath(c.host));
    EXPECT_EQ(back, Home(c.host));
    EXPECT_TRUE(EntryExists(back));
  });
  EXPECT_EQ(FromHostPath("/m/M\xC3\xBAsica/\xE6\x97\xA5"), "/m/M\xFAsica/\xE6\x97\xA5");
}

TEST_F(PathTest, NulBytesNeverShortenAPath) {
  Make({"a"});
  std::string text("~/a\0b", 5);
  std::string path = ToHostPath(text);
  EXPECT_NE(path.find('\0'), std::string::npos);
  File file;
  EXPECT_EQ(file.Open(path, File::Mode::Read), kIoInvalidName);
  EXPECT_EQ(file.Open(path, File::Mode::Append), kIoInvalidName);
  EXPECT_FALSE(EntryExists(Home("a") + std::string("\0b", 2)));
  EXPECT_EQ(RemoveFile(path), kIoInvalidName);
  EXPECT_TRUE(EntryExists(Home("a")));
}

TEST(FileUriTest, DesktopFileUrisBecomeHostPaths) {
  struct Case {
    const char* uri;
    const char* path;
  };
  const Case cases[] = {
      {"file:///home/ana/a%20b.mp3", "/home/ana/a b.mp3"},
      {"FILE:///m%C3%BAsica/x.ogg", "/m\xC3\xBAsica/x.ogg"},
      {"file://localhost/tmp/l.m3u", "/tmp/l.m3u"},
      {"file:///a%2fb", "/a/b"},
      // Not a local file: left for the player to take as an address or a name.
      {"http://r%20.example/x.mp3", "http://r%20.example/x.mp3"},
      {"file://outra/tmp/x.mp3", "file://outra/tmp/x.mp3"},
      {"/tmp/a%20b.mp3", "/tmp/a%20b.mp3"},
      // Bad or zero escapes never shorten or invent a path.
      {"file:///tmp/a%2", "file:///tmp/a%2"},
      {"file:///tmp/a%zzb", "file:///tmp/a%zzb"},
      {"file:///tmp/a%00.mp3", "file:///tmp/a%00.mp3"},
  };
  testing_support::ForEachCase(cases, &Case::uri,
                               [](const Case& c) { EXPECT_EQ(LocalPathOfFileUri(c.uri), c.path); });
}

}  // namespace
}  // namespace host::fs
