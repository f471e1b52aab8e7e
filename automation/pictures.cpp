// Pictures over the text screen: Windows bitmap files, and JPEG files turned into a
// temporary bitmap file first.
#include <algorithm>

#include "automation/automation.h"
#include "base/bytes.h"
#include "base/little_endian.h"
#include "host/fs/files.h"
#include "host/fs/path.h"
#include "host/image/jpeg.h"
#include "screen/screen.h"

namespace automation {
namespace {

// JPEG files larger than this are not read: their pictures would exceed the decoder's
// limits anyway.
constexpr size_t kMaxJpegFileBytes = 64u * 1024 * 1024;
// The limit for reading back the temporary bitmap that ShowPictureFile makes from a JPEG.
constexpr size_t kMaxBitmapFileBytes = 256u * 1024 * 1024;

// The ending must already be upper-case, since only the text's tail is upper-cased; a text shorter
// than the ending never matches.
bool EndsWithUpper(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         base::UpperLatin1(text.substr(text.size() - ending.size())) == ending;
}

}  // namespace

// The file is a 14-byte file header, a 40-byte info header, a 1024-byte palette for grey pictures,
// then the pixel rows.
std::string BitmapFileBytes(const host::image::DecodedPicture& picture) {
  const int bits = picture.channels == 1 ? 8 : 24;
  const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  // Rows are padded to a multiple of 4 bytes: a 24-bit picture 3 pixels wide gives (72 + 31) / 32
  // * 4 = 12 bytes, a grey one 5 wide gives 8.
  const uint32_t stride = ((static_cast<uint32_t>(picture.width) * bits + 31) / 32) * 4;
  const uint32_t pixelOffset = 14 + 40 + paletteBytes;
  const uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
  std::string file(pixelOffset + imageSize, '\0');
  auto* out = reinterpret_cast<uint8_t*>(file.data());
  out[0] = 'B';
  out[1] = 'M';
  base::PutLe32(out + 2, pixelOffset + imageSize);
  base::PutLe32(out + 10, pixelOffset);
  base::PutLe32(out + 14, 40);
  base::PutLe32(out + 18, static_cast<uint32_t>(picture.width));
  base::PutLe32(out + 22, static_cast<uint32_t>(picture.height));
  base::PutLe16(out + 26, 1);
  base::PutLe16(out + 28, static_cast<uint16_t>(bits));
  base::PutLe32(out + 34, imageSize);
  base::PutLe32(out + 38, 2835);  // 72 dots per inch
  base::PutLe32(out + 42, 2835);
  if (bits == 8) {
    // Palette entry i is blue, green and red all equal to i, its fourth byte left zero by the
    // initial fill.
    base::PutLe32(out + 46, 256);
    for (uint32_t i = 0; i < 256; ++i) std::fill_n(out + 54 + 4 * i, 3, static_cast<uint8_t>(i));
  }
  // Source rows are packed without padding; the padding bytes of each bitmap row stay zero.
  const size_t rowBytes = static_cast<size_t>(picture.width) * picture.channels;
  for (int y = 0; y < picture.height; ++y) {
    // Bitmap rows go bottom-up, with blue, green and red in that order.
    const uint8_t* in = picture.pixels.data() + static_cast<size_t>(y) * rowBytes;
    uint8_t* row = out + pixelOffset + static_cast<size_t>(picture.height - 1 - y) * stride;
    // A grey level is its own palette index, so grey rows copy unchanged.
    if (bits == 8) {
      std::copy(in, in + rowBytes, row);
      continue;
    }
    for (int x = 0; x < picture.width; ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
  }
  return file;
}

bool JpegBytesToBitmap(std::string_view jpeg, std::string& bitmap) {
  // Cleared first, so the bitmap is empty whenever decoding fails.
  bitmap.clear();
  host::image::DecodedPicture picture;
  if (!host::image::DecodeJpeg(jpeg, picture)) return false;
  bitmap = BitmapFileBytes(picture);
  return true;
}

bool JpegToBitmap(const std::string& sourceHostPath, const std::string& targetHostPath) {
  if (host::fs::EntryExists(targetHostPath)) host::fs::RemoveFile(targetHostPath);
  // The target exists, empty, whatever the decoder makes of the source.
  if (host::fs::WriteWholeFile(targetHostPath, {}) != host::fs::kIoOk) return false;
  std::string jpeg, bitmap;
  // The source is read with the size limit above; on failure the empty target stays.
  if (host::fs::ReadWholeFile(sourceHostPath, jpeg, kMaxJpegFileBytes) != host::fs::kIoOk)
    return false;
  if (!JpegBytesToBitmap(jpeg, bitmap)) return false;
  return host::fs::WriteWholeFile(targetHostPath, bitmap) == host::fs::kIoOk;
}

bool ShowPictureFile(std::string_view file, int x, int y) {
  screen::ImageClear();
  std::string name(base::TrimView(file));
  // An empty or blank name only removes the picture, and counts as success.
  if (name.empty()) return true;
  std::string hostPath = host::fs::ToHostPath(name);
  // The ending is checked on the trimmed name, upper-cased, so .jpg, .Jpeg and the like all count.
  bool jpeg = EndsWithUpper(name, ".JPG") || EndsWithUpper(name, ".JPEG");
  bool loaded = false;
  // A JPEG name that is not a regular file goes to the bitmap loader as it stands.
  if (jpeg && host::fs::IsRegularFile(hostPath)) {
    std::string temporary;
    if (host::fs::CreateTemporaryFile("orvalo-imagem-", ".bmp", temporary) != host::fs::kIoOk)
      return false;
    std::string bytes;
    loaded = JpegToBitmap(hostPath, temporary) &&
             host::fs::ReadWholeFile(temporary, bytes, kMaxBitmapFileBytes) == host::fs::kIoOk &&
             screen::ImageLoadBitmapBytes(bytes);
    // The temporary file is removed whether loading worked or not.
    host::fs::RemoveFile(temporary);
  } else {
    loaded = screen::ImageLoadBitmap(name);
  }
  // On failure the picture cleared at the start stays gone.
  if (loaded) screen::ImageShowAt(x, y);
  return loaded;
}

}  // namespace automation
