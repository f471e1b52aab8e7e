// JPEG decoding through libjpeg-turbo, with its errors turned into a false result.
#include "host/image/jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace host::image {
namespace {

// A progressive file can hold any number of scans, each of which costs a pass over the
// whole picture; real files have a dozen at most.
constexpr int kMaxScans = 200;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (corrupt data the decoder can go past) are not printed.
void OnMessage(j_common_ptr) {}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) info->err->error_exit(info);
}

// Adobe's CMYK files store the inks inverted: each channel times the black one.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x) {
    unsigned k = cmyk[4 * x + 3];
    for (int c = 0; c < 3; ++c) rgb[3 * x + c] = static_cast<uint8_t>(cmyk[4 * x + c] * k / 255);
  }
}

// The decoding proper. No object with a destructor may live in this frame: an error
// jumps out of it from inside the library.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, jpeg_progress_mgr& progress,
            const uint8_t* data, size_t size, DecodedPicture& picture, std::vector<uint8_t>& row) {
  if (setjmp(errors.jump) != 0) return false;
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxJpegSide ||
      info.image_height > kMaxJpegSide ||
      static_cast<int64_t>(info.image_width) * info.image_height > kMaxJpegPixels)
    return false;
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  int width = static_cast<int>(info.output_width);
  int height = static_cast<int>(info.output_height);
  int channels = grey ? 1 : 3;
  picture.width = width;
  picture.height = height;
  picture.channels = channels;
  picture.pixels.assign(static_cast<size_t>(width) * height * channels, 0);
  row.assign(static_cast<size_t>(width) * info.output_components, 0);
  while (info.output_scanline < info.output_height) {
    size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    uint8_t* out = &picture.pixels[y * width * channels];
    if (cmyk)
      CmykRowToRgb(row.data(), out, width);
    else
      std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(width) * channels, out);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(std::string_view bytes, DecodedPicture& picture) {
  picture = DecodedPicture{};
  if (bytes.empty()) return false;
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  std::vector<uint8_t> row;
  bool decoded = Decode(info, errors, progress, reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size(), picture, row);
  jpeg_destroy_decompress(&info);
  if (!decoded) picture = DecodedPicture{};
  return decoded;
}

}  // namespace host::image
