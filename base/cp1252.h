// Conversion between Windows-1252 byte strings and UTF-8, by table.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Lossless: every byte becomes one code point. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control code points of the same
// value, so the conversion back restores them.
std::string Cp1252ToUtf8(std::string_view text);

// Code points that Windows-1252 cannot show become '?'. A byte that does not start a
// valid UTF-8 sequence is taken as a Windows-1252 byte on its own, so text that mixes
// both encodings keeps its accented letters.
std::string Utf8ToCp1252(std::string_view text);

// Converts valid UTF-8 whose every code point Windows-1252 can show; false (out
// unspecified) for anything else.
bool Utf8ToCp1252Exact(std::string_view text, std::string& out);

// True when text holds at least one multi-byte sequence and every sequence is valid UTF-8.
bool IsMultiByteUtf8(std::string_view text);

// The Unicode code point drawn for a Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when there is none.
int CodePointToCp1252(char32_t cp);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace base
