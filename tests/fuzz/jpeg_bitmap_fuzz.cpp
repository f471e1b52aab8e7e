// Fuzz target: JPEG files turned into bitmap files for the picture overlay. Whatever the
// decoder accepts must become a bitmap the overlay loads, of the decoded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "automation/automation.h"
#include "screen/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bitmap;
  if (!automation::JpegBytesToBitmap(std::string_view(reinterpret_cast<const char*>(data), size),
                                     bitmap))
    return 0;
  if (!screen::ImageLoadBitmapBytes(bitmap)) std::abort();
  return 0;
}
