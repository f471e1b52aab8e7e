// The header of an MBROLA voice database: the version, the sample rate and the table of
// diphones, read in growing pieces until the table is whole.
#include "base/little_endian.h"
#include "engines/marela/marela.h"
#include "host/fs/files.h"

namespace marela {

bool ParseDiphoneTable(std::string_view bytes, DiphoneTable& table, std::string& error) {
  table = DiphoneTable{};
  auto cut = [&]() {
    error = "voz cortada";
    return false;
  };
  auto le16 = [&](size_t at) {
    return base::ReadLe16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
  };
  if (bytes.size() < 11 || bytes.substr(0, 6) != "MBROLA") {
    error = "n\xE3o \xE9 uma voz MBROLA";
    return false;
  }
  table.version = std::string(bytes.substr(6, 5));
  size_t at = 11;
  if (bytes.size() < at + 4) return cut();
  uint32_t count = le16(at);
  uint32_t markers = le16(at + 2);
  at += 4;
  if (markers == 0) {
    if (bytes.size() < at + 4) return cut();
    at += 4;  // the size in 32 bits
  }
  if (bytes.size() < at + 8) return cut();
  at += 4;  // raw data size
  table.sampleRate = le16(at);
  at += 4;  // rate, analysis period, coding
  auto name = [&](std::string& out) {
    size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) return false;
    out = std::string(bytes.substr(at, end - at));
    at = end + 1;
    return true;
  };
  table.diphones.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string left, right;
    if (!name(left) || !name(right) || bytes.size() < at + 4) return cut();
    at += 4;  // half-segment, frames, wave frames
    table.diphones.emplace_back(std::move(left), std::move(right));
  }
  return true;
}

bool ReadDiphoneTable(const std::string& databasePath, DiphoneTable& table, std::string& error) {
  host::fs::File file;
  if (file.Open(databasePath, host::fs::File::Mode::Read) != host::fs::kIoOk) {
    error = "voz ausente: " + databasePath;
    return false;
  }
  // The table sits at the start: a header of 27 bytes and a few bytes per diphone.  Read
  // in growing pieces until it parses or the file ends.
  std::string bytes;
  size_t want = 65536;
  for (;;) {
    size_t had = bytes.size();
    bytes.resize(want);
    size_t count = 0;
    file.ReadFull(bytes.data() + had, want - had, count);
    bytes.resize(had + count);
    if (ParseDiphoneTable(bytes, table, error)) return true;
    if (bytes.size() < want || want >= (64u << 20)) return false;
    want *= 4;
  }
}

}  // namespace marela
