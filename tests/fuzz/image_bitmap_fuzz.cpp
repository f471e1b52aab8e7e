// Fuzz target: bitmap files for the picture overlay, with sizes and offsets that lie.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  screen::ImageLoadBitmapBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
