// The character classes of Windows-1252 text as Portuguese reads it: one table of class
// bits for the 256 bytes, and the tests over it.
#pragma once

#include <cstdint>

namespace base {

// The class bits of a byte.
//
// Letters are the ASCII letters, the accented vowels Portuguese writes (A with grave,
// acute, circumflex and tilde; E with acute and circumflex; I with acute; O with acute,
// circumflex and tilde; U with acute and diaeresis), I and U with grave, and C with
// cedilla and N with tilde, in both cases.  A letter is a vowel or a consonant: the
// vowels are A, E, I, O, U and their accented forms; every other letter is a consonant,
// W, Y, Ç and Ñ among them.  The other accented letters of the code page (Ä, È, Ø, Š,
// ß, ...) are not letters here, nor are the ordinal marks ª and º.
enum CharClass : uint8_t {
  kCharDigit = 0x01,
  kCharVowel = 0x02,
  kCharConsonant = 0x04,
};

// The table, a row of 16 bytes a line.
namespace char_class_table {
inline constexpr uint8_t D = kCharDigit;
inline constexpr uint8_t V = kCharVowel;
inline constexpr uint8_t C = kCharConsonant;
// clang-format off
inline constexpr uint8_t kTable[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 00-0F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 10-1F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20-2F
    D, D, D, D, D, D, D, D, D, D, 0, 0, 0, 0, 0, 0,  // 30-3F
    0, V, C, C, C, V, C, C, C, V, C, C, C, C, C, V,  // 40-4F
    C, C, C, C, C, V, C, C, C, C, C, 0, 0, 0, 0, 0,  // 50-5F
    0, V, C, C, C, V, C, C, C, V, C, C, C, C, C, V,  // 60-6F
    C, C, C, C, C, V, C, C, C, C, C, 0, 0, 0, 0, 0,  // 70-7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 80-8F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 90-9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // A0-AF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // B0-BF
    V, V, V, V, 0, 0, 0, C, 0, V, V, 0, V, V, 0, 0,  // C0-CF
    0, C, 0, V, V, V, 0, 0, 0, V, V, 0, V, 0, 0, 0,  // D0-DF
    V, V, V, V, 0, 0, 0, C, 0, V, V, 0, V, V, 0, 0,  // E0-EF
    0, C, 0, V, V, V, 0, 0, 0, V, V, 0, V, 0, 0, 0,  // F0-FF
};
// clang-format on
}  // namespace char_class_table
inline constexpr const uint8_t (&kCharClasses)[256] = char_class_table::kTable;

constexpr bool HasCharClass(unsigned char c, uint8_t classes) {
  return (kCharClasses[c] & classes) != 0;
}
constexpr bool IsDigit(unsigned char c) {
  return HasCharClass(c, kCharDigit);
}
constexpr bool IsVowel(unsigned char c) {
  return HasCharClass(c, kCharVowel);
}
constexpr bool IsConsonant(unsigned char c) {
  return HasCharClass(c, kCharConsonant);
}
constexpr bool IsLetter(unsigned char c) {
  return HasCharClass(c, kCharVowel | kCharConsonant);
}
constexpr bool IsAsciiLetter(unsigned char c) {
  return c < 0x80 && IsLetter(c);
}
// The bytes a word is made of on the speaking screen: ASCII letters and every byte from
// 128 up, whatever it shows.
constexpr bool IsWordByte(unsigned char c) {
  return c >= 0x80 || IsLetter(c);
}

}  // namespace base
