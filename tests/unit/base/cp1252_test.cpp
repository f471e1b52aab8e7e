// Windows-1252 and UTF-8 conversion.
#include "base/cp1252.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "support/cases.h"

namespace base {
namespace {

// Builds all 256 byte values in order, converts them to UTF-8 and back, and expects the same
// bytes, so every byte, control bytes and 0x80 to 0x9F included, must survive the round trip.
TEST(Cp1252Test, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252Test, Conversions) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  // Each case gives UTF-8 input and the Windows-1252 bytes expected back. A character the code
  // page lacks becomes "?". Bytes that do not form valid UTF-8, such as a lone 0xC3 or the
  // overlong 0xC0 0x80, pass through unchanged.
  const Case cases[] = {
      {"a\xC3\xA7\xC3\xA3o", "a\xE7\xE3o"},  // ação
      {"\xE2\x82\xAC", "\x80"},              // euro sign
      {"\xE2\x80\x9C"
       "x"
       "\xE2\x80\x9D",
       "\x93x\x94"},
      {"\xE4\xB8\xAD", "?"},  // outside the code page
      {"\xF0\x9F\x98\x80", "?"},
      {"\xE9t\xE9", "\xE9t\xE9"},  // stray bytes stay as they are
      {"\xC3", "\xC3"},
      {"\xC0\x80", "\xC0\x80"},  // overlong forms are not UTF-8
  };
  testing_support::ForEachCase(cases, &Case::utf8,
                               [&](const Case& c) { EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252); });
  // True only when the text holds a valid multi-byte sequence. Plain ASCII and a lone 0xE7 both
  // give false.
  EXPECT_TRUE(IsMultiByteUtf8("a\xC3\xA7"));
  EXPECT_FALSE(IsMultiByteUtf8("abc"));
  EXPECT_FALSE(IsMultiByteUtf8("a\xE7"));
}

TEST(BytesTest, UpperAndTrim) {
  // Every byte from 0xE0 to 0xFF moves down by 0x20, so 0xF7 gives 0xD7 and 0xFF gives 0xDF, while
  // 0xDF itself stays.
  EXPECT_EQ(UpperLatin1("a\xE7\xE3o \xF7\xFF z"), "A\xC7\xC3O \xD7\xDF Z");
  EXPECT_EQ(UpperLatin1("\xDF\xE0"), "\xDF\xC0");
  EXPECT_EQ(Trim("\t\r\n x y \x01"), "x y");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace base
