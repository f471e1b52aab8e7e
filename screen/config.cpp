// Locating and reading the shared configuration file.
#include "screen/config.h"

#include <optional>

#include "base/bytes.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/profile/ini.h"
#include "host/system/paths.h"

namespace screen {
namespace {

constexpr const char* kIniName = "Orvalo.ini";
// The reduced form's file name, found in any letter case.
constexpr const char* kReducedIniName = "ORVALO.INI";

struct ConfigState {
  bool legacyFallback = true;
  Variant variant = Variant::Full;
  std::string startFolder;  // the current folder when the reduced form was chosen
};

ConfigState state;

bool Reduced() {
  return state.variant == Variant::Reduced;
}

bool LegacyFallbackOn() {
  return state.legacyFallback && !Reduced();
}

// The reduced form's file in a folder, whatever the letter case of its name.
std::string ReducedIniPath(const std::string& folderText) {
  return host::fs::ToHostPath(folderText + "/" + kReducedIniName);
}

std::string ReadFrom(const std::string& folderText, std::string_view section,
                     std::string_view key) {
  std::string path = host::fs::ToHostPath(folderText) + "/" + kIniName;
  return host::profile::ReadString(path, section, key).value_or("");
}

std::string InstallConfigFolderText() {
  return host::fs::FromHostPath(host::system::InstallConfigFolder());
}

// A key as the settings hold it, in layers: the file in ConfigFolder, and for a key that
// file leaves out, the installation's copy.  A per-user file that holds only the keys a
// user changed keeps every other setting of the installation.
std::optional<std::string> ReadLayered(std::string_view section, std::string_view key) {
  std::string folder = ConfigFolder();
  if (Reduced()) return host::profile::ReadString(ReducedIniPath(folder), section, key);
  std::optional<std::string> value =
      host::profile::ReadString(host::fs::ToHostPath(folder) + "/" + kIniName, section, key);
  if (value) return value;
  std::string installFolder = InstallConfigFolderText();
  if (folder == installFolder) return value;
  return host::profile::ReadString(host::fs::ToHostPath(installFolder) + "/" + kIniName, section,
                                   key);
}

// Finds the first "@@" or "@" followed by a separator at or after from.
size_t FindMarker(const std::string& value, size_t from, size_t atCount) {
  for (size_t i = from; i + atCount < value.size(); ++i) {
    bool ats = true;
    for (size_t k = 0; k < atCount; ++k) ats = ats && value[i + k] == '@';
    char separator = value[i + atCount];
    if (ats && (separator == '\\' || separator == '/')) return i;
  }
  return std::string::npos;
}

// The program folder that "@\" stands for: [ORVALO] PGMORVALO, unless it is empty,
// begins with "@" or itself holds "@\" (which would have no end), then the own folder.
std::string PgmFolder() {
  std::string value = ConfigReadRaw("ORVALO", "PGMORVALO");
  if (value.empty() && LegacyFallbackOn())
    value = ReadFrom(InstallConfigFolderText(), "ORVALO", "PGMORVALO");
  if (value.empty() || value[0] == '@' || FindMarker(value, 0, 1) != std::string::npos)
    return ProgramFolder();
  return ConfigRead("ORVALO", "PGMORVALO");
}

// The reduced form's program folder: [ORVALO] PGMORVALO as written, or the start folder
// when that is empty, begins with "@" or itself holds "@\".
std::string ReducedPgmFolder() {
  std::string value = ConfigReadRaw("ORVALO", "PGMORVALO");
  if (value.empty() || value[0] == '@' || FindMarker(value, 0, 1) != std::string::npos)
    return state.startFolder;
  return value;
}

// The reduced form's substitutions: a leading "@" and every "@\" after it stand for the
// program folder; "@@\" means nothing special.
std::string ReducedSubstitute(std::string value) {
  size_t from = 0;
  if (!value.empty() && value[0] == '@' && FindMarker(value, 0, 1) != 0) {
    std::string folder = ReducedPgmFolder();
    value.replace(0, 1, folder);
    from = folder.size();
  }
  for (size_t at = FindMarker(value, from, 1); at != std::string::npos;
       at = FindMarker(value, at, 1)) {
    std::string folder = ReducedPgmFolder();
    value.replace(at, 2, folder + "/");
    at += folder.size() + 1;
  }
  return value;
}

}  // namespace

void ConfigSetVariant(Variant variant) {
  state.variant = variant;
  state.startFolder.clear();
  if (variant == Variant::Reduced) {
    std::string current;
    if (host::fs::CurrentFolder(current) == host::fs::kIoOk)
      state.startFolder = host::fs::FromHostPath(current);
  }
}

Variant ConfigVariant() {
  return state.variant;
}

std::string ProgramFolder() {
  return host::fs::FromHostPath(host::system::ExecutableFolder());
}

std::string ConfigFolder() {
  if (Reduced()) {
    std::string installFolder = InstallConfigFolderText();
    if (host::fs::IsRegularFile(ReducedIniPath(installFolder))) return installFolder;
    return state.startFolder;
  }
  std::string appData;
  RegistryReadString(host::registry::Root::CurrentUser,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                     "Folders\\AppData",
                     appData);
  std::string userFolder = appData + "/Orvalo";
  if (!host::fs::IsRegularFile(host::fs::ToHostPath(userFolder) + "/" + kIniName)) {
    std::string installFolder = InstallConfigFolderText();
    if (host::fs::IsRegularFile(host::fs::ToHostPath(installFolder) + "/" + kIniName))
      return installFolder;
  }
  return userFolder;
}

std::string ConfigReadRaw(std::string_view section, std::string_view key) {
  return ReadLayered(section, key).value_or("");
}

std::string ConfigReadRawOr(std::string_view section, std::string_view key,
                            std::string_view fallback) {
  return ReadLayered(section, key).value_or(std::string(fallback));
}

std::string ConfigRead(std::string_view section, std::string_view key) {
  std::string value = ConfigReadRaw(section, key);
  if (Reduced()) return ReducedSubstitute(std::move(value));
  if (value.empty() && LegacyFallbackOn())
    value = ReadFrom(InstallConfigFolderText(), section, key);
  if (value == "@") return ProgramFolder();

  // Each marker is replaced once, scanning forward, so inserted folders are never
  // substituted again.
  for (size_t at = FindMarker(value, 0, 2); at != std::string::npos;
       at = FindMarker(value, at, 2)) {
    std::string folder = ConfigFolder();
    value.replace(at, 3, folder + "/");
    at += folder.size() + 1;
  }
  for (size_t at = FindMarker(value, 0, 1); at != std::string::npos;
       at = FindMarker(value, at, 1)) {
    std::string folder = PgmFolder();
    value.replace(at, 2, folder + "/");
    at += folder.size() + 1;
  }
  return value;
}

void ConfigSetLegacyFallback(bool on) {
  state.legacyFallback = on;
}
bool ConfigLegacyFallback() {
  return LegacyFallbackOn();
}

bool RegistryReadString(host::registry::Root root, std::string_view path, std::string& value) {
  return host::registry::ReadString(root, path, value);
}

ConfigNumber ConfigParseInt(std::string_view text) {
  // The digits wrap around at 32 bits and anything after them is ignored.
  ConfigNumber result;
  base::ScannedInteger scan = base::ScanInteger(text, base::HexMarks::DollarOrZeroX);
  result.value = static_cast<int32_t>(scan.negative ? 0u - scan.low32 : scan.low32);
  result.whole = scan.digits > 0 && scan.end == text.size();
  return result;
}

void ConfigReset() {
  state = ConfigState{};
}

}  // namespace screen
