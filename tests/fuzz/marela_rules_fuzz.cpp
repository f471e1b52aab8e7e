// Fuzz target: any rule file, optionally followed by "\n##\n" and an exception file,
// then a few annotated lists through the transcription and the timing step.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/marela/marela.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view rules = input, exceptions;
  if (size_t split = input.find("\n##\n"); split != std::string_view::npos) {
    rules = input.substr(0, split);
    exceptions = input.substr(split + 4);
  }
  marela::MarelaReset();
  marela::MarelaParseRules(rules);
  marela::MarelaParseExceptions(exceptions);
  const std::vector<std::string> lists[] = {
      {"555|", "565|casas", "565|azul", "575|,", "565|n\xE3o", "641|mar", "555|.", "555|"},
      {"555|a", "555|\xE1gua", "555|qu\xEA", "555|rrr", "555|", "5|"},
      {"?42|ssss", "555|x&y", "555|\xFF\xA8>", "555|guaran\xE1s"},
  };
  for (const std::vector<std::string>& list : lists)
    marela::MarelaTimeAndPitch(marela::MarelaTranscribe(list), 1.0, 0.6);
  return 0;
}
