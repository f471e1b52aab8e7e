// Fuzz target: arbitrary phonetic strings through the sound assembly, against a small
// database. An input holding "\n@@\n" replaces the index by the bytes before it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engines/diphone/diphone.h"
#include "engines/diphone/diphone_state.h"

namespace {

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

void Write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A database of a few units, one of them longer than the image, and two recordings.
std::string MakeDatabase() {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvalo-diphone-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "letras");
  std::filesystem::create_directories(folder / "difones");
  const struct {
    const char* name;
    uint32_t length;
  } units[] = {{"$A", 300},  {"$ACIRC", 500}, {"$AW", 400}, {"$E", 300},    {"$KA", 2000},
               {"$NN", 200}, {"$RR", 700},    {"$S", 900},  {"$TA", 65000}, {"_S", 10}};
  std::string index, samples;
  for (const auto& unit : units) {
    std::string name = unit.name;
    index += static_cast<char>(name.size()) + (name + std::string(8, ' ')).substr(0, 8) +
             Le(unit.length, 2) + Le(static_cast<uint32_t>(samples.size()), 4);
    samples += std::string(unit.length, '\x90');
  }
  Write(folder / "difones/DIFONES2.IND", index);
  Write(folder / "difones/DIFONES2.DIF", samples);
  Write(folder / "difones/regras.rgr", "");
  Write(folder / "difones/portug.exc", "");
  std::string fmt =
      "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(11025, 4) + Le(11025, 4) + Le(1, 2) + Le(8, 2);
  std::string body = "WAVE" + fmt + "data" + Le(500, 4) + std::string(500, '\x70');
  Write(folder / "letras/_120.wav", "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body);
  Write(folder / "letras/_84.wav", "RIFF" + Le(4, 4) + "WAVEfmt " + Le(0xFFFFFFF0u, 4));
  return folder.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The folder's name outlives every static destructor, so the exit handler may read it.
  static const std::string* folder = [] {
    auto* made = new std::string(MakeDatabase());
    diphone::DiphoneOpenFolders(*made + "/letras", *made + "/difones");
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(*folder, error);
    });
    return made;
  }();
  static std::vector<diphone::internal::IndexRecord> fixtureIndex =
      diphone::internal::State().index;
  if (size > 16384) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto& state = diphone::internal::State();
  if (size_t split = input.find("\n@@\n"); split != std::string_view::npos) {
    diphone::internal::ParseIndex(data, split, state.index);
    input.remove_prefix(split + 4);
  } else {
    state.index = fixtureIndex;
  }
  diphone::DiphoneSetCuts(static_cast<int32_t>(size % 7) * 100 - 100,
                          static_cast<int32_t>(size % 5) * 50, static_cast<int32_t>(size % 3) * 75);
  if (size % 4 == 0)
    diphone::DiphoneSpeakPhonetic(input, (size & 2) != 0);
  else
    diphone::DiphoneDryRun(input, (size & 2) != 0);
  return 0;
}
