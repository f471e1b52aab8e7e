// Fuzz target: any bytes as the header of an MBROLA voice database.
#include <cstdint>
#include <string>
#include <string_view>

#include "engines/marela/marela.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  marela::DiphoneTable table;
  std::string error;
  marela::ParseDiphoneTable(std::string_view(reinterpret_cast<const char*>(data), size), table,
                            error);
  return 0;
}
