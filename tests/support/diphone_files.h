// Writing small voice databases and recordings for the diphone engine's tests, fuzz
// targets and benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// value as `bytes` little-endian bytes.
inline std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// One 15-byte index record: name length, 8 name bytes, sample count, offset.
inline std::string IndexRecord(const std::string& name, uint32_t length, uint32_t offset,
                               int nameLength = -1) {
  std::string record(1, static_cast<char>(nameLength < 0 ? name.size() : nameLength));
  record += (name + std::string(8, ' ')).substr(0, 8);
  return record + LittleEndian(length, 2) + LittleEndian(offset, 4);
}

// A RIFF/WAVE file of 8-bit mono samples at 11025 Hz; extraChunk goes between the format
// and the data chunk, and the data chunk's name and size can lie.
inline std::string Wav8BitMono(const std::string& samples, const std::string& extraChunk = "",
                               const char* dataName = "data", int64_t dataSize = -1) {
  std::string fmt = "fmt " + LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(1, 2) +
                    LittleEndian(11025, 4) + LittleEndian(11025, 4) + LittleEndian(1, 2) +
                    LittleEndian(8, 2);
  std::string data =
      std::string(dataName) +
      LittleEndian(static_cast<uint32_t>(dataSize < 0 ? samples.size() : dataSize), 4) + samples;
  std::string body = "WAVE" + fmt + extraChunk + data;
  return "RIFF" + LittleEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace testing_support
