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

std::string_view TrimLeftView(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(static_cast<unsigned char>(text[first]))) ++first;
  return text.substr(first);
}

std::string_view TrimView(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && IsBlank(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

bool StartsWithUpper(std::string_view text, std::string_view upperWord) {
  if (text.size() < upperWord.size()) return false;
  for (size_t i = 0; i < upperWord.size(); ++i) {
    if (UpperByte(static_cast<unsigned char>(text[i])) !=
        static_cast<unsigned char>(upperWord[i]))
      return false;
  }
  return true;
}

std::string Decimal(int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace base
