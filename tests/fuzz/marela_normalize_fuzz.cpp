// Fuzz target: any text through Marela's normalisation, with a few abbreviations loaded,
// then through classification and pattern assignment.
#include <cstdint>
#include <string_view>

#include "engines/marela/marela.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static bool loaded = false;
  if (!loaded) {
    marela::MarelaParseAbbreviations("Sr=senhor\nDr=doutor\nav=avenida\n=x\nsem igual\n");
    loaded = true;
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string normalized = marela::MarelaNormalize(text);
  marela::MarelaAssignPatterns(marela::MarelaClassify(normalized), true);
  return 0;
}
