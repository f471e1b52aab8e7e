// JPEG decoding (libjpeg-turbo) into plain rows of pixels.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host::image {

struct DecodedPicture {
  int width = 0;
  int height = 0;
  // 3 for red, green and blue bytes; 1 for one grey byte per pixel.
  int channels = 0;
  // Rows top first, width * channels bytes each, without padding.
  std::vector<uint8_t> pixels;
};

// Pictures larger than this are refused before their pixels are decoded: no screen
// shows them, and a hostile file cannot make the decoder ask for more.
constexpr int kMaxJpegSide = 8192;
constexpr int64_t kMaxJpegPixels = 16 * 1024 * 1024;

// Decodes a JPEG file's bytes. False when they are not a JPEG the decoder can read; a
// file cut short gives what was decoded before the cut, the rest filled in grey.
bool DecodeJpeg(std::string_view bytes, DecodedPicture& picture);

}  // namespace host::image
