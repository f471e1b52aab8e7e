// The Portuguese words of a whole number, as both voices read numbers.
#pragma once

#include <cstdint>
#include <string>

namespace base {

// The largest number NumberWords writes: fifteen nines.
inline constexpr int64_t kNumberWordsMax = 999'999'999'999'999;

// The cardinal words of 0 <= value <= kNumberWordsMax in Windows-1252 with their accents,
// one space between words ("dois mil e vinte e quatro", "cento e um", "cem"); "" for any
// other value.  The last group is joined with "e" ("mil e cem"); a number that ends on a
// scale word keeps the space after it ("dois mil "), and one thousand alone is "mil ",
// not "um mil ".
std::string NumberWords(int64_t value);

}  // namespace base
