// Text operations behind the text and encoding commands, on plain byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace interpreter {

// SOMA: adds n to the number at the end of text ("faixa9" + 1 = "faixa10"). False when
// that number does not fit in 32 bits.
bool SumTrailingNumber(std::string& text, int32_t n);
// COPIA: bytes from..to (1-based) of text.
std::string CopyRange(std::string_view text, int32_t from, int32_t to);
// DELETA: removes count bytes from byte `from` on.
void DeleteRange(std::string& text, int32_t from, int32_t count);
// SUBSTITUI: replaces old by replacement scanning from the end towards the start, so
// that a replacement can join the byte before it into a new match. False when the
// result would be larger than maxBytes.
bool ReplaceFromEnd(std::string& text, std::string_view old, std::string_view replacement,
                    size_t maxBytes);

std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);
std::string QuotedEncode(std::string_view bytes);
std::string QuotedDecode(std::string_view text);

// Windows-1252 letter case: true when a and b differ at most in the case of letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace interpreter
