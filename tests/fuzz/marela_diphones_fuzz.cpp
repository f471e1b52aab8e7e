// Fuzz target: any diphone list, then phonemes through the timing step's diphone check.
#include <cstdint>
#include <string_view>

#include "engines/marela/marela.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  marela::MarelaReset();
  marela::MarelaParseDiphoneList(std::string_view(reinterpret_cast<const char*>(data), size));
  marela::MarelaTimeAndPitch(
      {";555|x", "__", "", ";555|ab", "a", ">r2", "s2", "", ";555|y", "y", "@", "_ 20", "lh", ""},
      1.0, 1.0);
  return 0;
}
