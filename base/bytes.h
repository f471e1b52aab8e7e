// Byte-string helpers shared by every module: trimming, Latin-1 upper-casing, numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/char_class.h"

namespace base {

// Every byte up to and including the space counts as blank for trimming.
constexpr bool IsBlank(unsigned char c) {
  return c <= ' ';
}

// a..z become A..Z and every byte above 223 loses 32; other bytes stay.
constexpr unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c > 223) return static_cast<unsigned char>(c - 32);
  return c;
}

std::string UpperLatin1(std::string_view text);
void UpperLatin1InPlace(std::string& text);

std::string_view TrimView(std::string_view text);
std::string_view TrimLeftView(std::string_view text);
std::string Trim(std::string_view text);

// True when the first bytes of text, upper-cased, equal the upper-case word.
bool StartsWithUpper(std::string_view text, std::string_view upperWord);

// The parts of a written integer, read from the start of a text: blanks (space, tab), a
// sign, a hexadecimal mark and the digits. The callers' number rules decide what the
// parts are worth.
enum class HexMarks : uint8_t {
  DollarOrZeroX,   // "$1F", "0x1F"
  DollarXOrZeroX,  // also "x1F"
};
struct ScannedInteger {
  bool negative = false;
  bool hex = false;
  uint32_t low32 = 0;     // the digits' value modulo 2^32
  bool beyond32 = false;  // the digits' value needs more than 32 bits
  size_t digits = 0;
  size_t end = 0;  // where the digits stopped
};
ScannedInteger ScanInteger(std::string_view text, HexMarks marks);

// Decimal form of a signed 32-bit integer.
std::string Decimal(int64_t value);

// The same digits in a buffer of their own, for writing into a string that already holds
// a value without building a temporary one.
struct DecimalDigits {
  char bytes[24];
  uint8_t size = 0;
  std::string_view View() const { return std::string_view(bytes, size); }
};
DecimalDigits DecimalOf(int64_t value);

// Adds n to the plain decimal that fills text from `from` to its end, in place: digits
// only, no leading zero (a lone "0" is plain), at most nine of them, so that with n below
// 10^9 the sum stays a positive 32-bit integer and reads back as that sum, which `sum`
// receives. False, with text unchanged, when the digits are not in that form or n is out
// of range.
bool AddToPlainDecimal(std::string& text, size_t from, int64_t n, int32_t& sum);
// The written addition itself: adds n to the digits from `from` to the end of text, which
// must be a plain decimal whose sum with n the caller knows to fit.
void AddToDigits(std::string& text, size_t from, uint32_t n);

}  // namespace base
