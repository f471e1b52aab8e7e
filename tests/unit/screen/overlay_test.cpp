// The picture overlay's file checks, the magnifier's view over a long line, and the
// clipboard.
#include <gtest/gtest.h>

#include <string>

#include "screen/config.h"
#include "screen/magnifier.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace screen {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Writes value little-endian into the four bytes starting at `at`. The string never grows, so it
// must already hold at least at + 4 bytes; Bitmap zeroes the first 54 before any field is written.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Two-byte little-endian counterpart of Put32, for the planes and bit-count fields; the same
// length rule applies.
void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A bitmap file of width x height at the bit count, its pixel bytes all fill.
std::string Bitmap(int width, int height, int bits, char fill = '\x10', uint32_t colours = 0) {
  // Only bit counts of 8 or below get a palette. A nonzero colours replaces the default of 2^bits
  // entries: 4 bits gives 16 entries, while the 8-bit case below asks for just 4.
  uint32_t palette = bits <= 8 ? (colours != 0 ? colours : 1u << bits) : 0;
  // Each pixel row is rounded up to a multiple of four bytes. For example, 3 pixels at 24 bits is
  // 72 bits, and (72 + 31) / 32 = 3 words, so 12 bytes. 17 pixels at 1 bit gives (17 + 31) / 32 =
  // 1 word, so 4 bytes.
  uint32_t stride = ((width * bits + 31) / 32) * 4;
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry. For example, 4 entries puts them at 70.
  uint32_t offset = 54 + 4 * palette;
  std::string bytes(offset + stride * height, fill);
  // The header must be zero before its fields are set, because compression at offset 30 is never
  // written and stays 0. The palette and pixel bytes keep the fill.
  bytes.replace(0, 54, std::string(54, '\0'));
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  Put32(bytes, 10, offset);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, static_cast<uint32_t>(width));
  Put32(bytes, 22, static_cast<uint32_t>(height));
  Put16(bytes, 26, 1);
  Put16(bytes, 28, static_cast<uint16_t>(bits));
  Put32(bytes, 46, colours);
  return bytes;
}

// Every failing variant is a copy of a valid 3x2 24-bit file of 54 + 2 * 12 = 78 bytes with one
// field changed. A header size of 12 is the core header, an offset of 2 points inside the header,
// and a colour count of 0xFFFFFFF asks for a palette far larger than its 1086-byte file.
TEST(BitmapOverlayTest, HeaderChecks) {
  std::string good = Bitmap(3, 2, 24);
  std::string os2 = good;
  Put32(os2, 14, 12);
  std::string truncated = good.substr(0, good.size() - 1);
  std::string wideLie = good;
  Put32(wideLie, 18, 60000);
  std::string offsetLie = good;
  Put32(offsetLie, 10, 0x7FFFFFF0);
  std::string tinyOffset = good;
  Put32(tinyOffset, 10, 2);
  std::string paletteLie = Bitmap(2, 2, 8);
  Put32(paletteLie, 46, 0xFFFFFFF);
  std::string compressed = good;
  Put32(compressed, 30, 1);
  std::string zeroHeight = good;
  Put32(zeroHeight, 22, 0x10000);  // the low 16 bits are 0
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"24-bit", good, true},
      {"32-bit", Bitmap(5, 5, 32), true},
      {"8-bit", Bitmap(7, 3, 8, '\x01', 4), true},
      {"4-bit", Bitmap(9, 2, 4), true},
      {"1-bit", Bitmap(17, 4, 1), true},
      {"16-bit", Bitmap(3, 3, 16), true},
      {"core header", os2, false},
      {"truncated pixels", truncated, false},
      {"width beyond the file", wideLie, false},
      {"pixel offset beyond the file", offsetLie, false},
      {"pixel offset inside the header", tinyOffset, false},
      {"palette beyond the file", paletteLie, false},
      {"compressed", compressed, false},
      {"zero height", zeroHeight, false},
      {"empty file", "", false},
      {"header only", good.substr(0, 30), false},
  };
  // ResetAll runs before every case, so an image accepted by an earlier case cannot make a later
  // rejection look like a success.
  testing_support::ForEachCase(cases, &Case::name, [&](const Case& c) {
    testing_support::ResetAll();
    EXPECT_EQ(ImageLoadBitmapBytes(c.bytes), c.loads);
  });
}

TEST(BitmapOverlayTest, LoadsFromAFileAndClears) {
  TempFolder temp;
  std::string path = temp.Write("foto.bmp", Bitmap(4, 3, 24));
  testing_support::ResetAll();
  // A missing file fails without stopping the good load that follows.
  EXPECT_FALSE(ImageLoadBitmap(temp.path().string() + "/nada.bmp"));
  ASSERT_TRUE(ImageLoadBitmap(path));
  int width = 0, height = 0;
  ImageSize(width, height);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 3);
  ImageShowAt(10, 20);
  // Clearing drops the image after it was shown, and the reported width falls back to 0.
  ImageClear();
  ImageSize(width, height);
  EXPECT_EQ(width, 0);
}

TEST(MagnifierTest, CutsAndScrollsTheView) {
  std::string text;
  // Character i (counting from 1) is 'A' + i % 26, so the 100-character line starts "BCD" and
  // repeats every 26.
  for (int i = 1; i <= 100; ++i) text += static_cast<char>('A' + i % 26);
  struct Case {
    int factor;
    int position;
    int viewStartBefore;
    int viewStartAfter;
    size_t beforeLength;
    std::string cursor;
  };
  const Case cases[] = {
      {2, 60, 1, 20, 39, text.substr(58, 1)},  // positions 20..59 stay visible
      {2, 1, 20, 1, 0, ""},
      {2, 2, 1, 1, 0, text.substr(0, 1)},
      {2, 10, 1, 1, 8, text.substr(8, 1)},
      {3, 30, 1, 4, 25, text.substr(28, 1)},
      {1, 81, 1, 1, 79, text.substr(79, 1)},
      {10, 0, 5, 1, 0, ""},
  };
  // At factor f the view holds 80 / f columns. For example, at factor 2 position 60 cannot fit
  // from start 1, so the start moves to 20. Before then holds 39 characters and the cursor is the
  // character at index 58. Position 1 pulls a start of 20 back to 1 with an empty cursor, and
  // position 0 pulls a start of 5 back to 1.
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.factor, c.position); },
      [&](const Case& c) {
        int viewStart = c.viewStartBefore;
        MagnifierPieces pieces = MagnifierCut(text, c.position, c.factor, viewStart);
        EXPECT_EQ(viewStart, c.viewStartAfter);
        EXPECT_EQ(pieces.before.size(), c.beforeLength);
        EXPECT_EQ(pieces.cursor, c.cursor);
        // The rest is always exactly 80 / factor characters, whatever the position; the
        // 100-character line is long enough for that at every case.
        EXPECT_EQ(pieces.rest.size(), static_cast<size_t>(80 / c.factor));
      });
}

TEST(MagnifierTest, Configuration) {
  TempFolder temp;
  // Points the configuration lookup at the temporary folder, where each case writes
  // Orvalo/Orvalo.ini.
  ScopedEnv xdg("XDG_CONFIG_HOME", temp.path().string());
  struct Case {
    const char* value;
    int factor;
  };
  // Values above 10 and non-numbers fall back to 3, while an empty value and 0 both give 0.
  const Case cases[] = {{"2", 2}, {"abc", 3}, {"11", 3}, {"", 0}, {"0", 0}, {"10", 10}};
  testing_support::ForEachCase(cases, &Case::value, [&](const Case& c) {
    temp.Write("Orvalo/Orvalo.ini", std::string("[BAIXAVISAO]\nAMPLIACAO=") + c.value + "\n");
    // The file is written before the reset so that LowVisionConfigure reads this case's value and
    // not the previous one.
    testing_support::ResetAll();
    LowVisionConfigure();
    EXPECT_EQ(MagnifierFactor(), c.factor);
    MagnifierShowLine("texto", 3);  // drawn or ignored, never a failure
  });
}

TEST(ClipboardTest, PutAndGet) {
  testing_support::ResetAll();
  ClipboardPutText("ol\xE1 mundo");
  EXPECT_EQ(ClipboardGetText(), "ol\xE1 mundo");
  // Five bytes hold four characters and the terminating zero, so the copy is cut after "ol\xE1 ".
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  ClipboardGetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ol\xE1 ");
  ClipboardGetText(buffer, 0);  // nothing happens
  // The stored text ends at the first zero byte, so only "ab" comes back.
  ClipboardPutText(std::string("ab\0cd", 5));
  EXPECT_EQ(ClipboardGetText(), "ab");
  ClipboardPutText("");
  EXPECT_EQ(ClipboardGetText(), "");
}

}  // namespace
}  // namespace screen
