// Fuzz target: any abbreviation file, then a text that asks for abbreviations.
#include <cstdint>
#include <string_view>

#include "engines/marela/marela.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  marela::MarelaReset();
  marela::MarelaParseAbbreviations(std::string_view(reinterpret_cast<const char*>(data), size));
  marela::MarelaNormalize("Sr. Silva e Dra. Ana na Av. Paulista, etc. cpf. x. \xC9x. fim.");
  return 0;
}
