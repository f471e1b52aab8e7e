// Byte-string helpers shared by every module.
#include "base/bytes.h"

#include <charconv>

namespace base {

std::string UpperLatin1(std::string_view text) {
  std::string out(text);
  UpperLatin1InPlace(out);
  return out;
}

void UpperLatin1InPlace(std::string& text) {
  for (char& c : text) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
}

// The view points into the caller's text; an all-blank text gives an empty view.
std::string_view TrimLeftView(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(static_cast<unsigned char>(text[first]))) ++first;
  return text.substr(first);
}

// The check first < last keeps the two ends from crossing, so "  \t " yields an empty view.
std::string_view TrimView(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && IsBlank(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

// upperWord is compared as given, so a lower-case ASCII letter in it never matches; an empty
// upperWord always matches.
bool StartsWithUpper(std::string_view text, std::string_view upperWord) {
  if (text.size() < upperWord.size()) return false;
  for (size_t i = 0; i < upperWord.size(); ++i) {
    if (UpperByte(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(upperWord[i]))
      return false;
  }
  return true;
}

// Example with DollarOrZeroX: " -0x1G" sets negative and hex, reads the digit 1 and stops at G,
// giving low32 1, digits 1, end 5.
ScannedInteger ScanInteger(std::string_view text, HexMarks marks) {
  ScannedInteger scan;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) scan.negative = text[i++] == '-';
  bool loneX =
      marks == HexMarks::DollarXOrZeroX && i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (i < text.size() && (text[i] == '$' || loneX)) {
    scan.hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    scan.hex = true;
    i += 2;
  }
  uint64_t radix = scan.hex ? 16 : 10;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i, ++scan.digits) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (scan.hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10u;
    else if (scan.hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10u;
    else
      break;
    // Wrapping at each step still gives the full value modulo 2^32.
    scan.low32 = static_cast<uint32_t>(scan.low32 * radix + digit);
    // magnitude stops growing once past 32 bits, so it stays far below 64-bit overflow.
    if (!scan.beyond32) {
      magnitude = magnitude * radix + digit;
      scan.beyond32 = magnitude > 0xFFFFFFFFull;
    }
  }
  scan.end = i;
  return scan;
}

std::string Decimal(int64_t value) {
  return std::string(DecimalOf(value).View());
}

bool AddToPlainDecimal(std::string& text, size_t from, int64_t n, int32_t& sum) {
  if (from >= text.size() || n < 0 || n >= 1000000000) return false;
  const size_t count = text.size() - from;
  // Nine digits and n below 10^9 keep the sum under 2*10^9, below the 32-bit limit; "item41" from
  // 4 plus 1 becomes "item42" with sum 42, while "item07" is refused before any write.
  if (count > 9 || (text[from] == '0' && count > 1)) return false;
  int32_t value = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  sum = value + static_cast<int32_t>(n);
  AddToDigits(text, from, static_cast<uint32_t>(n));
  return true;
}

// Example: "99" plus 1 zeroes both digits and inserts the carry 1 for "100"; "5" plus 123 writes 8
// and inserts the carry 12 for "128".
void AddToDigits(std::string& text, size_t from, uint32_t n) {
  // From the last digit; adding 1 mostly touches that digit alone.
  uint32_t carry = n;
  for (size_t i = text.size(); i-- > from && carry != 0;) {
    uint32_t digit = static_cast<uint32_t>(text[i] - '0') + carry;
    text[i] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  if (carry != 0) text.insert(from, DecimalOf(carry).View());
}

DecimalDigits DecimalOf(int64_t value) {
  DecimalDigits digits;
  // 24 bytes hold any int64, at most 20 characters with the sign, so to_chars cannot fail here.
  auto result = std::to_chars(digits.bytes, digits.bytes + sizeof digits.bytes, value);
  digits.size = static_cast<uint8_t>(result.ptr - digits.bytes);
  return digits;
}

}  // namespace base
