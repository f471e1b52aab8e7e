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
#include "tests/support/diphone_files.h"

namespace {

using testing_support::IndexRecord;
using testing_support::LittleEndian;

// A database of a few units, one of them longer than the image, and two recordings.
std::string MakeDatabase() {
  // The process id in the folder name keeps fuzz processes that run side by side from writing into
  // each other's database.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvalo-diphone-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "letras");
  std::filesystem::create_directories(folder / "difones");
  const struct {
    const char* name;
    uint32_t length;
  } units[] = {{"$A", 300},  {"$ACIRC", 500}, {"$AW", 400}, {"$E", 300},    {"$KA", 2000},
               {"$NN", 200}, {"$RR", 700},    {"$S", 900},  {"$TA", 65000}, {"_S", 10}};
  // Each index record points at the unit's offset in the samples, which grows by every unit's
  // length: "$A" sits at 0 with 300 bytes, "$ACIRC" at 300, "$AW" at 800.
  std::string index, samples;
  for (const auto& unit : units) {
    std::string name = unit.name;
    index += IndexRecord(name, unit.length, static_cast<uint32_t>(samples.size()));
    samples += std::string(unit.length, '\x90');
  }
  testing_support::WriteBytes(folder / "difones/DIFONES2.IND", index);
  testing_support::WriteBytes(folder / "difones/DIFONES2.DIF", samples);
  // The rule and exception files exist but are empty.
  testing_support::WriteBytes(folder / "difones/regras.rgr", "");
  testing_support::WriteBytes(folder / "difones/portug.exc", "");
  testing_support::WriteBytes(folder / "letras/_120.wav",
                              testing_support::Wav8BitMono(std::string(500, '\x70')));
  // A WAVE header whose fmt chunk claims 0xFFFFFFF0 bytes, with nothing after it.
  testing_support::WriteBytes(folder / "letras/_84.wav", "RIFF" + LittleEndian(4, 4) + "WAVEfmt " +
                                                             LittleEndian(0xFFFFFFF0u, 4));
  return folder.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The folder's name outlives every static destructor, so the exit handler may read it.
  static const std::string* folder = [] {
    // The string is allocated and never freed, so the exit handler can still read it after static
    // destructors have run.
    auto* made = new std::string(MakeDatabase());
    diphone::DiphoneOpen(*made + "/letras", *made + "/difones");
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(*folder, error);
    });
    return made;
  }();
  // This copy is taken once, after the database above has been opened, and is restored on every
  // input without a marker, since an earlier input may have replaced the index.
  static std::vector<diphone::internal::IndexRecord> fixtureIndex =
      diphone::internal::State().index;
  if (size > 16384) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto& state = diphone::internal::State();
  if (size_t split = input.find("\n@@\n"); split != std::string_view::npos) {
    // The bytes before the marker become the index, and the four marker bytes are skipped so that
    // only the text after them is spoken.
    diphone::internal::ParseIndex(data, split, state.index);
    input.remove_prefix(split + 4);
  } else {
    state.index = fixtureIndex;
  }
  // The three cuts come from the size: the first runs from -100 to 500 in steps of 100, the second
  // from 0 to 200 in steps of 50, and the third is 0, 75 or 150. For size 10 they are 200, 0 and
  // 75.
  diphone::DiphoneSetCuts(static_cast<int32_t>(size % 7) * 100 - 100,
                          static_cast<int32_t>(size % 5) * 50, static_cast<int32_t>(size % 3) * 75);
  auto punctuation = (size & 2) != 0 ? diphone::PunctSounds::Kept : diphone::PunctSounds::AsPauses;
  // Only one size in four goes through the full speaking path; the others take the dry run.
  if (size % 4 == 0)
    diphone::DiphoneSpeakPhonetic(input, punctuation);
  else
    diphone::DiphoneDryRun(input, punctuation);
  return 0;
}
