// The Portuguese words of a whole number.
#include "base/number_words.h"

#include "base/bytes.h"

namespace base {
namespace {

constexpr const char* kUnits[10] = {"zero",  "um",   "dois", "tr\xEAs", "quatro",
                                    "cinco", "seis", "sete", "oito",    "nove"};
constexpr const char* kTeens[10] = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                    "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr const char* kTens[10] = {"",
                                   "",
                                   "vinte",
                                   "trinta",
                                   "quarenta",
                                   ("cinq\xFC"
                                    "enta"),
                                   "sessenta",
                                   "setenta",
                                   "oitenta",
                                   "noventa"};
constexpr const char* kHundreds[10] = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Scale words of the first four groups of three digits; each ends with a space.
constexpr const char* kScaleOne[4] = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil "};
constexpr const char* kScaleMany[4] = {
    "trilh\xF5"
    "es ",
    "bilh\xF5"
    "es ",
    "milh\xF5"
    "es ",
    "mil "};

// Fifteen digits are five groups of three, trillions down to units.
constexpr size_t kDigitsMax = 15;

// The words of one group of three digits; "" for 000.
std::string ThreeDigits(int h, int t, int u) {
  // Example: (1,0,1) gives "cento e um", (1,0,0) "cem", (2,3,4) "duzentos e trinta e quatro"; t of
  // 1 picks a teen by u.
  if (h == 0 && t == 0 && u == 0) return "";
  if (h == 1 && t == 0 && u == 0) return "cem";
  std::string words;
  if (h != 0) {
    words = kHundreds[h];
    if (t == 0 && u == 0) return words;
    words += " e ";
  }
  if (t == 1) return words + kTeens[u];
  if (t != 0) {
    words += kTens[t];
    if (u == 0) return words;
    words += " e ";
  }
  if (u != 0) words += kUnits[u];
  return words;
}

}  // namespace

std::string NumberWords(int64_t value) {
  if (value == 0) return kUnits[0];
  // Zero is handled first because ThreeDigits gives "" for it.
  if (value < 0 || value > kNumberWordsMax) return "";
  std::string digits(Decimal(value));
  // Left-padding with zeros puts every group at a fixed place, so g indexes the scale tables.
  digits.insert(0, kDigitsMax - digits.size(), '0');
  std::string groups[5];
  int last = -1;
  for (int g = 0; g < 5; ++g) {
    int h = digits[g * 3] - '0', t = digits[g * 3 + 1] - '0', u = digits[g * 3 + 2] - '0';
    groups[g] = ThreeDigits(h, t, u);
    if (groups[g].empty()) continue;
    // The units group, g 4, has no scale word; a group of exactly 001 takes the singular scale.
    if (g < 4) {
      groups[g] += ' ';
      groups[g] += h == 0 && t == 0 && u == 1 ? kScaleOne[g] : kScaleMany[g];
    }
    last = g;
  }
  // The last group is joined with "e".
  std::string words;
  bool earlier = false;
  for (int g = 0; g < 5; ++g) {
    if (groups[g].empty()) continue;
    if (g == last && earlier) words += "e ";
    words += groups[g];
    earlier = true;
  }
  // One thousand is said mil, not um mil.
  if (words.rfind("um mil", 0) == 0 && words.rfind("um milh", 0) != 0) words.erase(0, 3);
  return words;
}

}  // namespace base
