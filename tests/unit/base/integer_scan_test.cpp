// The shared scanner of written integers: its parts, for both sets of hexadecimal marks.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "support/cases.h"

namespace base {
namespace {

// Each case holds what one scan must report: the sign, whether hex marks were used, the low 32
// bits of the value, whether the value went past 32 bits, the digit count, and the offset where
// scanning stopped.
struct ScanCase {
  const char* text;
  HexMarks marks;
  bool negative;
  bool hex;
  uint32_t low32;
  bool beyond32;
  size_t digits;
  size_t end;
};

TEST(IntegerScanTest, Parts) {
  constexpr auto kZeroX = HexMarks::DollarOrZeroX;
  constexpr auto kLoneX = HexMarks::DollarXOrZeroX;
  // Leading blanks are skipped, so " \t-42" ends at 5, and "+7x" stops at 2 before the "x". A lone
  // "x" is a mark only with DollarXOrZeroX, where "x10" gives 16. "4294967296" is one past
  // 0xFFFFFFFF, so low32 wraps to 0. "$123456789" has nine hex digits and keeps only 0x23456789.
  const ScanCase cases[] = {
      {"", kZeroX, false, false, 0, false, 0, 0},
      {" \t-42", kZeroX, true, false, 42, false, 2, 5},
      {"+7x", kZeroX, false, false, 7, false, 1, 2},
      {"$fF", kZeroX, false, true, 255, false, 2, 3},
      {"0x10g", kZeroX, false, true, 16, false, 2, 4},
      {"x10", kZeroX, false, false, 0, false, 0, 0},
      {"x10", kLoneX, false, true, 16, false, 2, 3},
      {"-X1", kLoneX, true, true, 1, false, 1, 3},
      {"4294967295", kZeroX, false, false, 0xFFFFFFFFu, false, 10, 10},
      {"4294967296", kZeroX, false, false, 0, true, 10, 10},
      {"$123456789", kZeroX, false, true, 0x23456789u, true, 9, 10},
  };
  testing_support::ForEachCase(cases, &ScanCase::text, [](const ScanCase& c) {
    ScannedInteger scan = ScanInteger(c.text, c.marks);
    EXPECT_EQ(scan.negative, c.negative);
    EXPECT_EQ(scan.hex, c.hex);
    EXPECT_EQ(scan.low32, c.low32);
    EXPECT_EQ(scan.beyond32, c.beyond32);
    EXPECT_EQ(scan.digits, c.digits);
    EXPECT_EQ(scan.end, c.end);
  });
}

}  // namespace
}  // namespace base
