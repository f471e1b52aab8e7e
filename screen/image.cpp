// The picture overlay: uncompressed Windows bitmap files painted over the grid.
#include <algorithm>
#include <iterator>

#include "base/little_endian.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace screen {
namespace {

// Larger pictures would not fit any screen; refusing them bounds the memory a hostile
// file can ask for.
constexpr uint32_t kMaxSide = 8192;
// Each pixel becomes one uint32_t in picture.pixels, so this cap holds a picture to 64 MiB; it is
// tighter than kMaxSide squared, so an 8192 by 8192 file is refused.
constexpr uint64_t kMaxPixels = 16u * 1024 * 1024;
// The most ImageLoadBitmap reads from disk; a larger file fails the read and loads nothing.
constexpr size_t kMaxFileBytes = 256u * 1024 * 1024;

// No bounds check here: every caller must already know that at + 4 lies within bytes, which Decode
// proves before it reads.
uint32_t Le32(std::string_view bytes, size_t at) {
  return base::ReadLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

uint16_t Le16(std::string_view bytes, size_t at) {
  return base::ReadLe16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

uint8_t ByteAt(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

// Reads the pixels of a 40-byte-header bitmap; false when any size or offset lies.
bool Decode(std::string_view bytes, host::display::Picture& picture) {
  // 54 is the 14-byte file header plus the 40-byte info header, and the field at 14 must hold that
  // 40, so every fixed-offset read below is in range.
  if (bytes.size() < 54 || Le32(bytes, 14) != 40) return false;
  uint32_t pixelOffset = Le32(bytes, 10);
  uint16_t bitCount = Le16(bytes, 28);
  uint32_t compression = Le32(bytes, 30);
  uint32_t colourCount = Le32(bytes, 46);
  // Width and height are the low 16 bits of their fields.
  uint32_t width = Le32(bytes, 18) & 0xFFFF;
  uint32_t height = Le32(bytes, 22) & 0xFFFF;
  if (compression != 0) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return false;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<uint64_t>(width) * height > kMaxPixels)
    return false;

  uint64_t paletteEntries = 0;
  if (bitCount <= 8) {
    // A count of 0 means the full palette of 2 to the bitCount entries, e.g. 16 for 4 bits.
    paletteEntries = colourCount != 0 ? colourCount : (1u << bitCount);
    if (paletteEntries > 256) return false;
  }
  uint64_t headerEnd = 14 + 40 + 4 * paletteEntries;
  // Rows are padded to whole 4-byte words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  uint64_t imageSize = stride * height;
  // Every pixel read lies within one row of stride bytes from pixelOffset, so this check bounds
  // all the reads in the loop below.
  if (headerEnd > bytes.size() || pixelOffset < 14 + 40 || pixelOffset + imageSize > bytes.size())
    return false;

  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  auto paletteColour = [&](uint32_t index) -> uint32_t {
    // The palette is always read from offset 54, which headerEnd proved is in range; an index past
    // it gives black.
    if (index >= paletteEntries) return 0;
    size_t at = 54 + 4 * index;
    return static_cast<uint32_t>(ByteAt(bytes, at + 2)) << 16 |
           static_cast<uint32_t>(ByteAt(bytes, at + 1)) << 8 | ByteAt(bytes, at);
  };
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up.
    size_t row = pixelOffset + stride * (height - 1 - y);
    uint32_t* out = &picture.pixels[static_cast<size_t>(y) * width];
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t colour = 0;
      switch (bitCount) {
        case 1:
          // The leftmost pixel is the byte's high bit: x = 9 reads byte 1, shifted right by 6.
          colour = paletteColour((ByteAt(bytes, row + x / 8) >> (7 - x % 8)) & 1);
          break;
        case 4:
          colour = paletteColour((ByteAt(bytes, row + x / 2) >> (x % 2 == 0 ? 4 : 0)) & 15);
          break;
        case 8:
          colour = paletteColour(ByteAt(bytes, row + x));
          break;
        case 16: {
          uint16_t v = Le16(bytes, row + 2 * x);
          // Five bits per channel, top bit ignored; each is scaled to 0 to 255, so 31 becomes 255.
          uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          colour = (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
          break;
        }
        case 24:
        case 32: {
          size_t at = row + x * (bitCount / 8);
          // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is skipped.
          colour = static_cast<uint32_t>(ByteAt(bytes, at + 2)) << 16 |
                   static_cast<uint32_t>(ByteAt(bytes, at + 1)) << 8 | ByteAt(bytes, at);
          break;
        }
      }
      out[x] = colour;
    }
  }
  return true;
}

}  // namespace

// A failed decode leaves any earlier picture in place; before the window exists the picture is
// only stored, and ImageShowAt hands it on.
bool ImageLoadBitmapBytes(std::string_view bytes) {
  host::display::Picture picture;
  if (!Decode(bytes, picture)) return false;
  ScreenState& state = State();
  state.picture = std::move(picture);
  state.hasPicture = true;
  if (state.created) state.backend->SetPicture(&state.picture);
  return true;
}

bool ImageLoadBitmap(std::string_view path) {
  std::string bytes;
  if (host::fs::ReadWholeFile(host::fs::ToHostPath(path), bytes, kMaxFileBytes) != host::fs::kIoOk)
    return false;
  return ImageLoadBitmapBytes(bytes);
}

void ImageShowAt(int x, int y) {
  ScreenOpen();
  ScreenState& state = State();
  if (!state.hasPicture) return;
  state.picture.x = x;
  state.picture.y = y;
  state.backend->SetPicture(&state.picture);
}

// The whole grid is invalidated so the area under the old picture is repainted, then pending
// messages are pumped.
void ImageClear() {
  ScreenState& state = State();
  state.hasPicture = false;
  state.picture = host::display::Picture{};
  if (state.created) {
    state.backend->SetPicture(nullptr);
    state.backend->InvalidateAll();
  }
  PumpAllMessages();
}

// Both are 0 when no picture is loaded.
void ImageSize(int& width, int& height) {
  const ScreenState& state = State();
  width = state.hasPicture ? state.picture.width : 0;
  height = state.hasPicture ? state.picture.height : 0;
}

}  // namespace screen
