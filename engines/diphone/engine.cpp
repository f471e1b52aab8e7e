// The engine's state, opening and closing the unit database, and the timing settings.
#include <filesystem>

#include "engines/diphone/diphone_state.h"
#include "host/fs/path.h"
#include "host/system/paths.h"
#include "screen/config.h"

namespace diphone {
namespace internal {

DiphoneState& State() {
  static DiphoneState state;
  return state;
}

namespace {

constexpr size_t kRecordSize = 15;
constexpr size_t kNameMax = 8;
// Folder settings are kept whole up to the ini value limit: a longer cut would silently
// point a deep installation at a folder that does not exist.
constexpr size_t kLettersSettingMax = 255;
constexpr size_t kFolderMax = 255;

bool IsFolder(const std::string& text) {
  std::error_code error;
  return !text.empty() && std::filesystem::is_directory(host::fs::ToHostPath(text), error);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A folder setting of [TRADUTOR] as the file itself holds it: no fallback to the
// installation's copy and no folder substitutions.
std::string FolderSetting(std::string_view key, size_t maxLength) {
  std::string value = screen::ConfigReadRaw("TRADUTOR", key);
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool ReadIndex(const std::string& text, std::vector<IndexRecord>& index) {
  File file = OpenRead(text);
  if (!file) return false;
  std::vector<uint8_t> content;
  uint8_t chunk[1 << 14];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
    content.insert(content.end(), chunk, chunk + got);

  ParseIndex(content.data(), content.size(), index);
  return true;
}

}  // namespace

void ParseIndex(const uint8_t* content, size_t size, std::vector<IndexRecord>& index) {
  index.clear();
  index.reserve(size / kRecordSize);
  for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    const uint8_t* record = content + at;
    IndexRecord entry;
    size_t nameLength = record[0] < kNameMax ? record[0] : kNameMax;
    entry.name.assign(reinterpret_cast<const char*>(record + 1), nameLength);
    entry.length = static_cast<uint16_t>(Le(record + 9, 2));
    entry.offset = Le(record + 11, 4);
    index.push_back(std::move(entry));
  }
}

}  // namespace internal

using namespace internal;

int DiphoneOpenFolders(std::string_view lettersFolder, std::string_view diphoneFolder) {
  DiphoneState& state = State();
  state.databaseName = "DIFONES2";
  state.lettersFolder = std::string(lettersFolder);
  if (!IsFolder(state.lettersFolder)) return kOpenDatabaseMissing;
  state.lettersFolder = WithSeparator(state.lettersFolder);
  state.diphoneFolder = std::string(diphoneFolder);
  if (!IsFolder(state.diphoneFolder)) return kOpenDatabaseMissing;
  state.diphoneFolder = WithSeparator(state.diphoneFolder);

  std::string base = state.diphoneFolder + state.databaseName;
  if (!ReadIndex(base + ".IND", state.index)) return kOpenDatabaseMissing;
  state.data = OpenRead(base + ".DIF");
  if (!state.data) return kOpenDatabaseMissing;

  if (!DiphoneLoadRules(state.diphoneFolder + "regras.rgr")) return kOpenRulesMissing;
  if (!DiphoneLoadExceptions(state.diphoneFolder + "portug.exc")) return kOpenRulesMissing;

  state.image.assign(kImageSize, 0);
  state.imageLength = kHeaderSize;
  state.open = true;
  return kOpenReady;
}

int DiphoneOpen() {
  std::string letters = FolderSetting("dirLetras", kLettersSettingMax);
  std::string diphones = FolderSetting("DIRDIFONES", kFolderMax);
  // Without settings the installed data folders are used, so that a personal
  // configuration file that leaves these keys out still finds the voice.
  if (letters.empty())
    letters = host::fs::FromHostPath(host::system::InstallDataFolder()) + "/letras";
  if (diphones.empty())
    diphones = host::fs::FromHostPath(host::system::InstallDataFolder()) + "/difones";
  return DiphoneOpenFolders(letters, diphones);
}

void DiphoneClose() {
  DiphoneState& state = State();
  state.image.clear();
  state.image.shrink_to_fit();
  state.imageLength = kHeaderSize;
  DiphoneFreeRules();
  state.data.reset();
  state.index.clear();
  state.index.shrink_to_fit();
  state.open = false;
}

void DiphoneSetCuts(int32_t cut, int32_t minKeep, int32_t wordGap) {
  DiphoneState& state = State();
  state.cut = cut;
  state.minKeep = minKeep;
  state.wordGap = wordGap;
}

std::string DiphoneDatabaseName() {
  return State().databaseName;
}

std::string LettersFolder() {
  return State().lettersFolder;
}

void DiphoneReset() {
  State() = DiphoneState{};
}

}  // namespace diphone
