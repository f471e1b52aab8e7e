// Windows-1252 and UTF-8 conversion tables.
#include "base/cp1252.h"

#include <cstdint>

namespace base {
namespace {

// Code points of bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length;
  char32_t min;
  // The lead byte's top bits give the length and its payload bits; a continuation byte (10xxxxxx)
  // or a byte from 0xF8 up cannot lead and gives 0.
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of text is invalid.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // min rejects overlong forms, e.g. C0 80 decodes to 0, below 0x80; surrogates and values past
  // 0x10FFFF are rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
  return c;
}

// Code points 0x80..0x9F skip the direct branch and are found only if the table holds them; the
// rest of that range, and anything above 0xFF outside the table, give -1.
int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k) {
    if (kHighControls[k] == cp) return 0x80 + k;
  }
  return -1;
}

// Example: 0xE9 is below 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // Bytes from 0x80 up take two or three bytes, so out can still grow past this reserve.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t length = DecodeUtf8(text, i, cp);
    // Example: byte 0xE9 before "x" looks like a three-byte lead, but "x" is no continuation, so
    // 0xE9 is copied as it is and decoding resumes at "x".
    if (length == 0) {
      out += text[i];
      ++i;
      continue;
    }
    int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += length;
  }
  return out;
}

bool Utf8ToCp1252Exact(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t length = DecodeUtf8(text, i, cp);
    // On failure out keeps what was converted before the bad sequence.
    if (length == 0) return false;
    int b = CodePointToCp1252(cp);
    if (b < 0) return false;
    out += static_cast<char>(b);
    i += length;
  }
  return true;
}

bool IsMultiByteUtf8(std::string_view text) {
  bool multi = false;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t length = DecodeUtf8(text, i, cp);
    // An invalid sequence makes the answer false even after a multi-byte one; empty or all-ASCII
    // text is false too.
    if (length == 0) return false;
    if (length > 1) multi = true;
    i += length;
  }
  return multi;
}

}  // namespace base
