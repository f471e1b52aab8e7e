// Fuzz target: arbitrary rule and exception files, then a few words through the rules.
// The input is the rule file, optionally followed by "\n##\n" and the exception file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engines/diphone/diphone.h"
#include "engines/diphone/diphone_state.h"
#include "fuzz_support.h"

namespace {

using fuzz_support::LoadFromMemory;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view rules = input;
  std::string_view exceptions;
  if (size_t split = input.find("\n##\n"); split != std::string_view::npos) {
    rules = input.substr(0, split);
    exceptions = input.substr(split + 4);
  }
  diphone::DiphoneReset();
  LoadFromMemory(rules, diphone::internal::LoadRules);
  LoadFromMemory(exceptions, diphone::internal::LoadExceptions);
  for (std::string_view text : {"casas", "Walter d'agua o' sol", "a\xE7\xE3o \xE1gua km, y",
                                "rainha uruguai quase", "\t5\xA7\xFF"}) {
    std::string phonetic = diphone::DiphoneTranscribe(text);
    diphone::DiphoneDryRun(phonetic, diphone::PunctSounds::AsPauses);
  }
  return 0;
}
