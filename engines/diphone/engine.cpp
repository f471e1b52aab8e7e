// The engine's state, opening and closing the unit database, and the timing settings.
#include "base/little_endian.h"
#include "engines/diphone/diphone_state.h"
#include "host/fs/files.h"
#include "host/fs/path.h"

namespace diphone {
namespace internal {

// A function-local static, so there is one state for the whole program, built on the first call;
// DiphoneReset replaces it wholesale.
DiphoneState& State() {
  static DiphoneState state;
  return state;
}

namespace {

// A record is one name-length byte, an 8-byte name field, a 16-bit length at byte 9 and a 32-bit
// offset at byte 11, both little endian: 1 + 8 + 2 + 4 = 15 bytes.
constexpr size_t kRecordSize = 15;
constexpr size_t kNameMax = 8;

bool IsFolder(const std::string& text) {
  return !text.empty() && host::fs::IsFolder(host::fs::ToHostPath(text));
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// False only when the file cannot be read whole; the index is then left as it was.
bool ReadIndex(const std::string& text, std::vector<IndexRecord>& index) {
  std::string content;
  if (host::fs::ReadWholeFile(host::fs::ToHostPath(text), content) != host::fs::kIoOk) return false;
  ParseIndex(reinterpret_cast<const uint8_t*>(content.data()), content.size(), index);
  return true;
}

}  // namespace

void ParseIndex(const uint8_t* content, size_t size, std::vector<IndexRecord>& index) {
  index.clear();
  index.reserve(size / kRecordSize);
  // A 40-byte file gives records at 0 and 15; the 10 bytes from 30 on are ignored.
  for (size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    const uint8_t* record = content + at;
    IndexRecord entry;
    // A length byte above 8 is clamped, so the name never reaches into the length field.
    size_t nameLength = record[0] < kNameMax ? record[0] : kNameMax;
    entry.name.assign(reinterpret_cast<const char*>(record + 1), nameLength);
    entry.length = base::ReadLe16(record + 9);
    entry.offset = base::ReadLe32(record + 11);
    index.push_back(std::move(entry));
  }
}

}  // namespace internal

using namespace internal;

// Each failure returns at once with state.open still false, keeping whatever was set up to that
// point. Each folder is checked before the separator is added.
int DiphoneOpen(std::string_view lettersFolder, std::string_view diphoneFolder) {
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
  if (!state.data.IsOpen()) return kOpenDatabaseMissing;

  // DiphoneLoadRules also clears the exceptions, so the exceptions have to be loaded after the
  // rules.
  if (!DiphoneLoadRules(state.diphoneFolder + "regras.rgr")) return kOpenRulesMissing;
  if (!DiphoneLoadExceptions(state.diphoneFolder + "portug.exc")) return kOpenRulesMissing;

  // The image is sized to the full 64000 bytes once; imageLength equal to the header size means
  // nothing is assembled yet.
  state.image.assign(kImageSize, 0);
  state.imageLength = kHeaderSize;
  state.open = true;
  return kOpenReady;
}

void DiphoneClose() {
  DiphoneState& state = State();
  state.image.clear();
  state.image.shrink_to_fit();
  state.imageLength = kHeaderSize;
  DiphoneFreeRules();
  state.data.Close();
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

void DiphoneSetSink(DiphoneSink* sink) {
  State().sink = sink;
}

std::string DiphoneDatabaseName() {
  return State().databaseName;
}

std::string LettersFolder() {
  return State().lettersFolder;
}

// Every field goes back to its default, including the timing values, the mode, the noise seed and
// the sink.
void DiphoneReset() {
  State() = DiphoneState{};
}

}  // namespace diphone
