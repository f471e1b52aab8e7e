// From text to phonetic string: clean-up, words, exceptions, stress and rules.
#include <algorithm>
#include <array>

#include "engines/diphone/diphone_state.h"

namespace diphone {
namespace internal {
namespace {

// Longest word kept in the buffer; a longer run of letters goes on as the next word.
constexpr size_t kWordMax = 256;

// What the characters from 128 to 255 become: letters with the mark that follows them,
// or one replacement character. Codes of the Latin-1 and the old DOS code page are both
// here; a code in no row is unmapped.
struct Decomposed {
  const char* text;
  // Unused slots are zero and fall under the >= 128 test in BuildDecompositionTable, so they are
  // skipped.
  uint8_t codes[6];
};
constexpr Decomposed kDecomposition[] = {
    {"ss", {128, 135, 199, 231}},
    {"a'", {134, 143, 160, 193, 225}},
    {"a`", {133, 192, 224}},
    {"a^", {131, 194, 226}},
    {"a~", {132, 142, 195, 196, 227, 228}},
    {"a", {197, 229}},
    {"ae", {145, 198, 230}},
    {"e'", {130, 144, 201, 233}},
    {"e`", {138, 200, 232}},
    {"e^", {136, 202, 234}},
    {"e\"", {137, 203, 235}},
    {"i'", {161, 205, 237}},
    {"i`", {141, 204, 236}},
    {"i^", {140, 206, 238}},
    {"i\"", {139, 207, 239}},
    {"o'", {162, 211, 243}},
    {"o`", {149, 210, 214, 242, 246}},
    {"o^", {147, 212, 244}},
    {"o~", {148, 153, 213, 245}},
    {"u'", {163, 218, 250}},
    {"u`", {151, 217, 249}},
    {"u^", {150, 219, 251}},
    {"u\"", {129, 154}},
    {"u", {220, 252}},
    {"nh", {164, 165, 209, 241}},
    {"x", {215, 247}},
    {"y-", {152}},
    {"-", {146}},
    {"0", {216, 248}},
    {"?", {168, 191}},
    {"!", {173}},
    {"\"", {174, 175}},
    {"\xA7", {167}},
    {"\xAA", {171}},
    {"\xBA", {187}},
};

// Built at compile time. When a code appears in two rows, the later row wins.
constexpr std::array<const char*, 128> BuildDecompositionTable() {
  std::array<const char*, 128> table{};
  // Empty means unmapped; CleanUp turns such a code into a placeholder word.
  for (const char*& entry : table) entry = "";
  for (const Decomposed& row : kDecomposition)
    for (uint8_t code : row.codes)
      if (code >= 128) table[code - 128] = row.text;
  return table;
}
constexpr std::array<const char*, 128> kDecompositionTable = BuildDecompositionTable();

// Empty for an unmapped code.
const char* Decomposition(unsigned char c) {
  // Only valid for c >= 128; CleanUp calls it just for those codes.
  return kDecompositionTable[c - 128];
}

// A character the rules cannot read becomes a word of its own holding the code 0.
constexpr std::string_view kPlaceholder{" \0 ", 3};

// "before" is read from the output, already converted, and "after" from the input. So "yo" becomes
// "io", while a W or Y with no letter on either side stays as it is. Control codes and unmapped
// high codes become the placeholder word, which is later spelled.
std::string CleanUp(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char before = out.empty() ? 0 : static_cast<unsigned char>(out.back());
    unsigned char after = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    bool besideLetter = IsLetter(before) || IsLetter(after);
    if ((c == 'W' || c == 'w') && besideLetter) {
      out += 'u';
    } else if ((c == 'Y' || c == 'y') && besideLetter) {
      out += 'i';
    } else if (c == '\'' && (before == 'd' || before == 'D')) {
      // d'agua is read as dagua.
    } else if (c < 32) {
      out += kPlaceholder;
    } else if (c >= 128) {
      const char* replacement = Decomposition(c);
      if (*replacement)
        out += replacement;
      else
        out += kPlaceholder;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The word being read. Positions run from 1 to n as in the rules; any other position
// holds no character and matches nothing.
class Word {
 public:
  // Positions are 1-based; At returns 0 outside 1 to n, so rules can look past either end safely.
  int Size() const { return static_cast<int>(text_.size()); }
  unsigned char At(int i) const {
    return i >= 1 && i <= Size() ? static_cast<unsigned char>(text_[i - 1]) : 0;
  }
  bool Inside(int i) const { return i >= 1 && i <= Size(); }
  void Upper(int i) {
    if (Inside(i)) text_[i - 1] = static_cast<char>(UpperAscii(At(i)));
  }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

// vowels counts the word's vowels; accent is set when a mark other than '"' follows one of its
// characters, meaning the word already shows its stress.
struct WordInfo {
  int vowels = 0;
  bool accent = false;
};

// Whole-word exceptions; a final s or m is peeled off and the rest looked up again.
void ApplyException(std::string& word) {
  const std::vector<base::ExceptionWord>& table = State().exceptions;
  if (table.empty()) return;
  std::string stem = word;
  std::string suffix;
  while (true) {
    if (const base::ExceptionWord* found = base::FindExceptionWord(table, stem)) {
      word = found->alias + suffix;
      return;
    }
    if (stem.empty() || (stem.back() != 's' && stem.back() != 'm')) return;
    suffix.insert(suffix.begin(), stem.back());
    stem.pop_back();
    if (stem.empty()) return;
  }
}

bool IsAE(unsigned char c) {
  return c == 'a' || c == 'e';
}
bool IsAEO(unsigned char c) {
  return c == 'a' || c == 'e' || c == 'o';
}
bool IsIU(unsigned char c) {
  return c == 'i' || c == 'u';
}
bool IsGQ(unsigned char c) {
  return c == 'g' || c == 'q';
}
bool IsLMNRZ(unsigned char c) {
  return c == 'l' || c == 'm' || c == 'n' || c == 'r' || c == 'z';
}

// Upper-cases the vowel that carries the stress, scanning from the word's end.
void MarkStress(Word& w, const WordInfo& info) {
  int n = w.Size();
  if (info.accent || info.vowels == 0) return;
  // A word with one vowel is marked only when it ends in 'l'.
  if (info.vowels == 1 && w.At(n) != 'l') return;
  int state = 0;
  for (int i = n; i >= 1; --i) {
    unsigned char c = w.At(i);
    switch (state) {
      case 0:
        if (IsAEO(c))
          state = 5;
        else if (IsIU(c))
          state = 3;
        else if (IsLMNRZ(c) && c != 'm')
          state = 1;
        else if (c == 'x')
          state = 1;
        else if (c == 'm')
          state = 2;
        else if (c == 's')
          state = 4;
        break;
      case 1:
        if (IsVowel(c)) state = 6;
        break;
      case 2:
        if (IsAE(c))
          state = 5;
        else if (IsIU(c))
          state = 3;
        else if (c == 'o')
          state = 6;
        break;
      case 3:
        // An i or u after a consonant takes the stress (Upper(i+2) reaches it). After a vowel, the
        // vowel before it does, unless "gu" or "qu" comes first.
        if (IsConsonant(c))
          state = 7;
        else if (w.At(i - 1) == 'u' && IsGQ(w.At(i - 2)))
          state = 7;
        else
          state = 6;
        break;
      case 4:
        if (IsAEO(c))
          state = 5;
        else if (IsIU(c))
          state = 3;
        break;
      case 5:
        if (IsAEO(c))
          state = 6;
        else if (IsIU(c))
          state = 8;
        break;
      case 6:
        w.Upper(i + 1);
        return;
      case 7:
        w.Upper(i + 2);
        return;
      case 8:
        if (IsConsonant(c)) {
          state = 7;
        } else if (c == 'u' && IsGQ(w.At(i - 1))) {
          state = 7;
        } else if (IsLMNRZ(w.At(i + 2))) {
          bool nhOrRr = (w.At(i + 2) == 'n' && w.At(i + 3) == 'h') ||
                        (w.At(i + 2) == 'r' && w.At(i + 3) == 'r');
          bool consonantAfter = IsConsonant(w.At(i + 3)) && w.At(i + 3) != 'h';
          state = nhOrRr || consonantAfter ? 7 : 6;
        } else {
          state = 6;
        }
        break;
    }
  }
}

bool IsAO(unsigned char c) {
  return c == 'A' || c == 'O' || c == 'a' || c == 'o';
}
bool IsEI(unsigned char c) {
  return c == 'E' || c == 'I' || c == 'e' || c == 'i';
}
bool IsVowelOrMark(unsigned char c) {
  return IsVowel(c) || IsMark(c);
}

// The word is upper-cased before the comparison, so a lower-case letter in a target never matches,
// and stress marks make no difference.
bool MatchTarget(const Word& w, int p, const std::string& target) {
  for (size_t k = 0; k < target.size(); ++k) {
    int at = p + static_cast<int>(k);
    if (!w.Inside(at) || UpperAscii(w.At(at)) != static_cast<unsigned char>(target[k]))
      return false;
  }
  return true;
}

// Reads the left pattern backwards from the character before the target. '#' is one or more vowels
// or marks, '%' the word start, ']' an a or o with an optional mark after it, '_' a vowel with an
// optional mark or the word start, '|' one of n, r or s. Any other symbol is a literal.
bool MatchLeft(const Word& w, int p, const std::string& pattern) {
  int cursor = p - 1;
  for (size_t k = pattern.size(); k-- > 0;) {
    unsigned char symbol = static_cast<unsigned char>(pattern[k]);
    unsigned char c = w.At(cursor);
    switch (symbol) {
      case '#':
        if (cursor < 1 || !IsVowelOrMark(c)) return false;
        while (cursor >= 1 && IsVowelOrMark(w.At(cursor))) --cursor;
        break;
      case '%':
        if (cursor != 0) return false;
        break;
      case ']':
        if (cursor >= 1 && IsAO(c))
          cursor -= 1;
        else if (cursor >= 2 && IsMark(c) && IsAO(w.At(cursor - 1)))
          cursor -= 2;
        else
          return false;
        break;
      case '_':
        if (cursor == 0) break;
        if (cursor >= 1 && IsVowel(c))
          cursor -= 1;
        else if (cursor >= 2 && IsMark(c) && IsVowel(w.At(cursor - 1)))
          cursor -= 2;
        else
          return false;
        break;
      case '|':
        if (cursor >= 1 && (c == 'n' || c == 'r' || c == 's'))
          cursor -= 1;
        else
          return false;
        break;
      default:
        if (cursor < 1 || UpperAscii(c) != symbol) return false;
        cursor -= 1;
        break;
    }
  }
  return true;
}

// Reads the right pattern forwards from the character after the target. '#' is one or more vowels
// or marks, '%' the word end, '&' one of l, m, n, r, z, '+' an e or i with an optional mark, '\\'
// an optional s. Any other symbol is a literal.
bool MatchRight(const Word& w, int p, const std::string& target, const std::string& pattern) {
  int n = w.Size();
  int cursor = p + static_cast<int>(target.size());
  for (unsigned char symbol : pattern) {
    bool inside = w.Inside(cursor);
    unsigned char c = w.At(cursor);
    switch (symbol) {
      case '#':
        if (!inside || !IsVowelOrMark(c)) return false;
        while (cursor <= n && IsVowelOrMark(w.At(cursor))) ++cursor;
        break;
      case '%':
        if (cursor <= n) return false;
        break;
      case '&':
        if (inside && IsLMNRZ(c))
          cursor += 1;
        else
          return false;
        break;
      case '*':
        // '*' (a consonant other than r or l) and '[' (a consonant other than h, or the word end)
        // only test; they consume nothing, so the next symbol sees the same character.
        if (!inside || !IsConsonant(c) || c == 'r' || c == 'l') return false;
        break;
      case '+':
        if (!inside || !IsEI(c)) return false;
        cursor += IsMark(w.At(cursor + 1)) ? 2 : 1;
        break;
      case '[':
        if (cursor <= n && !(IsConsonant(c) && c != 'h')) return false;
        break;
      case '\\':
        if (inside && c == 's') cursor += 1;
        break;
      default:
        if (!inside || UpperAscii(c) != symbol) return false;
        cursor += 1;
        break;
    }
  }
  return true;
}

// The first matching rule in file order wins. Characters above 95 after upper-casing, such as '~'
// and '`', have no bucket and never find a rule.
const Rule* FindRule(const Word& w, int p) {
  unsigned char key = UpperAscii(w.At(p));
  if (key < kBucketFirst || key >= kBucketFirst + kBucketCount) return nullptr;
  for (const Rule& rule : State().buckets[key - kBucketFirst]) {
    if (MatchTarget(w, p, rule.target) && MatchLeft(w, p, rule.left) &&
        MatchRight(w, p, rule.target, rule.right))
      return &rule;
  }
  return nullptr;
}

// Each word becomes "[unit/unit/...]". A position with no rule is spelled as " /_X" and moves on
// by one, while a rule moves on by its target's length. Stress carries over only when the stressed
// vowel is the first character a rule consumes: the first vowel of that rule's output is then
// upper-cased.
void Translate(const Word& w, std::string& phonetic) {
  int n = w.Size();
  phonetic += '[';
  int p = 1;
  while (p <= n) {
    const Rule* rule = FindRule(w, p);
    std::string unit;
    if (rule) {
      unit = rule->output;
    } else {
      unit = " /_";
      unit += static_cast<char>(UpperAscii(w.At(p)));
    }
    unsigned char here = w.At(p);
    if (IsVowel(here) && here == UpperAscii(here)) {
      auto vowel = std::find_if(unit.begin(), unit.end(),
                                [](char c) { return IsVowel(static_cast<unsigned char>(c)); });
      if (vowel != unit.end())
        *vowel = static_cast<char>(UpperAscii(static_cast<unsigned char>(*vowel)));
    }
    phonetic += unit;
    p += rule ? static_cast<int>(rule->target.size()) : 1;
    if (p <= n) phonetic += '/';
  }
  phonetic += ']';
}

// Each character becomes its own bracketed "_X" token, which later plays the recording named by
// its code.
void Spell(const Word& w, std::string& phonetic) {
  for (int k = 1; k <= w.Size(); ++k) {
    phonetic += "[ /_";
    phonetic += static_cast<char>(w.At(k));
    phonetic += ']';
  }
}

// Placeholder words and words made only of consonants and pause characters are spelled: "bcd", or
// a lone "." that ReadToken turns into a pause.
bool ShouldSpell(const Word& w) {
  if (w.Size() >= 1 && w.At(1) == 0) return true;
  for (int k = 1; k <= w.Size(); ++k) {
    unsigned char c = w.At(k);
    if (!IsConsonant(c) && !IsPause(c)) return false;
  }
  return true;
}

}  // namespace
}  // namespace internal

using namespace internal;

void DiphoneTranscribe(std::string_view text, std::string& phonetic) {
  phonetic.clear();
  std::string clean = CleanUp(text);
  size_t at = 0;
  Word w;
  while (true) {
    while (at < clean.size() && clean[at] == ' ') ++at;
    if (at >= clean.size()) break;

    std::string& word = w.Text();
    word.clear();
    WordInfo info;
    // Upper case is read as lower case. A byte that is not a letter, such as the placeholder's 0,
    // forms a word of one character.
    unsigned char first = LowerAscii(static_cast<unsigned char>(clean[at]));
    if (IsLetter(first)) {
      while (at < clean.size() && word.size() < kWordMax &&
             IsWordChar(static_cast<unsigned char>(clean[at]))) {
        unsigned char c = LowerAscii(static_cast<unsigned char>(clean[at]));
        word += static_cast<char>(c);
        if (IsVowel(c)) ++info.vowels;
        ++at;
        unsigned char next = at < clean.size() ? static_cast<unsigned char>(clean[at]) : 0;
        if (IsMark(next) && next != '"') info.accent = true;
      }
    } else {
      word += static_cast<char>(first);
      ++at;
    }

    // The exception runs before stress marking, but the vowel count and accent flag still describe
    // the word as written. An alias longer than kWordMax is cut.
    ApplyException(word);
    if (word.size() > kWordMax) word.resize(kWordMax);
    MarkStress(w, info);
    if (ShouldSpell(w))
      Spell(w, phonetic);
    else
      Translate(w, phonetic);
  }
}

std::string DiphoneTranscribe(std::string_view text) {
  std::string phonetic;
  DiphoneTranscribe(text, phonetic);
  return phonetic;
}

}  // namespace diphone
