// The shared configuration file: where it is found, substitutions, fallback, numbers.
#include "screen/config.h"

#include <gtest/gtest.h>

#include "host/system/paths.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// XDG_CONFIG_HOME is set before ResetAll, so the reset state resolves the per-user folder to
// temp_/Orvalo.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
    testing_support::ResetAll();
  }
  std::string UserFolder() const { return temp_.path().string() + "/Orvalo"; }
  // Writes the per-user file at Orvalo/Orvalo.ini inside the temporary folder.
  void WriteUser(const std::string& content) const { temp_.Write("Orvalo/Orvalo.ini", content); }

  TempFolder temp_;
  std::unique_ptr<ScopedEnv> xdg_;
};

// The lowercase "a" and "k" still match "[A]" and "K=", because section and key lookup ignore
// case.
TEST_F(ConfigTest, UserFolderWinsWhenItHoldsTheFile) {
  WriteUser("[A]\nK=user\n");
  EXPECT_EQ(ConfigFolder(), UserFolder());
  EXPECT_EQ(ConfigRead("a", "k"), "user");
}

// With no user file, the installation file is used, and a key it lacks reads as "".
TEST_F(ConfigTest, InstallationFolderWhenTheUserHasNoFile) {
  // The build lays the default file beside the test executable's folder.
  EXPECT_EQ(ConfigFolder(), host::system::InstallConfigFolder());
  EXPECT_EQ(ConfigRead("TRADUTOR", "VELOCIDADE"), "3");
  EXPECT_EQ(ConfigRead("NADA", "NADA"), "");
}

// The reduced variant reads 3 from the installation file, not the user's 5. ScreenReset restores
// the full variant, after which the user's 5 is read.
TEST_F(ConfigTest, TheReducedFormReadsNoPerUserFile) {
  // The build's installation folder holds the file, so the reduced form reads it there
  // and never the per-user one, nor falls back.
  WriteUser("[TRADUTOR]\nVELOCIDADE=5\n");
  ConfigSetVariant(Variant::Reduced);
  EXPECT_EQ(ConfigVariant(), Variant::Reduced);
  EXPECT_EQ(ConfigFolder(), host::system::InstallConfigFolder());
  EXPECT_EQ(ConfigRead("TRADUTOR", "VELOCIDADE"), "3");
  EXPECT_FALSE(ConfigLegacyFallback());
  ScreenReset();
  EXPECT_EQ(ConfigVariant(), Variant::Full);
  EXPECT_EQ(ConfigRead("TRADUTOR", "VELOCIDADE"), "5");
}

// An empty user value takes the installation's 3 only while the legacy fallback is on. DIRLETRAS,
// which has a value, always comes from the user file.
TEST_F(ConfigTest, LegacyFallbackReadsTheInstallationCopy) {
  WriteUser("[TRADUTOR]\nVELOCIDADE=\nDIRLETRAS=/minhas\n");
  EXPECT_EQ(ConfigFolder(), UserFolder());
  EXPECT_EQ(ConfigRead("TRADUTOR", "VELOCIDADE"), "3");
  EXPECT_EQ(ConfigRead("TRADUTOR", "DIRLETRAS"), "/minhas");
  ConfigSetLegacyFallback(false);
  EXPECT_EQ(ConfigRead("TRADUTOR", "VELOCIDADE"), "");
}

// PGMORVALO is empty, so "@" stands for ProgramFolder(). "@@" stands for the user folder, and "\\"
// becomes "/". Each ";"-separated part is substituted, while an "@" inside text stays as written.
TEST_F(ConfigTest, Substitutions) {
  WriteUser(
      "[X]\nPROG=@\nSOM=@@\\som\nSOM2=@@/som\nLETRAS=@\\letras\nLETRAS2=@/letras\n"
      "DUAS=@/a;@/b\nMEIO=x@y\n[ORVALO]\nPGMORVALO=\n");
  const std::string program = ProgramFolder();
  struct Case {
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"PROG", program},
      {"SOM", UserFolder() + "/som"},
      {"SOM2", UserFolder() + "/som"},
      {"LETRAS", program + "/letras"},
      {"LETRAS2", program + "/letras"},
      {"DUAS", program + "/a;" + program + "/b"},
      {"MEIO", "x@y"},
  };
  testing_support::ForEachCase(cases, &Case::key,
                               [&](const Case& c) { EXPECT_EQ(ConfigRead("X", c.key), c.value); });
}

// PGMORVALO names the program folder. A value containing "@" is not expanded; the program's own
// folder is used instead.
TEST_F(ConfigTest, ProgramFolderFromPgmOrvalo) {
  struct Case {
    const char* pgm;
    std::string expected;
  };
  const Case cases[] = {
      {"/opt/orvalo", "/opt/orvalo/som"},
      {"@", ProgramFolder() + "/som"},
      {"@\\loop", ProgramFolder() + "/som"},  // would never end: the own folder is taken
      {"/a/@/b", ProgramFolder() + "/som"},
  };
  testing_support::ForEachCase(cases, &Case::pgm, [&](const Case& c) {
    WriteUser(std::string("[X]\nS=@\\som\n[ORVALO]\nPGMORVALO=") + c.pgm + "\n");
    EXPECT_EQ(ConfigRead("X", "S"), c.expected);
  });
}

// Leading digits give the value, and "whole" says nothing follows them. For example "15x" gives 15
// but not whole. "$1F" is hex 31 and "0x10" is 16. Leading spaces and a sign are accepted, and
// empty or non-digit text gives 0.
TEST_F(ConfigTest, IntegerRule) {
  struct Case {
    const char* text;
    int32_t value;
    bool whole;
  };
  const Case cases[] = {
      {"15", 15, true},   {"15x", 15, false}, {"$1F", 31, true}, {"0x10", 16, true},
      {"  -3", -3, true}, {"", 0, false},     {"x", 0, false},   {"+7", 7, true},
  };
  testing_support::ForEachCase(cases, &Case::text, [](const Case& c) {
    ConfigNumber n = ConfigParseInt(c.text);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.whole, c.whole);
  });
}

// Comment lines and "\r" are skipped, spaces around key and value are trimmed, and surrounding
// quotes are removed. The 300-character value is cut to 255.
TEST_F(ConfigTest, ValuesAreTrimmedCutAndCaseBlind) {
  WriteUser("; comment\n[Sec]\r\n  Key  =  \"quoted value\"  \r\nLONG=" + std::string(300, 'v') +
            "\n");
  EXPECT_EQ(ConfigRead("SEC", "KEY"), "quoted value");
  EXPECT_EQ(ConfigRead("sec", "long").size(), 255u);
}

// A missing file is not remembered, so one written later is read.
TEST_F(ConfigTest, FileCreatedLaterIsFound) {
  EXPECT_EQ(ConfigRead("A", "B"), "");
  WriteUser("[A]\nB=1\n");
  EXPECT_EQ(ConfigRead("A", "B"), "1");
}

// Keys absent from the user file come from the installation file even with the fallback off. A key
// present but empty stays empty.
TEST_F(ConfigTest, KeysTheUserFileLeavesOutComeFromTheInstallation) {
  WriteUser("[BAIXAVISAO]\nAMPLIACAO=3\n[VIDEO]\nCORLETRA=14\nFONTE=\n");
  ASSERT_EQ(ConfigFolder(), UserFolder());
  // Even without the legacy fallback, which only concerns empty values.
  ConfigSetLegacyFallback(false);
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"BAIXAVISAO", "AMPLIACAO", "3"},
      {"TRADUTOR", "VELOCIDADE", "3"},
      {"SINTETIZADOR", "CORTEFON3", "100"},
      {"SINTETIZADOR", "CORTAFALA5", "SIM"},
      {"VIDEO", "CORLETRA", "14"},
      {"VIDEO", "FONTE", ""},  // present and empty: the user's choice stands
      {"NADA", "NADA", ""},
  };
  testing_support::ForEachCase(cases, &Case::key, [](const Case& c) {
    EXPECT_EQ(ConfigRead(c.section, c.key), c.value);
    EXPECT_EQ(ConfigReadRaw(c.section, c.key), c.value);
  });
  // The window's own reads, with their defaults for keys neither file holds.
  EXPECT_EQ(ConfigReadRawOr("VIDEO", "CANTOTELA", "x"), "SIM");
  EXPECT_EQ(ConfigReadRawOr("VIDEO", "CORLETRA", "x"), "14");
  EXPECT_EQ(ConfigReadRawOr("VIDEO", "LENTO", "N"), "N");
  // An empty value still follows the legacy fallback.
  ConfigSetLegacyFallback(true);
  EXPECT_EQ(ConfigRead("VIDEO", "FONTE"), "DejaVu Sans Mono");
}

// The AppData shell folder maps to XDG_CONFIG_HOME. Local-machine keys come from
// Orvalo/registry.ini: the section is the key path and the last segment is the value name. A
// missing name, or a path without a backslash, returns false.
TEST_F(ConfigTest, RegistryStandIn) {
  std::string value;
  EXPECT_TRUE(RegistryReadString(
      host::registry::Root::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData", value));
  EXPECT_EQ(value, temp_.path().string());
  temp_.Write("Orvalo/registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\br4]\nPath=/v/br4\n");
  EXPECT_TRUE(RegistryReadString(host::registry::Root::LocalMachine,
                                 "SOFTWARE\\TCTS\\Mbrola\\databases\\br4\\Path", value));
  EXPECT_EQ(value, "/v/br4");
  EXPECT_FALSE(RegistryReadString(host::registry::Root::LocalMachine,
                                  "SOFTWARE\\TCTS\\Mbrola\\databases\\br4\\Other", value));
  EXPECT_FALSE(RegistryReadString(host::registry::Root::LocalMachine, "semBarra", value));
}

}  // namespace
}  // namespace screen
